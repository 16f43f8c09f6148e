// The CPU report: its verdict turns on the one-minute load per core; the busy share of processor time is its first
// figure when it was measured.

#include "core/format.h"
#include "diagnosis/engine/diagnostics_engine.h"
#include "diagnosis/engine/report_building.h"

#include <QStringList>

#include <cmath>

namespace tc {

DomainStatus cpuLoadStatus(const CPUTelemetry& cpu)
{
    const double perCore = cpu.coreCount > 0 ? cpu.load1 / static_cast<double>(cpu.coreCount) : cpu.load1;
    return perCore > 1.5 ? DomainStatus::red : perCore > 0.9 ? DomainStatus::yellow : DomainStatus::green;
}

DomainReport DiagnosticsEngine::cpuReport(const CPUTelemetry& cpu, const QDateTime& now) const
{
    const double perCore = cpu.coreCount > 0 ? cpu.load1 / static_cast<double>(cpu.coreCount) : cpu.load1;
    const std::optional<ProcessUsage> top = cpu.topProcess();
    const QString cores = diag::format("diag.cpu.coresAvailable", {L10n::arg(cpu.coreCount)});

    DomainReport report;
    report.domain = Domain::cpu;
    report.lastUpdated = now;
    report.status = cpuLoadStatus(cpu);

    // The busy share of processor time first (what top and mpstat call CPU use), then the load averages, which
    // count waiting work and are labelled as load.
    if (cpu.busyPercent && std::isfinite(*cpu.busyPercent)) {
        report.metrics.push_back(diag::metric("diag.cpu.usage", fmt::fixed(*cpu.busyPercent, 0) + QLatin1Char('%'),
                                              diag::text("diag.cpu.usageDetail")));
    }
    report.metrics.push_back(diag::metric("diag.cpu.loadAvg1m", fmt::fixed(cpu.load1, 2), cores));
    report.metrics.push_back(
        diag::metric("diag.cpu.loadPerCore", fmt::fixed(perCore, 2),
                     diag::text(perCore > 1.0 ? "diag.cpu.loadExceedsCoresShort" : "diag.cpu.loadWithinCapacity")));
    report.metrics.push_back(diag::metric("diag.cpu.loadAvg5m15m",
                                          fmt::fixed(cpu.load5, 2) + QStringLiteral(" / ") + fmt::fixed(cpu.load15, 2),
                                          diag::text("diag.cpu.trendIndicator")));
    if (top) {
        report.metrics.push_back(
            diag::metric("diag.cpu.topConsumer", top->name,
                         top->formattedValue() + QStringLiteral(" \u2022 ") + rawText(top->processType)));
    }

    EvidenceBasedDiagnostic& d = report.diagnostic;
    d.dataPoints = {diag::dataPoint("diag.cpu.loadAvg1m", fmt::fixed(cpu.load1, 2)),
                    diag::dataPoint("diag.cpu.load5m", fmt::fixed(cpu.load5, 2)),
                    diag::dataPoint("diag.cpu.load15m", fmt::fixed(cpu.load15, 2)), cores,
                    diag::dataPoint("diag.cpu.loadPerCore", fmt::fixed(perCore, 2))};
    if (perCore > 1.5) {
        d.observation = diag::text("diag.cpu.obsCritical");
    } else if (perCore > 0.9) {
        d.observation = diag::text("diag.cpu.obsHigh");
    } else if (perCore > 0.5) {
        d.observation = diag::text("diag.cpu.obsModerate");
    } else {
        d.observation = diag::text("diag.cpu.obsIdle");
    }
    if (top && perCore > 0.9) {
        d.interpretation = diag::format("diag.cpu.mainConsumer", {L10n::arg(top->name)});
        if (perCore > 1.0) d.possibleCause = diag::text("diag.cpu.loadExceedsCoresLong");
    } else if (top) {
        d.interpretation = diag::format("diag.cpu.topConsumerShort", {L10n::arg(top->name)});
    }
    d.certainty = DiagnosticCertainty::high;

    if (perCore > 0.9) {
        report.actions.push_back(
            diag::suggestion(diag::text("diag.openActivityMonitor"), diag::text("diag.cpu.reviewUsage"),
                             ActionType::openSystemPrefs(QString::fromUtf8(diag::kActivityMonitorPane))));
    }
    QStringList userApps;
    for (const ProcessUsage& process : cpu.topProcesses) {
        if (process.processType == ProcessType::userApp && userApps.size() < 3) userApps.append(process.name);
    }
    if (!userApps.isEmpty()) {
        report.actions.push_back(
            diag::suggestion(diag::format("diag.cpu.userAppsUsing", {L10n::arg(userApps.join(QStringLiteral(", ")))}),
                             diag::text("diag.cpu.userAppsDetail"), ActionType::informational()));
    }
    return report;
}

}  // namespace tc
