#pragma once

// The application's launch, quit and last-window handling for a windowed run.

#include "app/shell/alert_test_backup.h"
#include "app/shell/launch_plan.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace tc {

class AppModeManager;
class Clock;
class DesktopNotifications;
class DesktopNotifying;
class SystemLogSink;
class UserDefaults;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults& defaults;
        Clock& clock;
        AppModeManager& appMode;
        SystemLogSink& systemLog;
        QString home;  // where the test switches write their reports
        // The process's notification gateway and what it delivered; null/empty: the session bus's
        // notifier and the notification test's own posts.
        std::shared_ptr<DesktopNotifying> notifier = nullptr;
        std::function<QStringList()> deliveredIdentifiers = nullptr;
    };

    explicit AppDelegate(Dependencies deps, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Restores an alert-test item left behind by an interrupted run, plans the windowed launch from the
    // arguments and the stored "appMode", and starts it.
    void launchWindowed(const QStringList& arguments);
    // The plan launchWindowed starts.
    std::vector<PlannedStep> plan(const QStringList& arguments) const;
    // What runs for each step. Steps whose service does not exist yet are absent from the map.
    std::map<LaunchStep, std::function<void()>> performers();
    // Adds (or replaces) the performers of steps whose services live elsewhere (scheduler, service
    // start-up, alert test). Call before launchWindowed.
    void addPerformers(const std::map<LaunchStep, std::function<void()>>& extra);

    // The quit steps: cancel every job, stop the network refresh, put back an interrupted alert-test item.
    void quitSteps();
    // The last-window rule over the manager's switching flag and the stored "appMode".
    bool shouldTerminateAfterLastWindowClosed() const;

    // The notification test: authorisation, one notification, 1.8 s, then the report in the home folder.
    // `done` (optional) runs after the report was written.
    void runNotificationTest(std::function<void()> done = {});

    // Where an interrupted alert test's item is kept.
    AlertTestBackup& alertTestBackup() { return alertBackup_; }
    // Installs the call that stores a monitor item for a profile (the monitoring store's), used to put
    // back a kept alert-test item. Without it a kept item stays kept.
    void setMonitorItemRestorer(std::function<bool(const QString&, const QJsonObject&)> restore)
    {
        restoreItem_ = std::move(restore);
    }

private:
    Dependencies deps_;
    AlertTestBackup alertBackup_;
    std::function<bool(const QString&, const QJsonObject&)> restoreItem_;
    std::map<LaunchStep, std::function<void()>> extraPerformers_;
    DesktopNotifications* notifications_ = nullptr;
};

}  // namespace tc
