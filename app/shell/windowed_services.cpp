#include "app/shell/windowed_services.h"

#include <vector>

#include "app/shell/activation_recheck.h"
#include "app/shell/alert_test.h"
#include "app/shell/app_info.h"
#include "app/shell/delivered_notifications.h"
#include "app/shell/devapi_backend_app.h"
#include "app/shell/disk_scan_test.h"
#include "app/shell/scheduler_stores.h"
#include "app/shell/status_item_feed.h"
#include "core/logger.h"
#include "core/permissions/permissions_manager.h"
#include "devapi/devapi_server.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/profiles/profile_detection_engine.h"
#include "diagnosis/profiles/profile_manager.h"
#include "diagnosis/wiring/monitoring_adapters.h"
#include "lan/device_database_manager.h"
#include "monitoring/alerts/alert_engine.h"
#include "monitoring/config/monitoring_store.h"
#include "monitoring/notifications/local_notification_manager.h"
#include "monitoring/notifications/pellostra_client.h"
#include "monitoring/scheduler/job_scheduler.h"
#include "network/network_store.h"
#include "platform/clock.h"
#include "platform/system_uptime.h"
#include "telemetry/live_telemetry_provider.h"

#include "storage/volumes/volume_store.h"

namespace tc {

namespace {

// One collection from a provider made for it (the alert test's "new provider").
Task<std::vector<TelemetrySnapshot>> collectOnce()
{
    LiveTelemetryProvider provider;
    auto pass = provider.fetchSnapshots();
    std::vector<TelemetrySnapshot> snapshots = co_await std::move(pass);
    co_return snapshots;
}

}  // namespace

WindowedServices::WindowedServices(Clock& clock, QString home, QObject* parent)
    : QObject(parent), clock_(clock), home_(std::move(home))
{
    auto bus = std::make_shared<DBusDesktopNotifier>(QDBusConnection::sessionBus(), QString::fromLatin1(kDesktopId));
    notifier_ = std::make_shared<DeliveryRecordingNotifier>(bus);
    // Neither is ever released: the shared alert engine delivers through them until the process ends,
    // also after these services are gone.
    static auto* const kept = new std::vector<std::shared_ptr<DeliveryRecordingNotifier>>;
    kept->push_back(notifier_);
    localNotifications_ = new LocalNotificationManager(*notifier_, TesmirLogger::shared());
    NetworkStore& network = NetworkStore::shared();
    network.setNotificationSenders(localNotifications_, &PellostraNotificationClient::shared());
    createSharedMonitoring(*localNotifications_, PellostraNotificationClient::shared(), &network);
    provideSchedulerStores();
    recheck_ = std::make_unique<ActivationRecheck>(PermissionsManager::shared().weak_from_this());
    DevAPIServer::setSharedMaker(&developerAPIServer);
}

WindowedServices::~WindowedServices() = default;

std::map<LaunchStep, std::function<void()>> WindowedServices::performers(AlertTestBackup& backup)
{
    std::map<LaunchStep, std::function<void()>> map;
    map[LaunchStep::startScheduler] = [] { JobScheduler::shared().start(); };
    map[LaunchStep::loadDeviceDatabase] = [] { DeviceDatabaseManager::shared().loadInBackground(); };
    map[LaunchStep::startServices] = [] {
        VolumeStore::shared();
        startDeveloperAPIIfEnabled();
        ProfileDetectionEngine::shared().detect();
    };
    map[LaunchStep::testDiskScan] = [home = home_] { spawn(runDiskScanTest(home)); };
    AlertTestBackup* kept = &backup;
    map[LaunchStep::testAlert] = [this, kept] {
        AlertTestServices services{MonitoringStore::shared(),
                                   AlertEngine::shared(),
                                   sharedProfileSource(),
                                   *kept,
                                   clock_,
                                   [] { return collectOnce(); },
                                   [notifier = notifier_] { return notifier->delivered(); },
                                   home_};
        spawn(runAlertTest(std::move(services)));
    };
    return map;
}

bool WindowedServices::restoreMonitorItem(const QString& profileId, const QJsonObject& item)
{
    return restoreKeptMonitorItem(MonitoringStore::shared(), profileId, item);
}

DashboardStore& WindowedServices::dashboardStore() { return createSharedDashboard(); }

StatusItemFeed& WindowedServices::statusItemFeed()
{
    if (!feed_)
        feed_ = new StatusItemFeed(dashboardStore(), MonitoringStore::shared(), sharedProfileSource(),
                                   ProfileManager::shared(), UptimeSource::system(), &NetworkStore::shared(), this);
    return *feed_;
}

std::shared_ptr<DesktopNotifying> WindowedServices::notifier() const { return notifier_; }

QStringList WindowedServices::deliveredIdentifiers() const { return notifier_->delivered(); }

void WindowedServices::applicationDidBecomeActive() { recheck_->applicationDidBecomeActive(); }

}  // namespace tc
