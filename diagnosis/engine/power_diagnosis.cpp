// The energy report (could the thermal sensors be read?) and the battery report (health, then charge).

#include "diagnosis/engine/diagnostics_engine.h"
#include "diagnosis/engine/report_building.h"

namespace tc {

DomainReport DiagnosticsEngine::energyReport(const EnergyTelemetry& energy, const QDateTime& now) const
{
    DomainReport report;
    report.domain = Domain::energy;
    report.lastUpdated = now;
    Metric sensors = diag::metric("diag.energy.sensors", energy.detail.shown());
    if (!energy.isAvailable) {
        sensors.isUnavailable = true;
        sensors.unavailableReason = diag::text("diag.energy.requiresPermissions");
    }
    report.metrics.push_back(sensors);
    if (energy.isAvailable && energy.thermalData && energy.thermalData->isEstimated()) {
        // No sensor was read: the state is judged from load and throttling, and no temperature is claimed.
        const int level = ThermalTelemetry::thermalLevel(energy.thermalData->sensors);
        report.status = level == 0 ? DomainStatus::green : level == 1 ? DomainStatus::yellow : DomainStatus::red;
        report.diagnostic.observation = diag::text(level == 0   ? "diag.energy.estimatedNormal"
                                                   : level == 1 ? "diag.energy.estimatedWarm"
                                                                : "diag.energy.estimatedHot");
        report.diagnostic.interpretation = diag::text("diag.energy.estimatedDetail");
        report.diagnostic.certainty = DiagnosticCertainty::none;
    } else if (energy.isAvailable) {
        report.status = DomainStatus::green;
        report.diagnostic.observation = diag::text("diag.energy.sensorsNormal");
        report.diagnostic.certainty = DiagnosticCertainty::high;
    } else {
        report.status = DomainStatus::unknown;
        report.diagnostic.observation = diag::text("domain.dataUnavailable");
        report.diagnostic.interpretation = diag::text("diag.energy.sensorsUnavailable");
        report.diagnostic.certainty = DiagnosticCertainty::none;
    }
    report.actions.push_back(
        diag::suggestion(diag::text("diag.energy.checkMonitor"), diag::text("diag.energy.viewImpact"),
                         ActionType::openSystemPrefs(QString::fromUtf8(diag::kActivityMonitorPane))));
    return report;
}

DomainReport DiagnosticsEngine::batteryReport(const BatteryTelemetry& battery, const QDateTime& now) const
{
    DomainReport report;
    report.domain = Domain::battery;
    report.lastUpdated = now;
    EvidenceBasedDiagnostic& d = report.diagnostic;

    if (!battery.isAvailable) {
        report.metrics.push_back(diag::unavailableMetric(
            "diag.battery.title",
            battery.unavailableReason ? battery.unavailableReason->shown() : diag::text("diag.battery.notDetected")));
        report.status = DomainStatus::unknown;
        d.observation = diag::text("domain.dataUnavailable");
        d.interpretation = battery.unavailableReason ? battery.unavailableReason->shown()
                                                     : diag::text("diag.battery.notDetectedDesktop");
        d.certainty = DiagnosticCertainty::none;
        return report;
    }

    const std::optional<qint64> health = battery.healthPercentage;
    const std::optional<qint64> charge = battery.currentCapacity;
    if (health) {
        report.status = *health < 60 ? DomainStatus::red : *health < 80 ? DomainStatus::yellow : DomainStatus::green;
    } else if (!charge) {
        report.status = DomainStatus::unknown;
    } else if (*charge > 19) {
        report.status = DomainStatus::green;
    } else {
        report.status = battery.isCharging ? DomainStatus::green : DomainStatus::yellow;
    }

    const QString percent = QStringLiteral("%");
    if (charge) {
        const char* detail = battery.isCharging    ? "diag.battery.charging"
                             : battery.isPluggedIn ? "diag.battery.pluggedIn"
                                                   : "diag.battery.onBattery";
        report.metrics.push_back(
            diag::metric("diag.battery.currentCharge", QString::number(*charge) + percent, diag::text(detail)));
        d.dataPoints.push_back(diag::dataPoint("diag.battery.currentCharge", QString::number(*charge) + percent));
    }
    if (health) {
        const QString label = *health >= 80   ? QStringLiteral("Good")
                              : *health >= 60 ? QStringLiteral("Fair")
                                              : QStringLiteral("Service Recommended");
        report.metrics.push_back(diag::metric("diag.battery.health", QString::number(*health) + percent, label));
        d.dataPoints.push_back(diag::dataPoint("diag.battery.health", QString::number(*health) + percent));
    }
    if (battery.cycleCount) {
        std::optional<QString> detail;
        if (*battery.cycleCount >= 1001) detail = diag::text("diag.battery.highCycles");
        report.metrics.push_back(diag::metric("diag.battery.cycleCount", QString::number(*battery.cycleCount), detail));
        d.dataPoints.push_back(diag::dataPoint("diag.battery.cycleCount", QString::number(*battery.cycleCount)));
    }
    const std::optional<QString> timeText = battery.timeRemainingText();
    if (timeText) {
        report.metrics.push_back(
            diag::metric(battery.isCharging ? "diag.battery.timeToFull" : "diag.battery.timeRemaining", *timeText));
    }

    if (health && *health < 80) {
        d.observation = diag::text(*health < 60 ? "diag.battery.obsDegraded" : "diag.battery.obsBelowOptimal");
        d.interpretation = diag::text("diag.battery.capacityDegraded");
        d.possibleCause = diag::format("diag.battery.normalWear", {L10n::arg(battery.cycleCount.value_or(0))});
        d.certainty = DiagnosticCertainty::high;
    } else if (!charge) {
        d.observation = diag::text("domain.dataUnavailable");
        d.interpretation = diag::text("diag.battery.dataUnavailable");
        d.certainty = DiagnosticCertainty::none;
        d.dataPoints.clear();
    } else {
        d.observation = diag::text(battery.isCharging ? "diag.battery.obsCharging"
                                   : *charge < 20     ? "diag.battery.obsLow"
                                   : *charge < 50     ? "diag.battery.obsModerate"
                                                      : "diag.battery.obsGood");
        d.interpretation = timeText;
        d.certainty = DiagnosticCertainty::high;
    }

    report.actions.push_back(diag::suggestion(diag::text("diag.battery.viewSettings"),
                                              diag::text("diag.battery.viewSettingsDetail"),
                                              ActionType::openSystemPrefs(QString::fromUtf8(diag::kBatteryPane))));
    return report;
}

}  // namespace tc
