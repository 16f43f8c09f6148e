// The applications report: how many are open against the profile's expectation, which one is in
// front and which has run longest.

#include "diagnosis/engine/diagnostics_engine.h"
#include "diagnosis/engine/report_building.h"

#include <algorithm>

namespace tc {

DomainReport DiagnosticsEngine::appsReport(const AppsTelemetry& apps, const QDateTime& now,
                                           const UserProfile& profile) const
{
    const qint64 count = static_cast<qint64>(apps.runningApps.size());
    const qint64 expected = profile.expectedAppCount < 1 ? 1 : profile.expectedAppCount;
    const std::optional<RunningApp> active = apps.activeApp();
    std::optional<RunningApp> longest;
    if (!apps.runningApps.empty()) {
        std::vector<RunningApp> sorted = apps.runningApps;
        std::stable_sort(sorted.begin(), sorted.end(), &RunningApp::launchedBefore);
        longest = sorted.front();
    }

    DomainReport report;
    report.domain = Domain::apps;
    report.lastUpdated = now;
    report.status = profile.appCountLevel(count);

    report.metrics.push_back(diag::metric("diag.apps.running", QString::number(count)));
    if (active) {
        std::optional<QString> detail;
        if (const auto uptime = active->uptimeText(now))
            detail = diag::format("diag.apps.uptime", {L10n::arg(*uptime)});
        report.metrics.push_back(diag::metric("diag.apps.currentlyActive", active->name, detail));
    }
    if (longest) {
        if (const auto uptime = longest->uptimeText(now)) {
            report.metrics.push_back(diag::metric("diag.apps.longestRunning", longest->name,
                                                  diag::format("diag.apps.runningFor", {L10n::arg(*uptime)})));
        }
    }

    EvidenceBasedDiagnostic& d = report.diagnostic;
    d.dataPoints.push_back(diag::dataPoint("diag.apps.running", QString::number(count)));
    d.dataPoints.push_back(active ? diag::dataPoint("diag.apps.currentlyActive", active->name)
                                  : diag::text("diag.apps.noActive"));
    if (count > expected) {
        d.observation = L10n::format(QStringLiteral("profile.appCountHigh"),
                                     {L10n::arg(count), L10n::arg(profile.displayName()), L10n::arg(expected)});
        d.interpretation = diag::text("diag.apps.highImpact");
    } else {
        d.observation = L10n::format(QStringLiteral("profile.appCountTypical"), {L10n::arg(profile.displayName())});
        d.interpretation = diag::text("diag.apps.normalRange");
    }
    d.certainty = DiagnosticCertainty::high;

    if (count >= 11 && longest && longest->bundleIdentifier) {
        report.actions.push_back(diag::suggestion(diag::format("diag.apps.review", {L10n::arg(longest->name)}),
                                                  diag::text("diag.apps.runningSinceLaunch"),
                                                  ActionType::informational()));
    }
    report.actions.push_back(
        diag::suggestion(diag::text("diag.openActivityMonitor"), diag::text("diag.apps.viewProcesses"),
                         ActionType::openSystemPrefs(QString::fromUtf8(diag::kActivityMonitorPane))));
    return report;
}

}  // namespace tc
