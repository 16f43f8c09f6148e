#pragma once

// Fakes for the network detail sheets and the history section: a history whose answers wait until the test
// delivers them (in call order), a save-destination chooser the test answers, and fixture records.

#include "network/history/network_history_store.h"
#include "platform/clock.h"
#include "tests/support/fake_reveal.h"
#include "tests/support/manual_clock.h"
#include "ui/screens/network/network_history_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace tc::test {

// Runs the event loop until `done` holds or `ms` pass; the last answer of `done`.
template <class F> bool waitUntil(F done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for `ms`.
inline void spin(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Answers from the fields below; each call is logged ("topApps 24 200") and its answer queued until
// deliver() (answers read the fields at delivery, as a store would at query time).
class FakeHistoryQueries final : public NetworkHistoryQueries {
public:
    std::function<std::vector<AppTrafficTotal>(qint64 hours)> apps = [](qint64) {
        return std::vector<AppTrafficTotal>{};
    };
    std::function<std::vector<DestinationStat>(qint64 hours)> dests = [](qint64) {
        return std::vector<DestinationStat>{};
    };
    std::vector<CountryStat> countries;
    std::vector<CategoryStat> categories;
    std::vector<DevicePresence> deviceRows;
    std::vector<AppTrafficPoint> timeline;
    std::optional<PresenceRecord> presenceRecord;
    QString csvText = QStringLiteral("app,bytes_in,bytes_out,total\n");
    std::optional<QString> jsonPath;

    QStringList calls;

    void topApps(qint64 hours, qint64 limit, std::function<void(std::vector<AppTrafficTotal>)> done) override
    {
        log(QStringLiteral("topApps %1 %2").arg(hours).arg(limit));
        queue([=, this] { done(apps(hours)); });
    }
    void topDestinations(qint64 hours, qint64 limit, std::function<void(std::vector<DestinationStat>)> done) override
    {
        log(QStringLiteral("topDestinations %1 %2").arg(hours).arg(limit));
        queue([=, this] { done(dests(hours)); });
    }
    void byCountry(qint64 hours, std::function<void(std::vector<CountryStat>)> done) override
    {
        log(QStringLiteral("byCountry %1").arg(hours));
        queue([=, this] { done(countries); });
    }
    void byCategory(qint64 hours, std::function<void(std::vector<CategoryStat>)> done) override
    {
        log(QStringLiteral("byCategory %1").arg(hours));
        queue([=, this] { done(categories); });
    }
    void devices(std::function<void(std::vector<DevicePresence>)> done) override
    {
        log(QStringLiteral("devices"));
        queue([=, this] { done(deviceRows); });
    }
    void appTimeline(const QString& app, qint64 hours, std::function<void(std::vector<AppTrafficPoint>)> done) override
    {
        log(QStringLiteral("appTimeline %1 %2").arg(app).arg(hours));
        queue([=, this] { done(timeline); });
    }
    void presence(const QString& mac, std::function<void(std::optional<PresenceRecord>)> done) override
    {
        log(QStringLiteral("presence %1").arg(mac));
        queue([=, this] { done(presenceRecord); });
    }
    void csv(nethistory::Entity entity, qint64 hours, std::function<void(QString)> done) override
    {
        log(QStringLiteral("csv %1 %2").arg(nethistory::csvWord(entity)).arg(hours));
        const QString text = csvText;  // the data of the moment of the call
        queue([=] { done(text); });
    }
    void exportJSON(qint64 hours, std::function<void(std::optional<QString>)> done) override
    {
        log(QStringLiteral("exportJSON %1").arg(hours));
        queue([=, this] { done(jsonPath); });
    }

    // Runs every queued answer, oldest first.
    void deliver()
    {
        while (!pending_.empty()) {
            auto next = std::move(pending_.front());
            pending_.pop_front();
            next();
        }
    }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    void log(const QString& call) { calls << call; }
    void queue(std::function<void()> answer) { pending_.push_back(std::move(answer)); }
    std::deque<std::function<void()>> pending_;
};

// Records each request; the test answers it with answer().
class FakeCsvDestination final : public CsvDestinationChooser {
public:
    QStringList suggested;
    void choose(QWidget*, const QString& suggestedName, std::function<void(std::optional<QString>)> done) override
    {
        suggested << suggestedName;
        pending_.push_back(std::move(done));
    }
    void answer(std::optional<QString> path)
    {
        auto done = std::move(pending_.front());
        pending_.pop_front();
        done(std::move(path));
    }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    std::deque<std::function<void(std::optional<QString>)>> pending_;
};

// Services over the fakes above, a manual clock and no machine caches.
struct NetworkWorld {
    FakeHistoryQueries history;
    NetworkHistoryFeed recordings;
    FakeCsvDestination destination;
    FakeFileRevealer revealer;
    ManualClock clock{QDateTime(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC)};
    NetworkDetailServices services;

    NetworkWorld()
    {
        services.history = &history;
        services.recordings = &recordings;
        services.csvDestination = &destination;
        services.revealer = &revealer;
        services.clock = &clock;
        services.geoLookup = [](const QString&) { return std::optional<GeoInfo>(); };
        services.deviceLookups.displayName = [](const LANDevice& d) { return d.bonjourName.value_or(d.ipAddress); };
        services.deviceLookups.type = [](const LANDevice&) { return LANDeviceType::unknown; };
        services.deviceLookups.vendor = [](const QString&) { return std::optional<QString>(); };
        services.deviceLookups.openPorts = [](const QString&) { return std::optional<std::set<quint16>>(); };
    }
};

inline DevicePresence presenceRow(const QString& mac, const QString& name, std::optional<QString> ip,
                                  const QDateTime& first, const QDateTime& last)
{
    DevicePresence d;
    d.mac = mac;
    d.name = name;
    d.lastIP = std::move(ip);
    d.firstSeen = first;
    d.lastSeen = last;
    return d;
}

inline DestinationStat destination(const QString& host, qint64 connections, std::optional<QString> country,
                                   const QString& category)
{
    DestinationStat d;
    d.host = host;
    d.connections = connections;
    d.country = std::move(country);
    d.category = category;
    return d;
}

}  // namespace tc::test
