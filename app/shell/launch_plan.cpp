#include "app/shell/launch_plan.h"

#include "platform/clock.h"
#include "platform/main_executor.h"

#include <string_view>

namespace tc {

using namespace std::chrono_literals;

bool isHeadlessRun(const QStringList& arguments) { return arguments.contains(QString::fromLatin1(kHeadlessRunSwitch)); }

bool isHeadlessRun(int argc, const char* const* argv)
{
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::string_view(argv[i]) == kHeadlessRunSwitch) return true;
    }
    return false;
}

QString stepName(LaunchStep step)
{
    switch (step) {
    case LaunchStep::accessoryPolicy: return QStringLiteral("accessoryPolicy");
    case LaunchStep::applyMenuBarMode: return QStringLiteral("applyMenuBarMode");
    case LaunchStep::loadDeviceDatabase: return QStringLiteral("loadDeviceDatabase");
    case LaunchStep::startScheduler: return QStringLiteral("startScheduler");
    case LaunchStep::startServices: return QStringLiteral("startServices");
    case LaunchStep::testNotification: return QStringLiteral("testNotification");
    case LaunchStep::testAlert: return QStringLiteral("testAlert");
    case LaunchStep::testDiskScan: return QStringLiteral("testDiskScan");
    case LaunchStep::firewallActivate: return QStringLiteral("firewallActivate");
    case LaunchStep::firewallDeactivate: return QStringLiteral("firewallDeactivate");
    }
    return {};
}

std::vector<PlannedStep> windowedLaunchPlan(const QStringList& arguments, const std::optional<QString>& storedAppMode,
                                            bool trayAvailable)
{
    const auto has = [&](const char* sw) { return arguments.contains(QString::fromLatin1(sw)); };
    std::vector<PlannedStep> plan;
    const bool menuBar = trayAvailable && storedAppMode && *storedAppMode == QLatin1String("menuBar");
    if (menuBar) {
        plan.push_back({0ms, LaunchStep::accessoryPolicy});
        plan.push_back({300ms, LaunchStep::applyMenuBarMode});
    }
    plan.push_back({0ms, LaunchStep::loadDeviceDatabase});
    plan.push_back({1500ms, LaunchStep::startScheduler});
    plan.push_back({0ms, LaunchStep::startServices});
    if (has("--test-notification")) plan.push_back({1000ms, LaunchStep::testNotification});
    if (has("--test-alert")) plan.push_back({2000ms, LaunchStep::testAlert});
    if (has("--test-diskscan")) plan.push_back({1000ms, LaunchStep::testDiskScan});
    if (has("--fw-activate"))
        plan.push_back({500ms, LaunchStep::firewallActivate});
    else if (has("--fw-deactivate"))
        plan.push_back({500ms, LaunchStep::firewallDeactivate});
    return plan;
}

bool runsInline(LaunchStep step) { return step == LaunchStep::accessoryPolicy; }

void runLaunchPlan(const std::vector<PlannedStep>& plan, Clock& clock,
                   const std::map<LaunchStep, std::function<void()>>& performers)
{
    for (const auto& planned : plan) {
        const auto it = performers.find(planned.step);
        if (it == performers.end() || !it->second) continue;
        const std::function<void()> perform = it->second;
        if (runsInline(planned.step))
            perform();
        else if (planned.delay <= 0ms)
            MainExecutor::post(perform);
        else
            clock.schedule(planned.delay, [perform] { MainExecutor::post(perform); });
    }
}

}  // namespace tc
