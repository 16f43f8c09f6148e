#pragma once

// The network history behind its own serial worker: recordings and queries run on the queue
// "com.tesmircontrol.networkhistory", never on the main thread, and their results come back on the main
// thread in the order of the calls (so the new-destination and new-device alerts keep the order of passes).

#include "network/history/network_history_database.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tc {

class SerialQueue;

// Which table a recording wrote.
enum class NetworkHistoryKind { apps, destinations, devices };

// Tells, on the main thread, that a recording has been written: queries made from then on see its rows.
class NetworkHistoryFeed : public QObject {
    Q_OBJECT
signals:
    void recorded(tc::NetworkHistoryKind kind);
};

class NetworkHistoryStore {
public:
    // A store on the database at `path` (opened on the worker).
    NetworkHistoryStore(QString path, const Clock& clock);
    // Runs every queued call, then closes the database.
    ~NetworkHistoryStore();
    NetworkHistoryStore(const NetworkHistoryStore&) = delete;
    NetworkHistoryStore& operator=(const NetworkHistoryStore&) = delete;

    // The store of NetworkHistoryDatabase::defaultPath() and the system clock, made on first use.
    static NetworkHistoryStore& shared();

    void recordAppTraffic(std::vector<ProcessNetworkUsage> processes, QDateTime time);
    // `done` gets the destinations (devices) seen for the first time, on the main thread.
    void recordDestinations(std::vector<AggregatedDestination> destinations, QDateTime time,
                            std::function<void(std::vector<AggregatedDestination>)> done);
    void recordDevices(std::vector<HistoryDevice> devices, QDateTime time,
                       std::function<void(std::vector<HistoryDevice>)> done);

    // Runs work(database) on the worker and done(result) on the main thread: every query and export goes here
    // (for example store.read<QString>([](auto& db) { return db.appsCSV(24); }, show)).
    template <class R> void read(std::function<R(NetworkHistoryDatabase&)> work, std::function<void(R)> done);

    // Waits until every call queued so far has run on the worker (tests, quitting).
    void drain();

    // Emits after each recording is written (after its `done`, when it has one).
    NetworkHistoryFeed& feed() { return *feed_; }

private:
    void enqueue(std::function<void(NetworkHistoryDatabase&)> work);
    void announce(NetworkHistoryKind kind);
    static void deliver(std::function<void()> fn);

    std::shared_ptr<NetworkHistoryDatabase> db_;
    std::unique_ptr<NetworkHistoryFeed> feed_ = std::make_unique<NetworkHistoryFeed>();
    std::unique_ptr<SerialQueue> queue_;
};

template <class R>
void NetworkHistoryStore::read(std::function<R(NetworkHistoryDatabase&)> work, std::function<void(R)> done)
{
    enqueue([work = std::move(work), done = std::move(done)](NetworkHistoryDatabase& db) mutable {
        auto result = std::make_shared<R>(work(db));
        if (done) deliver([done = std::move(done), result] { done(std::move(*result)); });
    });
}

}  // namespace tc
