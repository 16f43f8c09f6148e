// The memory report: used, free, compressed and swap memory, the top consumer and the effective
// pressure, which alone sets the status.

#include "core/format.h"
#include "diagnosis/engine/diagnostics_engine.h"
#include "diagnosis/engine/report_building.h"

namespace tc {

namespace {

QString wholeText(double v)
{
    const auto n = diag::whole(v);
    return n ? QString::number(*n) : diag::dash();
}

}  // namespace

DomainReport DiagnosticsEngine::memoryReport(const MemoryTelemetry& memory, const TelemetrySnapshot& snapshot,
                                             const QDateTime& now) const
{
    const bool hasTotal = memory.totalBytes > 0;
    // Free and used figures that could not be read are 0 and mean "unknown": the free fraction then
    // counts as 1.0 so that nothing is concluded from them.
    const bool usageUnknown = memory.unavailableReasons.usage.has_value();
    const double freeFraction = (hasTotal && !usageUnknown)
                                    ? static_cast<double>(memory.freeBytes) / static_cast<double>(memory.totalBytes)
                                    : 1.0;
    const std::optional<ProcessUsage> top = memory.topProcess();
    const double topValue = top && top->value ? *top->value : 0.0;
    const double topShare = hasTotal ? topValue * 1048576.0 / static_cast<double>(memory.totalBytes) * 100 : 0.0;
    const MemoryPressureLevel pressure = memory.effectivePressure();

    DomainReport report;
    report.domain = Domain::memory;
    report.lastUpdated = now;
    if (usageUnknown) {
        report.status = DomainStatus::unknown;
    } else {
        report.status = pressure == MemoryPressureLevel::nominal ? DomainStatus::green
                        : pressure == MemoryPressureLevel::warn  ? DomainStatus::yellow
                                                                 : DomainStatus::red;
    }

    const QString freePercent = wholeText(freeFraction * 100);
    if (usageUnknown) {
        report.metrics.push_back(
            diag::unavailableMetric("diag.mem.usedMemory", memory.unavailableReasons.usage->shown()));
        report.metrics.push_back(
            diag::unavailableMetric("diag.mem.freeMemory", memory.unavailableReasons.usage->shown()));
    } else {
        const double usedPercent =
            hasTotal ? static_cast<double>(memory.usedBytes) / static_cast<double>(memory.totalBytes) * 100 : 0.0;
        const auto usedWhole = diag::whole(usedPercent);
        report.metrics.push_back(
            diag::metric("diag.mem.usedMemory", diag::bytes(memory.usedBytes),
                         usedWhole ? diag::format("diag.disk.percentOfTotal",
                                                  {L10n::arg(*usedWhole), L10n::arg(diag::bytes(memory.totalBytes))})
                                   : diag::dash()));
        const auto freeWhole = diag::whole(freeFraction * 100);
        report.metrics.push_back(
            diag::metric("diag.mem.freeMemory", diag::bytes(memory.freeBytes),
                         freeWhole ? diag::format("diag.mem.percentFree", {L10n::arg(*freeWhole)}) : diag::dash()));
    }
    if (memory.compressedBytes) {
        report.metrics.push_back(diag::metric("diag.mem.compressed", diag::bytes(*memory.compressedBytes),
                                              diag::text("diag.mem.compressedDetail")));
    } else if (memory.unavailableReasons.compressed) {
        report.metrics.push_back(
            diag::unavailableMetric("diag.mem.compressed", memory.unavailableReasons.compressed->shown()));
    }
    if (memory.swapUsedBytes) {
        std::optional<QString> detail;
        if (*memory.swapUsedBytes >= 2147483649LL) detail = diag::text("diag.mem.highSwap");
        report.metrics.push_back(diag::metric("diag.mem.swapUsed", diag::bytes(*memory.swapUsedBytes), detail));
    } else if (memory.unavailableReasons.swapUsed) {
        report.metrics.push_back(
            diag::unavailableMetric("diag.mem.swapUsed", memory.unavailableReasons.swapUsed->shown()));
    }
    if (top) report.metrics.push_back(diag::metric("diag.mem.topConsumerTitle", top->name, top->formattedValue()));

    EvidenceBasedDiagnostic& d = report.diagnostic;
    const QString unavailable = diag::text("status.unavailable");
    if (usageUnknown) {
        d.dataPoints.push_back(diag::dataPoint("diag.mem.freeMemory", unavailable));
        d.dataPoints.push_back(diag::dataPoint("diag.mem.usedMemory", unavailable));
        d.dataPoints.push_back(diag::dataPoint("diag.common.total", unavailable));
    } else {
        d.dataPoints.push_back(
            diag::dataPoint("diag.mem.freeMemory",
                            diag::bytes(memory.freeBytes) + QStringLiteral(" (") + freePercent + QStringLiteral("%)")));
        d.dataPoints.push_back(diag::dataPoint("diag.mem.usedMemory", diag::bytes(memory.usedBytes)));
        d.dataPoints.push_back(diag::dataPoint("diag.common.total", diag::bytes(memory.totalBytes)));
    }
    d.dataPoints.push_back(diag::dataPoint(
        "diag.mem.compressed", memory.compressedBytes ? diag::bytes(*memory.compressedBytes) : unavailable));
    d.dataPoints.push_back(
        diag::dataPoint("diag.mem.swapUsed", memory.swapUsedBytes ? diag::bytes(*memory.swapUsedBytes) : unavailable));

    if (usageUnknown) {
        d.observation = diag::text("domain.dataUnavailable");
    } else if (pressure == MemoryPressureLevel::nominal) {
        d.observation = diag::text("diag.mem.obsHealthy");
    } else if (pressure == MemoryPressureLevel::warn) {
        d.observation = diag::text("diag.mem.obsElevated");
    } else {
        d.observation = diag::text("diag.mem.obsPressure");
    }

    if (top && freeFraction < 0.15) {
        d.interpretation =
            diag::format("diag.mem.topConsumerInterp", {L10n::arg(top->name), L10n::arg(fmt::fixed(topShare, 1))});
        d.possibleCause = diag::format("diag.mem.pressureDriven", {L10n::arg(top->name)});
        d.certainty = DiagnosticCertainty::high;
    } else if (top) {
        d.interpretation = diag::format("diag.mem.topConsumerShort", {L10n::arg(top->name)});
        d.certainty = DiagnosticCertainty::high;
    } else {
        if (memory.unavailableReasons.perProcess) d.interpretation = memory.unavailableReasons.perProcess->shown();
        d.certainty = memory.topProcesses.empty() ? DiagnosticCertainty::low : DiagnosticCertainty::medium;
    }
    if (usageUnknown) d.certainty = DiagnosticCertainty::none;

    if (freeFraction < 0.2 && top) {
        const auto megabytes = diag::whole(topValue);
        const QString title =
            megabytes ? diag::format("diag.mem.quittingWouldFree", {L10n::arg(top->name), L10n::arg(*megabytes)})
                      : diag::dash();
        report.actions.push_back(
            diag::suggestion(title, diag::format("diag.mem.increaseFreePct", {L10n::arg(fmt::fixed(topShare, 1))}),
                             ActionType::informational(), simulation.estimate(ActionKind::restartMemoryHog, snapshot)));
    }
    if (memory.topProcesses.size() >= 3) {
        const double total = memory.topCombinedValue(3);
        if (total > 0) {
            const auto megabytes = diag::whole(total);
            report.actions.push_back(diag::suggestion(
                diag::text("diag.mem.reviewUsage"),
                megabytes ? diag::format("diag.mem.top3Combined", {L10n::arg(*megabytes)}) : diag::dash(),
                ActionType::openSystemPrefs(QString::fromUtf8(diag::kActivityMonitorPane))));
        }
    }
    return report;
}

}  // namespace tc
