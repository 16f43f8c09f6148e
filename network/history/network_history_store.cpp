#include "network/history/network_history_store.h"

#include "platform/clock.h"
#include "platform/main_executor.h"
#include "platform/serial_queue.h"

#include <QPointer>

namespace tc {

NetworkHistoryStore::NetworkHistoryStore(QString path, const Clock& clock)
    : queue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.networkhistory"), QoS::utility))
{
    auto slot = &db_;
    queue_->async([slot, path, &clock] { *slot = std::make_shared<NetworkHistoryDatabase>(path, clock); });
}

NetworkHistoryStore::~NetworkHistoryStore()
{
    queue_.reset();  // runs what is queued, then ends the worker
    db_.reset();
}

NetworkHistoryStore& NetworkHistoryStore::shared()
{
    static NetworkHistoryStore* store = new NetworkHistoryStore(NetworkHistoryDatabase::defaultPath(), Clock::system());
    return *store;
}

void NetworkHistoryStore::enqueue(std::function<void(NetworkHistoryDatabase&)> work)
{
    auto slot = &db_;
    queue_->async([slot, work = std::move(work)] { work(**slot); });
}

void NetworkHistoryStore::deliver(std::function<void()> fn) { MainExecutor::post(std::move(fn)); }

void NetworkHistoryStore::drain()
{
    queue_->sync([] { return 0; });
}

void NetworkHistoryStore::announce(NetworkHistoryKind kind)
{
    // Queued behind the recording: the signal comes once its rows are written.
    enqueue([feed = QPointer<NetworkHistoryFeed>(feed_.get()), kind](NetworkHistoryDatabase&) {
        deliver([feed, kind] {
            if (feed) emit feed->recorded(kind);
        });
    });
}

void NetworkHistoryStore::recordAppTraffic(std::vector<ProcessNetworkUsage> processes, QDateTime time)
{
    enqueue(
        [processes = std::move(processes), time](NetworkHistoryDatabase& db) { db.recordAppTraffic(processes, time); });
    announce(NetworkHistoryKind::apps);
}

void NetworkHistoryStore::recordDestinations(std::vector<AggregatedDestination> destinations, QDateTime time,
                                             std::function<void(std::vector<AggregatedDestination>)> done)
{
    read<std::vector<AggregatedDestination>>(
        [destinations = std::move(destinations), time](NetworkHistoryDatabase& db) {
            return db.recordDestinations(destinations, time);
        },
        std::move(done));
    announce(NetworkHistoryKind::destinations);
}

void NetworkHistoryStore::recordDevices(std::vector<HistoryDevice> devices, QDateTime time,
                                        std::function<void(std::vector<HistoryDevice>)> done)
{
    read<std::vector<HistoryDevice>>(
        [devices = std::move(devices), time](NetworkHistoryDatabase& db) { return db.recordDevices(devices, time); },
        std::move(done));
    announce(NetworkHistoryKind::devices);
}

}  // namespace tc
