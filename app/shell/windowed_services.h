#pragma once

// The services a windowed run wires together at launch, in the order they need each other: the process's
// notification gateway, the monitoring store and alert engine (before anything reads them), the launch
// plan's service steps (scheduler, service start-up, alert test), the dashboard store with the main
// window, the tray's label feed and the Full Disk Access re-check on activation. No widgets here.

#include "app/shell/launch_plan.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace tc {

class ActivationRecheck;
class AlertTestBackup;
class Clock;
class DashboardStore;
class DeliveryRecordingNotifier;
class DesktopNotifying;
class LocalNotificationManager;
class StatusItemFeed;

class WindowedServices : public QObject {
    Q_OBJECT
public:
    // Creates the notification gateway on the session bus, then the shared monitoring store and alert
    // engine. `clock` must outlive the services; `home` receives the alert test's report.
    WindowedServices(Clock& clock, QString home, QObject* parent = nullptr);
    ~WindowedServices() override;

    // The launch steps this object performs: startScheduler, startServices, testDiskScan and testAlert (which keeps
    // its saved item in `backup`, which must outlive the test).
    std::map<LaunchStep, std::function<void()>> performers(AlertTestBackup& backup);
    // Puts an interrupted alert test's item back into the shared monitoring store.
    static bool restoreMonitorItem(const QString& profileId, const QJsonObject& item);

    // The dashboard store of the main window: created with the alert engine as its evaluator on the first
    // call. Call when the window content is built.
    DashboardStore& dashboardStore();
    // The tray label's feed (made with the dashboard store on first use).
    StatusItemFeed& statusItemFeed();

    // Every notification of the process goes through this notifier.
    std::shared_ptr<DesktopNotifying> notifier() const;
    // The identifiers the notification service accepted in this run.
    QStringList deliveredIdentifiers() const;

    // The Full Disk Access re-check of an activation (probe off the main thread, applied in order).
    void applicationDidBecomeActive();

private:
    Clock& clock_;
    QString home_;
    std::shared_ptr<DeliveryRecordingNotifier> notifier_;
    LocalNotificationManager* localNotifications_ = nullptr;  // lives for the process (the engine holds it)
    std::unique_ptr<ActivationRecheck> recheck_;
    StatusItemFeed* feed_ = nullptr;
};

}  // namespace tc
