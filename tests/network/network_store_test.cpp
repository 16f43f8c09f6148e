#include "core/logger.h"
#include "monitoring/notifications/notification_senders.h"
#include "network/history/network_history_store.h"
#include "network/network_baseline.h"
#include "network/network_store.h"
#include "network/worker/network_worker.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/network/network_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

struct Posted {
    QString title;
    QString body;
};

class FakeLocal : public LocalNotificationPosting {
public:
    void post(const QString& title, const QString& body, const QString& identifier) override
    {
        EXPECT_FALSE(identifier.isEmpty());
        posted.push_back({title, body});
    }
    std::vector<Posted> posted;
};

class FakeCompanion : public CompanionNotifying {
public:
    void send(const QString& title, const QString& body, const QString& level,
              const std::optional<QString>& deeplink) override
    {
        EXPECT_EQ(level, "info");
        EXPECT_FALSE(deeplink);
        sent.push_back({title, body});
    }
    std::vector<Posted> sent;
};

class NetworkStoreTest : public ::testing::Test {
protected:
    NetworkStoreTest()
        : logger(QString(), clock), defaults(dir.file(QStringLiteral("defaults.json"))),
          history(dir.file(QStringLiteral("history.sqlite")), clock)
    {
        NetworkWorkerServices s;
        s.shell = shell;
        s.connections = connections;
        s.neighbours = neighbours;
        s.enrichment = std::make_shared<FakeEnrichment>();
        s.lookups.cachedReverseName = [](const QString& host) -> std::optional<QString> {
            if (host.startsWith(QLatin1String("10.9.")))
                return QStringLiteral("edge.cloudfront.net");  // a CDN: never reported
            return std::nullopt;
        };
        s.lookups.geo = [](const QString&) { return std::nullopt; };
        s.fileExists = [](const QString&) { return false; };
        s.clock = &clock;
        s.logger = &logger;
        NetworkStore::Services services{
            std::make_shared<NetworkWorker>(s),
            clock,
            defaults,
            logger,
            baseline,
            history,
            [this](const DevAPISnapshots::NetworkReportFigures& f, const QDateTime&) { reports.push_back(f); },
            [this] { ++bonjourStarts; },
            &local,
            &companion};
        store = std::make_unique<NetworkStore>(services);
        connections->counters[7] = {QStringLiteral("tool"), 100, 100};
    }
    ~NetworkStoreTest() override
    {
        store->stopRefresh();
        test::pumpFor(50);
        history.drain();
        test::pumpFor(20);
    }

    void setHosts(const QStringList& hosts)
    {
        std::vector<ConnectionInfo> list;
        for (const QString& h : hosts) list.push_back({h, 443});
        connections->connections[7] = list;
    }
    void setDevices(int count, int first)
    {
        neighbours->ipv4.clear();
        for (int i = 0; i < count; ++i) {
            LANDevice d;
            d.ipAddress = QStringLiteral("192.168.7.%1").arg(first + i);
            d.macAddress = QStringLiteral("02:00:00:00:00:%1").arg(first + i, 2, 16, QLatin1Char('0'));
            d.interface = QStringLiteral("eth0");
            neighbours->ipv4.push_back(d);
        }
    }
    // One refresh through the loop (the loop is running) or directly, then the history's answers.
    void refreshOnce()
    {
        const qint64 before = store->refreshCount();
        if (store->isRefreshLoopRunning())
            clock.advance(std::chrono::seconds(5));
        else
            spawn(store->refresh());
        ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == before + 1; }));
        history.drain();
        test::pumpFor(20);
    }
    int logCount(const char* message)
    {
        int n = 0;
        for (const LogEntry& e : logger.recentLogs(1000)) n += e.message == QLatin1String(message);
        return n;
    }

    test::TempDir dir;
    ManualClock clock;
    TesmirLogger logger;
    UserDefaults defaults;
    NetworkBaseline baseline;
    NetworkHistoryStore history;
    FakeLocal local;
    FakeCompanion companion;
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::shared_ptr<FakeConnections> connections = std::make_shared<FakeConnections>();
    std::shared_ptr<FakeNeighbours> neighbours = std::make_shared<FakeNeighbours>();
    std::vector<DevAPISnapshots::NetworkReportFigures> reports;
    int bonjourStarts = 0;
    std::unique_ptr<NetworkStore> store;
};

TEST_F(NetworkStoreTest, LoopStartsOnceArmsOnceAndPublishesBothPasses)
{
    setHosts({QStringLiteral("203.0.113.1"), QStringLiteral("203.0.113.2")});
    neighbours->gateway = QStringLiteral("192.168.7.1");
    setDevices(2, 10);
    const QDateTime start = clock.now();
    store->startRefresh(5);
    store->startRefresh(5);
    EXPECT_EQ(logCount("Starting network refresh"), 1);
    EXPECT_EQ(store->newDeviceAlertsArmedAt(), start.addSecs(90));
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 1; }));
    EXPECT_EQ(reports.size(), 2u);  // once after each pass
    EXPECT_EQ(reports.back().destinationCount, 2);
    EXPECT_EQ(reports.back().lanDeviceCount, 2);
    EXPECT_EQ(reports.back().gatewayIP, QStringLiteral("192.168.7.1"));
    EXPECT_EQ(store->destinationCount(), 2);
    EXPECT_EQ(store->lanDeviceCount(), 2);
    EXPECT_EQ(store->topTalkerConnectionCounts(), std::vector<qint64>{2});
    EXPECT_TRUE(store->lastConnectionUpdate());
    EXPECT_FALSE(store->isLoadingConnections());

    // The next turn comes an interval after the refresh ended, not earlier.
    clock.advance(std::chrono::seconds(4));
    test::pumpFor(50);
    EXPECT_EQ(store->refreshCount(), 1);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 2; }));

    // Stopping and starting again makes a new loop and keeps the first arming time.
    store->stopRefresh();
    EXPECT_FALSE(store->isRefreshLoopRunning());
    clock.advance(std::chrono::seconds(30));
    test::pumpFor(50);
    EXPECT_EQ(store->refreshCount(), 2);
    store->startRefresh(5);
    EXPECT_EQ(store->newDeviceAlertsArmedAt(), start.addSecs(90));
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 3; }));
    EXPECT_EQ(bonjourStarts, 2);  // the browser itself starts only once
    EXPECT_EQ(logCount("Stopping network refresh"), 1);
}

// The developer API refreshes without the loop: service browsing starts all the same (so devices are named
// alike however the passes were started), and no alert is armed by it.
TEST_F(NetworkStoreTest, ARefreshOutsideTheLoopStartsServiceBrowsing)
{
    spawn(store->refresh());
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 1; }));
    EXPECT_EQ(bonjourStarts, 1);
    EXPECT_FALSE(store->newDeviceAlertsArmedAt());
    EXPECT_FALSE(store->isRefreshLoopRunning());
}

TEST_F(NetworkStoreTest, RefreshDuringARefreshReturnsAtOnce)
{
    spawn(store->refresh());
    spawn(store->refresh());
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() >= 1; }));
    test::pumpFor(100);
    EXPECT_EQ(store->refreshCount(), 1);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(NetworkStoreTest, DestinationAlertsAfterArmingAndOnlyWhenSwitchedOn)
{
    setHosts({QStringLiteral("203.0.113.1")});
    store->startRefresh(5);
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 1; }));  // seeds the history
    history.drain();
    test::pumpFor(20);
    defaults.setBool(QString::fromLatin1(NetworkStore::kDestinationAlertsKey), true);

    // New within the 90 s: recorded, never reported.
    setHosts({QStringLiteral("203.0.113.2")});
    refreshOnce();
    EXPECT_TRUE(local.posted.empty());

    clock.advance(std::chrono::seconds(90));
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 3; }));
    history.drain();
    test::pumpFor(20);
    // Five new destinations, two of them a CDN: three individual notifications.
    setHosts({QStringLiteral("203.0.113.3"), QStringLiteral("203.0.113.4"), QStringLiteral("203.0.113.5"),
              QStringLiteral("10.9.0.1"), QStringLiteral("10.9.0.2")});
    refreshOnce();
    ASSERT_EQ(local.posted.size(), 3u);
    for (const Posted& p : local.posted)
        EXPECT_TRUE(p.body.contains(QLatin1String("Other"))) << p.body.toStdString();  // no country: the label
    EXPECT_TRUE(companion.sent.empty());

    // Only CDN hosts: nothing. Four qualifying ones to both routes: one summary each way.
    setHosts({QStringLiteral("10.9.0.3")});
    refreshOnce();
    EXPECT_EQ(local.posted.size(), 3u);
    defaults.setString(QStringLiteral("notifications.routeMode"), QStringLiteral("both"));
    setHosts({QStringLiteral("203.0.113.6"), QStringLiteral("203.0.113.7"), QStringLiteral("203.0.113.8"),
              QStringLiteral("203.0.113.9")});
    refreshOnce();
    ASSERT_EQ(local.posted.size(), 4u);
    EXPECT_TRUE(local.posted.back().body.contains(QLatin1String("4")));
    ASSERT_EQ(companion.sent.size(), 1u);

    // Switched off: recorded, not reported.
    defaults.setBool(QString::fromLatin1(NetworkStore::kDestinationAlertsKey), false);
    setHosts({QStringLiteral("203.0.113.10")});
    refreshOnce();
    EXPECT_EQ(local.posted.size(), 4u);
}

TEST_F(NetworkStoreTest, DeviceAlertsOnePerDeviceOrOneSummary)
{
    setDevices(1, 1);
    store->startRefresh(5);
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 1; }));
    history.drain();
    test::pumpFor(20);
    clock.advance(std::chrono::seconds(85));
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 2; }));
    history.drain();
    test::pumpFor(20);

    setDevices(3, 20);  // switch still off
    refreshOnce();
    EXPECT_TRUE(local.posted.empty());

    defaults.setBool(QString::fromLatin1(NetworkStore::kDeviceAlertsKey), true);
    setDevices(3, 30);
    refreshOnce();
    ASSERT_EQ(local.posted.size(), 3u);
    EXPECT_TRUE(local.posted[0].body.contains(QLatin1String("192.168.7.30")));
    setDevices(4, 40);
    refreshOnce();
    ASSERT_EQ(local.posted.size(), 4u);
    EXPECT_TRUE(local.posted.back().body.contains(QLatin1String("4")));
}

TEST_F(NetworkStoreTest, ScanRunsOnceAtATimeAndClearsBeforeItsLanPass)
{
    neighbours->interfaces = {{QStringLiteral("eth0"), QStringLiteral("192.168.7.5"), QStringLiteral("255.255.255.0")}};
    std::vector<bool> scanningWhenLanPublished;
    QObject::connect(store.get(), &NetworkStore::lanDataChanged,
                     [&] { scanningWhenLanPublished.push_back(store->isScanningLAN()); });
    store->scanLAN();
    EXPECT_TRUE(store->isScanningLAN());
    store->scanLAN();
    ASSERT_TRUE(test::pumpUntil([&] { return !scanningWhenLanPublished.empty(); }));
    EXPECT_EQ(scanningWhenLanPublished, std::vector<bool>{false});
    EXPECT_FALSE(store->isScanningLAN());
    EXPECT_EQ(store->refreshCount(), 0);  // a scan is not a refresh
    EXPECT_EQ(logCount("Starting LAN ping sweep"), 1);
}

// A cancelled scan lets go at once: its pings are stopped, no LAN pass follows (the devices listed before
// stay), and a new scan sweeps again at once rather than waiting out the spacing between sweeps.
TEST_F(NetworkStoreTest, ACancelledScanStopsItsPingsAndKeepsTheListedDevices)
{
    neighbours->interfaces = {{QStringLiteral("eth0"), QStringLiteral("192.168.7.5"), QStringLiteral("255.255.255.0")}};
    setDevices(2, 10);
    spawn(store->refresh());
    ASSERT_TRUE(test::pumpUntil([&] { return store->refreshCount() == 1; }));
    setDevices(3, 20);  // what a LAN pass would publish now
    int lanPublications = 0;
    QObject::connect(store.get(), &NetworkStore::lanDataChanged, [&] { ++lanPublications; });

    shell->holdUntilCancelled = true;
    store->scanLAN();
    ASSERT_TRUE(test::pumpUntil([&] { return shell->running.load(); }));
    store->cancelLANScan();
    EXPECT_FALSE(store->isScanningLAN());
    ASSERT_TRUE(test::pumpUntil([&] { return !shell->running.load(); }, 2000)) << "the pings were not stopped";
    EXPECT_TRUE(shell->stoppedByCancel.load());
    test::pumpFor(50);
    EXPECT_EQ(lanPublications, 0);
    EXPECT_EQ(store->lanDeviceCount(), 2);
    EXPECT_EQ(logCount("LAN ping sweep cancelled"), 1);
    EXPECT_EQ(logCount("LAN ping sweep completed"), 0);

    // A new scan runs its sweep now and ends with its LAN pass.
    shell->holdUntilCancelled = false;
    store->scanLAN();
    ASSERT_TRUE(test::pumpUntil([&] { return lanPublications == 1; }));
    EXPECT_FALSE(store->isScanningLAN());
    EXPECT_EQ(shell->calls.size(), 2u);
    EXPECT_EQ(logCount("LAN ping sweep completed"), 1);
    EXPECT_EQ(store->lanDeviceCount(), 3);

    store->cancelLANScan();  // nothing runs: nothing changes
    EXPECT_FALSE(store->isScanningLAN());
}

}  // namespace
}  // namespace tc
