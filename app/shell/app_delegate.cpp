#include "app/shell/app_delegate.h"

#include "app/shell/app_mode.h"
#include "app/shell/desktop_notifications.h"
#include "platform/system_log.h"
#include "app/shell/test_reports.h"
#include "monitoring/jobs/job_center.h"
#include "network/network_store.h"
#include "platform/clock.h"
#include "platform/defaults.h"

#include <chrono>

namespace tc {

using namespace std::chrono_literals;

AppDelegate::AppDelegate(Dependencies deps, QObject* parent) : QObject(parent), deps_(deps), alertBackup_(deps.defaults)
{}

AppDelegate::~AppDelegate() = default;

std::vector<PlannedStep> AppDelegate::plan(const QStringList& arguments) const
{
    return windowedLaunchPlan(arguments, deps_.defaults.stringValue(QString::fromLatin1(AppModeManager::kDefaultsKey)),
                              deps_.appMode.trayAvailable());
}

void AppDelegate::launchWindowed(const QStringList& arguments)
{
    alertBackup_.restorePending(restoreItem_);
    runLaunchPlan(plan(arguments), deps_.clock, performers());
}

std::map<LaunchStep, std::function<void()>> AppDelegate::performers()
{
    std::map<LaunchStep, std::function<void()>> map;
    AppModeManager* appMode = &deps_.appMode;
    map[LaunchStep::accessoryPolicy] = [appMode] { appMode->setActivationPolicy(ActivationPolicy::accessory); };
    map[LaunchStep::applyMenuBarMode] = [appMode] { appMode->apply(); };
    map[LaunchStep::testNotification] = [this] { runNotificationTest(); };
    SystemLogSink* log = &deps_.systemLog;
    map[LaunchStep::firewallActivate] = [log] {
        log->write(SystemLogLevel::info, QStringLiteral("CLI --fw-activate → enable()"));
    };
    map[LaunchStep::firewallDeactivate] = [log] {
        log->write(SystemLogLevel::info, QStringLiteral("CLI --fw-deactivate → disable()"));
    };
    for (const auto& [step, perform] : extraPerformers_) map[step] = perform;
    return map;
}

void AppDelegate::addPerformers(const std::map<LaunchStep, std::function<void()>>& extra)
{
    for (const auto& [step, perform] : extra) extraPerformers_[step] = perform;
}

void AppDelegate::quitSteps()
{
    JobCenter::shared().cancelAll();
    if (NetworkStore* network = NetworkStore::existing()) network->stopRefresh();
    alertBackup_.restorePending(restoreItem_);
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed() const
{
    return shouldQuitAfterLastWindowClosed(
        deps_.appMode.isSwitchingToWindow(),
        deps_.defaults.stringValue(QString::fromLatin1(AppModeManager::kDefaultsKey)));
}

void AppDelegate::runNotificationTest(std::function<void()> done)
{
    if (!notifications_) notifications_ = new DesktopNotifications(deps_.notifier, this);
    auto result = std::make_shared<NotificationTestResult>();
    const QString home = deps_.home;
    Clock* clock = &deps_.clock;
    DesktopNotifications* notifications = notifications_;
    const std::function<QStringList()> deliveredNow = deps_.deliveredIdentifiers;
    auto finish = [result, home, notifications, deliveredNow, done] {
        const QStringList delivered = deliveredNow ? deliveredNow() : notifications->deliveredIdentifiers();
        result->delivered = delivered.contains(QStringLiteral("tesmir.integ.test"));
        result->deliveredTotal = delivered.size();
        writeHomeReport(home, QString::fromLatin1(kNotificationTestReport), formatNotificationReport(*result));
        if (done) done();
    };
    notifications->requestAuthorization([result, notifications, clock, finish](bool granted) {
        result->granted = granted;
        result->authStatus = DesktopNotifications::authStatus(granted);
        auto wait = [clock, finish] { clock->schedule(1800ms, finish); };
        if (!granted) {
            wait();
            return;
        }
        notifications->post(QStringLiteral("Tesmir Control"), QStringLiteral("Integration test ✅"),
                            QStringLiteral("tesmir.integ.test"), [wait](bool) { wait(); });
    });
}

}  // namespace tc
