#include "core/logger.h"
#include "network/worker/network_shell.h"
#include "network/worker/network_worker.h"
#include "platform/clock.h"
#include "tests/network/network_fakes.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace tc {
namespace {

class NetworkWorkerTest : public ::testing::Test {
protected:
    NetworkWorkerTest() : logger(QString(), clock)
    {
        NetworkWorkerServices s;
        s.shell = shell;
        s.connections = connections;
        s.neighbours = neighbours;
        s.enrichment = enrichment;
        s.lookups.cachedReverseName = [](const QString&) { return std::nullopt; };
        s.lookups.geo = [](const QString&) { return std::nullopt; };
        s.fileExists = [this](const QString& path) { return path == fping; };
        s.clock = &clock;
        s.logger = &logger;
        worker = std::make_unique<NetworkWorker>(s);
    }

    std::vector<LogEntry> logs(const char* message)
    {
        std::vector<LogEntry> out;
        for (const LogEntry& e : logger.recentLogs(1000)) {
            if (e.message == QLatin1String(message)) out.push_back(e);
        }
        return out;
    }

    ManualClock clock;
    TesmirLogger logger;
    QString fping;
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::shared_ptr<FakeConnections> connections = std::make_shared<FakeConnections>();
    std::shared_ptr<FakeNeighbours> neighbours = std::make_shared<FakeNeighbours>();
    std::shared_ptr<FakeEnrichment> enrichment = std::make_shared<FakeEnrichment>();
    std::unique_ptr<NetworkWorker> worker;
};

TEST(NetworkWorkerRatesTest, CounterRatesAndStates)
{
    EXPECT_DOUBLE_EQ(counterRate(1500000, 1000000, 5.0), 100000.0);
    EXPECT_EQ(counterRate(10, 20, 5.0), 0.0);  // went down
    EXPECT_EQ(counterRate(10, 5, 0.0), 0.0);
    EXPECT_EQ(counterRate(10, 5, -1.0), 0.0);
    // A difference that does not fit in 64 bits is no rate at all.
    EXPECT_EQ(counterRate(std::numeric_limits<qint64>::max(), -10, 1.0), 0.0);
    EXPECT_EQ(counterRate(std::numeric_limits<qint64>::min(), 10, 1.0), 0.0);

    const double mib = 1048576.0;
    EXPECT_EQ(connectionStateFor(0.0099 * mib, 0), NetworkConnectionState::idle);
    EXPECT_EQ(connectionStateFor(0.005 * mib, 0.005 * mib), NetworkConnectionState::normal);
    EXPECT_EQ(connectionStateFor(1 * mib, 0), NetworkConnectionState::active);
    EXPECT_EQ(connectionStateFor(0, 10 * mib), NetworkConnectionState::highTraffic);
}

TEST_F(NetworkWorkerTest, ConnectionPassRatesTallyAndKnownHosts)
{
    connections->counters = {{10, {QStringLiteral("a"), 1000000, 0}},
                             {11, {QStringLiteral("b"), 0, 0}},
                             {12, {QStringLiteral("idle"), 0, 0}}};
    const QString host = QStringLiteral("203.0.113.7");
    connections->connections = {{10, {{host, 443}, {host, 443}}}, {11, {{host, 80}}}, {99, {{QStringLiteral("x"), 1}}}};

    NetworkConnectionData first = worker->fetchConnections();
    EXPECT_EQ(first.state, NetworkConnectionState::idle);
    EXPECT_EQ(first.totalDownRate, 0);
    ASSERT_EQ(first.topTalkers.size(), 2u);       // the idle process without connections has no record
    ASSERT_EQ(first.allDestinations.size(), 1u);  // pid 99 has no counters: not counted
    EXPECT_EQ(first.allDestinations[0].connectionCount, 3);
    EXPECT_EQ(first.allDestinations[0].totalBytes, 0);
    EXPECT_EQ(first.allDestinations[0].processes.size(), 2);
    const auto& a = first.topTalkers[0].pid == 10 ? first.topTalkers[0] : first.topTalkers[1];
    ASSERT_EQ(a.destinations.size(), 2u);
    EXPECT_FALSE(a.destinations[0].isKnown);
    EXPECT_TRUE(a.destinations[1].isKnown);
    EXPECT_EQ(a.connectionCount, 2);
    EXPECT_TRUE(first.newDestinations.empty());
    ASSERT_EQ(enrichment->resolved.size(), 1u);
    EXPECT_EQ(enrichment->resolved[0], QStringList{host});

    clock.advance(std::chrono::seconds(5));
    connections->counters[10].bytesIn = 1500000;
    connections->counters[11].bytesOut = 5;
    NetworkConnectionData second = worker->fetchConnections();
    ASSERT_FALSE(second.topTalkers.empty());
    EXPECT_EQ(second.topTalkers[0].pid, 10);  // busiest first
    EXPECT_DOUBLE_EQ(second.topTalkers[0].bytesInPerSec, 100000.0);
    EXPECT_DOUBLE_EQ(second.totalUpRate, 1.0);
    EXPECT_EQ(second.state, NetworkConnectionState::normal);
    for (const NetworkDestination& d : second.topTalkers[0].destinations) EXPECT_TRUE(d.isKnown);

    clock.advance(std::chrono::seconds(5));
    connections->counters[10].bytesIn = 10;  // sockets closed: the sum went down
    NetworkConnectionData third = worker->fetchConnections();
    EXPECT_EQ(third.topTalkers[0].bytesInPerSec + third.topTalkers[1].bytesInPerSec, 0.0);
}

TEST_F(NetworkWorkerTest, ConnectionPassCutsAfterTotals)
{
    for (int i = 1; i <= 25; ++i) connections->counters[i] = {QStringLiteral("p%1").arg(i), 100, 0};
    for (int i = 0; i < 60; ++i) connections->connections[1].push_back({QStringLiteral("198.51.100.%1").arg(i), 443});
    worker->fetchConnections();
    clock.advance(std::chrono::seconds(1));
    for (int i = 1; i <= 25; ++i) connections->counters[i].bytesIn = 100 + i;
    const NetworkConnectionData data = worker->fetchConnections();
    EXPECT_EQ(data.topTalkers.size(), 20u);
    EXPECT_EQ(data.allDestinations.size(), 50u);
    EXPECT_DOUBLE_EQ(data.totalDownRate, 25.0 * 26.0 / 2.0);  // over all 25 records
    EXPECT_EQ(data.topTalkers[0].pid, 25);
    const auto fetched = logs("Connection data fetched");
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[1].metadata->at(QStringLiteral("talkers")), "25");
    EXPECT_EQ(fetched[1].metadata->at(QStringLiteral("destinations")), "60");
    EXPECT_EQ(fetched[1].metadata->at(QStringLiteral("state")), "Idle");
}

TEST_F(NetworkWorkerTest, EmptySourcesGiveAnEmptyIdleResult)
{
    const NetworkConnectionData data = worker->fetchConnections();
    EXPECT_TRUE(data.topTalkers.empty());
    EXPECT_TRUE(data.allDestinations.empty());
    EXPECT_EQ(data.state, NetworkConnectionState::idle);
    EXPECT_TRUE(enrichment->resolved.empty());
}

LANDevice device(const char* ip, const char* mac, std::optional<QString> hostname = std::nullopt)
{
    LANDevice d;
    d.ipAddress = QString::fromLatin1(ip);
    d.macAddress = QString::fromLatin1(mac);
    d.interface = QStringLiteral("eth0");
    d.hostname = std::move(hostname);
    return d;
}

TEST_F(NetworkWorkerTest, LanPassSortsMergesAndStartsLookups)
{
    neighbours->interfaces = {{QStringLiteral("eth1"), QStringLiteral("10.0.0.2"), QStringLiteral("255.255.255.0")},
                              {QStringLiteral("eth0"), QStringLiteral("192.168.1.5"), QStringLiteral("255.255.255.0")}};
    neighbours->preferred = {QStringLiteral("eth0")};
    neighbours->gateway = QStringLiteral("192.168.1.1");
    neighbours->ipv4 = {device("192.168.1.100", "aa:bb:cc:00:00:01"), device("192.168.1.10", "0:1b:63:a:b:c"),
                        device("192.168.1.9", "aa:bb:cc:00:00:02", QStringLiteral("nas"))};
    enrichment->bonjour[QStringLiteral("192.168.1.100")] =
        BonjourBrowser::Info{QStringLiteral("Printer"), LANDeviceType::printer, {}};
    enrichment->names[QStringLiteral("192.168.1.10")] = QStringLiteral("laptop.lan");
    neighbours->ipv6 = {
        {QStringLiteral("2001:db8::1"), QStringLiteral("00:1b:63:0a:0b:0c"), QStringLiteral("eth0")},
        {QStringLiteral("fe80::1"), QStringLiteral("00:1b:63:0a:0b:0c"), QStringLiteral("eth0")},
        {QStringLiteral("2001:db8::2"), QStringLiteral("00:1b:63:0a:0b:0c"), QStringLiteral("eth0")},
        {QStringLiteral("2001:db8::a"), QStringLiteral("de:ad:00:00:00:01"), QStringLiteral("eth0")},
        {QStringLiteral("fe80::a"), QStringLiteral("de:ad:00:00:00:01"), QStringLiteral("eth0")},
        {QStringLiteral("2001:db8::b"), QStringLiteral("de:ad:00:00:00:01"), QStringLiteral("eth0")},
    };

    const LANDiscoveryData data = worker->fetchLANDevices();
    EXPECT_EQ(data.localIP, QStringLiteral("192.168.1.5"));  // the default route's interface first
    EXPECT_EQ(data.gatewayIP, QStringLiteral("192.168.1.1"));
    ASSERT_EQ(data.devices.size(), 4u);
    EXPECT_EQ(data.devices[0].ipAddress, "192.168.1.9");
    EXPECT_EQ(data.devices[1].ipAddress, "192.168.1.10");
    EXPECT_EQ(data.devices[1].macAddress, "0:1b:63:a:b:c");  // printed form kept
    EXPECT_EQ(data.devices[1].resolvedHostname, QStringLiteral("laptop.lan"));
    EXPECT_EQ(data.devices[1].ipv6Addresses,
              (QStringList{QStringLiteral("2001:db8::2"), QStringLiteral("2001:db8::1"), QStringLiteral("fe80::1")}));
    EXPECT_EQ(data.devices[2].bonjourName, QStringLiteral("Printer"));
    EXPECT_EQ(data.devices[3].ipAddress, "2001:db8::b");  // IPv6-only device
    EXPECT_EQ(data.devices[3].macAddress, "de:ad:00:00:00:01");
    EXPECT_EQ(data.devices[3].ipv6Addresses, (QStringList{QStringLiteral("2001:db8::a"), QStringLiteral("fe80::a")}));

    ASSERT_EQ(enrichment->probed.size(), 1u);
    EXPECT_EQ(enrichment->probed[0].first.size(), 4);
    EXPECT_DOUBLE_EQ(enrichment->probed[0].second, 0.6);
    ASSERT_EQ(enrichment->resolved.size(), 1u);
    EXPECT_EQ(enrichment->resolved[0], QStringList{QStringLiteral("2001:db8::b")});

    neighbours->preferred.clear();
    neighbours->gateway.reset();
    const LANDiscoveryData other = worker->fetchLANDevices();
    EXPECT_EQ(other.localIP, QStringLiteral("10.0.0.2"));
    EXPECT_FALSE(other.gatewayIP);
    const auto fetched = logs("LAN devices fetched");
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[1].metadata->at(QStringLiteral("gateway")), "nil");

    neighbours->interfaces.clear();
    EXPECT_FALSE(worker->fetchLANDevices().localIP);
}

TEST_F(NetworkWorkerTest, PingSweepSendsTargetsOnStandardInputOnly)
{
    neighbours->interfaces = {{QStringLiteral("eth0"), QStringLiteral("192.168.1.23"), QStringLiteral("255.255.255.0")},
                              {QStringLiteral("ppp0"), QStringLiteral("10.64.0.1"), QStringLiteral("255.255.255.255")}};
    worker->pingSweep();
    ASSERT_EQ(shell->calls.size(), 1u);  // the /32 interface is not swept
    EXPECT_EQ(shell->calls[0].command, NetworkWorker::kPingCommand);
    EXPECT_DOUBLE_EQ(shell->calls[0].timeout, 25.0);
    ASSERT_TRUE(shell->calls[0].stdinText);
    const QStringList targets = shell->calls[0].stdinText->split(QLatin1Char('\n'));
    EXPECT_EQ(targets.size(), 254);
    EXPECT_EQ(targets.first(), "192.168.1.1");
    EXPECT_FALSE(shell->calls[0].command.contains(QLatin1String("192.168")));
    const auto started = logs("Starting LAN ping sweep");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].metadata->at(QStringLiteral("targets")), "254");
    EXPECT_EQ(started[0].metadata->at(QStringLiteral("prefix")), "24");
    const QDateTime firstSweep = *worker->lastPingSweep();

    clock.advance(std::chrono::seconds(10));
    worker->pingSweep();
    EXPECT_EQ(shell->calls.size(), 1u);
    EXPECT_EQ(*worker->lastPingSweep(), firstSweep);
    EXPECT_EQ(logs("Skipping ping sweep - too recent").size(), 1u);

    clock.advance(std::chrono::seconds(20));
    fping = QString::fromLatin1(NetworkWorker::kFpingPath);
    worker->pingSweep();
    ASSERT_EQ(shell->calls.size(), 2u);
    EXPECT_EQ(shell->calls[1].command, NetworkWorker::kFpingCommand);
    EXPECT_DOUBLE_EQ(shell->calls[1].timeout, 20.0);
    EXPECT_EQ(logs("LAN ping sweep completed").size(), 2u);

    neighbours->interfaces.clear();
    clock.advance(std::chrono::seconds(60));
    const QDateTime before = *worker->lastPingSweep();
    worker->pingSweep();
    EXPECT_EQ(*worker->lastPingSweep(), before);  // no interface: nothing happens
}

}  // namespace
}  // namespace tc
