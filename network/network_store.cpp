#include "network/network_store.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "lan/bonjour_browser.h"
#include "monitoring/notifications/notification_route.h"
#include "monitoring/notifications/notification_senders.h"
#include "network/history/network_history_store.h"
#include "network/network_baseline.h"
#include "network/worker/network_worker.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/serial_offload.h"
#include "platform/serial_queue.h"

#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace tc {

namespace {

// Seconds as milliseconds for the loop's sleep: NaN and negative values give 0, huge ones a day.
std::chrono::milliseconds intervalMillis(double seconds)
{
    constexpr double kMaxSeconds = 86400.0;
    if (!(seconds > 0)) return std::chrono::milliseconds(0);
    const double clamped = std::min(seconds, kMaxSeconds);
    return std::chrono::milliseconds(fmt::truncToInt64(clamped * 1000.0).value_or(0));
}

HistoryDevice historyDevice(const LANDevice& device)
{
    return HistoryDevice{device.macAddress, device.ipAddress, device.displayName()};
}

}  // namespace

NetworkStore::NetworkStore(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      queue_(std::make_shared<SerialQueue>(QStringLiteral("com.tesmircontrol.networkworker"), QoS::utility)),
      connectionData_(NetworkConnectionData::empty()), lanData_(LANDiscoveryData::empty())
{
    services_.logger.info(LogCategory::lifecycle, QStringLiteral("NetworkStore initialized"));
}

NetworkStore::~NetworkStore()
{
    if (refreshTask_) refreshTask_->cancel();
    if (scanCancel_) scanCancel_->cancel();
}

namespace {
std::atomic<NetworkStore*> sharedStore{nullptr};
}

NetworkStore* NetworkStore::existing() { return sharedStore.load(); }

NetworkStore& NetworkStore::shared()
{
    static NetworkStore* const store = [] {
        TesmirLogger& logger = TesmirLogger::shared();
        Services services{std::make_shared<NetworkWorker>(NetworkWorkerServices::system()),
                          Clock::system(),
                          UserDefaults::standard(),
                          logger,
                          NetworkBaseline::shared(),
                          NetworkHistoryStore::shared(),
                          [](const DevAPISnapshots::NetworkReportFigures& figures, const QDateTime& at) {
                              DevAPISnapshots::writeNetworkReport(figures, at);
                          },
                          [] { BonjourBrowser::shared().start(); }};
        auto* made = new NetworkStore(std::move(services));
        sharedStore.store(made);
        return made;
    }();
    return *store;
}

void NetworkStore::setNotificationSenders(LocalNotificationPosting* local, CompanionNotifying* companion)
{
    services_.local = local;
    services_.companion = companion;
}

void NetworkStore::startRefresh(double intervalSeconds)
{
    if (refreshTask_) return;
    if (!armedAt_) armedAt_ = services_.clock.now().addSecs(kArmingDelaySeconds);
    if (services_.startBonjour) services_.startBonjour();
    services_.logger.info(LogCategory::network, QStringLiteral("Starting network refresh"),
                          LogMetadata{{QStringLiteral("interval"), fmt::fixed(intervalSeconds, 0) + QLatin1Char('s')}});
    refreshTask_ = spawn(loop(QPointer<NetworkStore>(this), intervalMillis(intervalSeconds), &services_.clock));
}

void NetworkStore::stopRefresh()
{
    services_.logger.debug(LogCategory::network, QStringLiteral("Stopping network refresh"));
    if (refreshTask_) refreshTask_->cancel();
    refreshTask_.reset();
}

Task<void> NetworkStore::loop(QPointer<NetworkStore> self, std::chrono::milliseconds interval, Clock* clock)
{
    for (;;) {
        const bool cancelled = co_await currentTaskCancelled();
        if (cancelled || !self) co_return;
        if (!self->isRefreshing_) {
            Task<void> refresh = self->refreshBothPasses();
            co_await std::move(refresh);
        }
        const bool slept = co_await clock->sleep(interval);
        (void)slept;
    }
}

Task<void> NetworkStore::refresh()
{
    // A refresh asked for outside the loop (the developer API) browses for services as the loop does, so a
    // device gets the same name whichever started the passes. The browser starts only once per process.
    if (services_.startBonjour) services_.startBonjour();
    if (isRefreshing_) co_return;
    Task<void> both = refreshBothPasses();
    co_await std::move(both);
}

Task<void> NetworkStore::refreshBothPasses()
{
    // Tested and set before the first suspension, so the loop and callers never overlap.
    if (isRefreshing_) co_return;
    isRefreshing_ = true;
    QPointer<NetworkStore> self(this);
    std::vector<Task<void>> passes;
    passes.push_back(refreshConnections());
    passes.push_back(refreshLAN());
    co_await whenAll(std::move(passes));
    if (!self) co_return;
    ++refreshCount_;
    isRefreshing_ = false;
    emit refreshCountChanged();
    emit changed();
}

Task<void> NetworkStore::refreshConnections()
{
    QPointer<NetworkStore> self(this);
    isLoadingConnections_ = true;
    emit changed();
    std::shared_ptr<NetworkWorker> worker = services_.worker;
    auto work = [worker] { return worker->fetchConnections(); };
    NetworkConnectionData data = co_await onSerialQueue(queue_, std::move(work));
    if (!self) co_return;
    connectionData_ = std::move(data);
    lastConnectionUpdate_ = services_.clock.now();
    isLoadingConnections_ = false;
    emit connectionDataChanged();
    emit changed();

    writeReport();
    qint64 connections = 0;
    for (const ProcessNetworkUsage& p : connectionData_.topTalkers) {
        if (__builtin_add_overflow(connections, p.connectionCount, &connections))
            connections = std::numeric_limits<qint64>::max();
    }
    services_.baseline.record(connections, connectionData_.totalDownRate, connectionData_.totalUpRate);
    const QDateTime now = services_.clock.now();
    services_.history.recordAppTraffic(connectionData_.topTalkers, now);
    services_.history.recordDestinations(connectionData_.allDestinations, now,
                                         [self](std::vector<AggregatedDestination> fresh) {
                                             if (self && !fresh.empty()) self->alertNewDestinations(fresh);
                                         });
}

Task<void> NetworkStore::refreshLAN()
{
    QPointer<NetworkStore> self(this);
    isLoadingLAN_ = true;
    emit changed();
    std::shared_ptr<NetworkWorker> worker = services_.worker;
    auto work = [worker] { return worker->fetchLANDevices(); };
    LANDiscoveryData data = co_await onSerialQueue(queue_, std::move(work));
    if (!self) co_return;
    lanData_ = std::move(data);
    lastLANUpdate_ = services_.clock.now();
    isLoadingLAN_ = false;
    emit lanDataChanged();
    emit changed();

    writeReport();
    std::vector<HistoryDevice> records;
    records.reserve(lanData_.devices.size());
    for (const LANDevice& d : lanData_.devices) records.push_back(historyDevice(d));
    std::vector<LANDevice> passDevices = lanData_.devices;
    services_.history.recordDevices(
        std::move(records), services_.clock.now(), [self, passDevices](std::vector<HistoryDevice> fresh) {
            if (!self) return;
            // Back to the pass's records, by hardware address.
            std::vector<LANDevice> devices;
            for (const HistoryDevice& h : fresh) {
                const auto it = std::find_if(passDevices.begin(), passDevices.end(),
                                             [&](const LANDevice& d) { return d.macAddress == h.macAddress; });
                if (it != passDevices.end()) devices.push_back(*it);
            }
            self->alertNewDevices(devices);
        });
}

void NetworkStore::scanLAN()
{
    if (isScanningLAN_) return;
    isScanningLAN_ = true;
    scanCancel_ = CancelState::make();
    emit changed();
    spawn(scan(QPointer<NetworkStore>(this), scanCancel_));
}

void NetworkStore::cancelLANScan()
{
    if (!isScanningLAN_ || !scanCancel_) return;
    scanCancel_->cancel();
    isScanningLAN_ = false;
    emit changed();
}

Task<void> NetworkStore::scan(QPointer<NetworkStore> self, CancelStatePtr cancel)
{
    if (!self) co_return;
    std::shared_ptr<NetworkWorker> worker = self->services_.worker;
    auto work = [worker, cancel] { return worker->pingSweep([cancel] { return cancel->isCancelled(); }); };
    const bool swept = co_await onSerialQueue(self->queue_, std::move(work));
    // A cancelled scan was let go of when it was cancelled (a newer one may run by now): no LAN pass follows.
    if (!self || !swept || cancel->isCancelled()) co_return;
    self->isScanningLAN_ = false;
    emit self->changed();
    Task<void> pass = self->refreshLAN();
    co_await std::move(pass);
}

void NetworkStore::writeReport()
{
    if (!services_.writeReport) return;
    DevAPISnapshots::NetworkReportFigures figures;
    figures.downRateBytesPerSec = connectionData_.totalDownRate;
    figures.upRateBytesPerSec = connectionData_.totalUpRate;
    figures.destinationCount = qint64(connectionData_.allDestinations.size());
    figures.newDestinationCount = qint64(connectionData_.newDestinations.size());
    figures.topTalkerCount = qint64(connectionData_.topTalkers.size());
    figures.lanDeviceCount = qint64(lanData_.devices.size());
    figures.localIP = lanData_.localIP;
    figures.gatewayIP = lanData_.gatewayIP;
    services_.writeReport(figures, services_.clock.now());
}

bool NetworkStore::alertsArmed() const { return armedAt_ && services_.clock.now() >= *armedAt_; }

void NetworkStore::post(const QString& title, const QString& body)
{
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const NotificationRoute route = currentNotificationRoute(services_.defaults);
    if (includesLocal(route) && services_.local) services_.local->post(title, body, identifier);
    if (includesCompanion(route) && services_.companion)
        services_.companion->send(title, body, QStringLiteral("info"), std::nullopt);
}

void NetworkStore::alertNewDestinations(const std::vector<AggregatedDestination>& destinations)
{
    if (!services_.defaults.boolValue(QString::fromLatin1(kDestinationAlertsKey)).value_or(false)) return;
    if (!alertsArmed()) return;
    std::vector<const AggregatedDestination*> reported;
    for (const AggregatedDestination& d : destinations) {
        if (d.category >= DestinationCategory::developer) reported.push_back(&d);
    }
    if (reported.empty()) return;
    if (reported.size() < 4) {
        for (const AggregatedDestination* d : reported) {
            const QString where = d->countryName ? *d->countryName : destinationCategoryShownLabel(d->category);
            post(L10n::string(QStringLiteral("network.notification.newDestination.title")),
                 L10n::format(QStringLiteral("network.notification.newDestination.body"),
                              {L10n::arg(d->host), L10n::arg(where)}));
        }
        return;
    }
    post(L10n::string(QStringLiteral("network.notification.newDestinations.title")),
         L10n::format(QStringLiteral("network.notification.newDestinations.body"),
                      {L10n::arg(qint64(reported.size()))}));
}

void NetworkStore::alertNewDevices(const std::vector<LANDevice>& devices)
{
    if (devices.empty()) return;
    if (!services_.defaults.boolValue(QString::fromLatin1(kDeviceAlertsKey)).value_or(false)) return;
    if (!alertsArmed()) return;
    if (devices.size() < 4) {
        for (const LANDevice& d : devices) {
            post(L10n::string(QStringLiteral("network.notification.newDevice.title")),
                 L10n::format(QStringLiteral("network.notification.newDevice.body"),
                              {L10n::arg(d.displayName()), L10n::arg(d.ipAddress)}));
        }
        return;
    }
    post(L10n::string(QStringLiteral("network.notification.newDevices.title")),
         L10n::format(QStringLiteral("network.notification.newDevices.body"), {L10n::arg(qint64(devices.size()))}));
}

std::vector<qint64> NetworkStore::topTalkerConnectionCounts() const
{
    std::vector<qint64> out;
    out.reserve(connectionData_.topTalkers.size());
    for (const ProcessNetworkUsage& p : connectionData_.topTalkers) out.push_back(p.connectionCount);
    return out;
}

qint64 NetworkStore::destinationCount() const { return qint64(connectionData_.allDestinations.size()); }

qint64 NetworkStore::lanDeviceCount() const { return qint64(lanData_.devices.size()); }

}  // namespace tc
