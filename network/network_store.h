#pragma once

// The network store: the main-thread object behind everything the application shows about the network.
// It owns the network worker, runs the refresh loop (one connections pass and one LAN pass per turn, the
// next turn an interval after the refresh ends), publishes the results, writes network.json, feeds the
// baseline and the history, and raises notifications for destinations and devices the history has not
// seen before (only after the arming time and when their switch is on).

#include "devapi/devapi_snapshots.h"
#include "lan/lan_device.h"
#include "monitoring/config/monitoring_sources.h"
#include "network/network_types.h"
#include "platform/async_task.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tc {

class Clock;
class CompanionNotifying;
class LocalNotificationPosting;
class NetworkBaseline;
class NetworkHistoryStore;
class NetworkWorker;
class SerialQueue;
class TesmirLogger;
class UserDefaults;

class NetworkStore : public QObject, public NetworkCountsSource {
    Q_OBJECT
public:
    static constexpr const char* kDestinationAlertsKey = "notifications.enableDestinationAlerts";
    static constexpr const char* kDeviceAlertsKey = "notifications.enableDeviceAlerts";
    static constexpr int kArmingDelaySeconds = 90;

    using ReportWriter = std::function<void(const DevAPISnapshots::NetworkReportFigures&, const QDateTime&)>;

    struct Services {
        std::shared_ptr<NetworkWorker> worker;
        Clock& clock;
        UserDefaults& defaults;
        TesmirLogger& logger;
        NetworkBaseline& baseline;
        NetworkHistoryStore& history;
        ReportWriter writeReport;
        std::function<void()> startBonjour;
        LocalNotificationPosting* local = nullptr;
        CompanionNotifying* companion = nullptr;
    };

    explicit NetworkStore(Services services, QObject* parent = nullptr);
    ~NetworkStore() override;

    // The one store of the process (Linux worker, system clock, shared history and baseline), made on first
    // use on the main thread and kept until the process ends.
    static NetworkStore& shared();
    // The shared store when it has been made; none otherwise (quitting never makes it).
    static NetworkStore* existing();
    // Where the shared store's notifications go (the alert engine's senders); none: they are dropped.
    void setNotificationSenders(LocalNotificationPosting* local, CompanionNotifying* companion);

    const NetworkConnectionData& connectionData() const { return connectionData_; }
    const LANDiscoveryData& lanData() const { return lanData_; }
    bool isLoadingConnections() const { return isLoadingConnections_; }
    bool isLoadingLAN() const { return isLoadingLAN_; }
    bool isScanningLAN() const { return isScanningLAN_; }
    qint64 refreshCount() const { return refreshCount_; }
    std::optional<QDateTime> lastConnectionUpdate() const { return lastConnectionUpdate_; }
    std::optional<QDateTime> lastLANUpdate() const { return lastLANUpdate_; }
    std::optional<QDateTime> newDeviceAlertsArmedAt() const { return armedAt_; }
    bool isRefreshLoopRunning() const { return refreshTask_.has_value(); }

    // Starts the loop unless one runs; arms the alerts once per process.
    void startRefresh(double intervalSeconds);
    void stopRefresh();
    // One refresh of both passes (service browsing started first, as the loop does); returns at once when one
    // is under way.
    Task<void> refresh();
    // A ping sweep, then a LAN pass; returns at once.
    void scanLAN();
    // Stops a running scan at once: the running pings are stopped, no LAN pass follows, and the devices
    // published before the scan stay. Nothing when no scan runs.
    void cancelLANScan();

    // NetworkCountsSource
    std::vector<qint64> topTalkerConnectionCounts() const override;
    qint64 destinationCount() const override;
    qint64 lanDeviceCount() const override;

signals:
    // After every change of any published field.
    void changed();
    void connectionDataChanged();
    void lanDataChanged();
    void refreshCountChanged();

private:
    Task<void> refreshBothPasses();
    Task<void> refreshConnections();
    Task<void> refreshLAN();
    static Task<void> loop(QPointer<NetworkStore> self, std::chrono::milliseconds interval, Clock* clock);
    static Task<void> scan(QPointer<NetworkStore> self, CancelStatePtr cancel);

    void writeReport();
    void alertNewDestinations(const std::vector<AggregatedDestination>& destinations);
    void alertNewDevices(const std::vector<LANDevice>& devices);
    bool alertsArmed() const;
    void post(const QString& title, const QString& body);

    Services services_;
    std::shared_ptr<SerialQueue> queue_;
    NetworkConnectionData connectionData_;
    LANDiscoveryData lanData_;
    bool isLoadingConnections_ = false;
    bool isLoadingLAN_ = false;
    bool isScanningLAN_ = false;
    CancelStatePtr scanCancel_;  // the running scan's
    qint64 refreshCount_ = 0;
    std::optional<QDateTime> lastConnectionUpdate_;
    std::optional<QDateTime> lastLANUpdate_;
    std::optional<TaskHandle<void>> refreshTask_;
    bool isRefreshing_ = false;
    std::optional<QDateTime> armedAt_;
};

}  // namespace tc
