#include "lan/port_scanner.h"
#include "lan_test_util.h"
#include "netns.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <QThread>

#include <map>
#include <set>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tc;

namespace {

// Delivers a scripted list of events per port at once, or holds every attempt until the test answers it.
class ScriptedConnector : public TcpProbeConnector {
public:
    struct Pending {
        QString host;
        quint16 port;
        std::function<void(TcpProbeEvent)> onEvent;
    };

    std::map<quint16, std::vector<TcpProbeEvent>> script;  // ports not listed: waiting (refused)
    bool hold = false;

    std::function<void()> start(const QString& host, quint16 port, double timeout,
                                std::function<void(TcpProbeEvent)> onEvent) override
    {
        {
            std::lock_guard guard(mutex);
            ++starts;
            hosts.push_back(host);
            lastTimeout = timeout;
            if (hold) {
                pending.push_back({host, port, onEvent});
                int perHost = 0;
                std::set<QString> busyHosts;
                for (const Pending& p : pending) {
                    busyHosts.insert(p.host);
                    perHost += p.host == host;
                }
                maxInFlight = std::max(maxInFlight, int(pending.size()));
                maxPerHost = std::max(maxPerHost, perHost);
                maxHosts = std::max(maxHosts, int(busyHosts.size()));
            }
        }
        if (!hold) {
            const auto it = script.find(port);
            const std::vector<TcpProbeEvent> events =
                it == script.end() ? std::vector<TcpProbeEvent>{TcpProbeEvent::waiting} : it->second;
            for (TcpProbeEvent e : events) onEvent(e);
        }
        return [this] {
            std::lock_guard guard(mutex);
            ++cancels;
        };
    }

    // Answers every held attempt with `event`; returns how many.
    int answerAll(TcpProbeEvent event)
    {
        std::vector<Pending> taken;
        {
            std::lock_guard guard(mutex);
            taken.swap(pending);
        }
        for (Pending& p : taken) p.onEvent(event);
        return int(taken.size());
    }

    int pendingCount()
    {
        std::lock_guard guard(mutex);
        return int(pending.size());
    }

    std::mutex mutex;
    std::vector<Pending> pending;
    std::vector<QString> hosts;
    int starts = 0, cancels = 0, maxInFlight = 0, maxPerHost = 0, maxHosts = 0;
    double lastTimeout = 0;
};

class PortScan : public ::testing::Test {
protected:
    bool cached(const QString& host) { return scanner.openPorts(host).has_value(); }
    std::shared_ptr<ScriptedConnector> connector = std::make_shared<ScriptedConnector>();
    PortScanner scanner{connector};
};

TEST_F(PortScan, FirstOutcomeOfEachAttemptCounts)
{
    using E = TcpProbeEvent;
    connector->script = {
        {22, {E::ready}},
        {80, {E::setup, E::preparing, E::ready}},
        {443, {E::waiting}},
        {139, {E::failed}},
        {445, {E::cancelled}},
        {515, {E::timedOut, E::ready}},  // ready after the time-out: closed
        {631, {E::ready, E::failed}},
        {9100, {E::preparing, E::timedOut}},
    };
    scanner.probeHost({QStringLiteral("192.168.1.20")}, 0.6);
    ASSERT_TRUE(test::waitFor([&] { return cached(QStringLiteral("192.168.1.20")); }));
    EXPECT_EQ(*scanner.openPorts(QStringLiteral("192.168.1.20")), (std::set<quint16>{22, 80, 631}));
    EXPECT_EQ(connector->starts, 17);
    EXPECT_EQ(connector->cancels, 17);  // every attempt is abandoned on its first outcome
    EXPECT_DOUBLE_EQ(connector->lastTimeout, 0.6);
    EXPECT_FALSE(scanner.isProbing(QStringLiteral("192.168.1.20")));
    EXPECT_EQ(scanner.guessType(QStringLiteral("192.168.1.20")), LANDeviceType::printer);
}

TEST_F(PortScan, EachHostIsProbedOncePerRun)
{
    connector->hold = true;
    scanner.probeHost({QString(), QString()}, 0.6);
    scanner.probeHost({}, 0.6);
    const QString host = QStringLiteral("10.0.0.5");
    scanner.probeHost({host, host, QString()}, 0.6);
    ASSERT_TRUE(test::waitFor([&] { return connector->pendingCount() == PortScanner::kAttemptsPerHost; }));
    EXPECT_TRUE(scanner.isProbing(host));
    EXPECT_EQ(scanner.guessType(host), std::nullopt);
    scanner.probeHost({host}, 0.6);  // still running
    while (!cached(host))
        if (connector->answerAll(TcpProbeEvent::waiting) == 0) QThread::msleep(1);
    EXPECT_EQ(connector->starts, 17);
    scanner.probeHost({host}, 0.6);  // cached
    EXPECT_EQ(connector->starts, 17);
    EXPECT_EQ(*scanner.openPorts(host), std::set<quint16>());
    EXPECT_EQ(scanner.guessType(host), std::nullopt);
}

TEST_F(PortScan, AtMostEightHostsAndSixAttemptsEachPerCall)
{
    connector->hold = true;
    QStringList hosts;
    for (int i = 1; i <= 12; ++i) hosts.append(QStringLiteral("10.0.1.%1").arg(i));
    scanner.probeHost(hosts, 0.6);
    ASSERT_TRUE(test::waitFor([&] { return connector->pendingCount() == 48; }));
    auto allCached = [&] {
        for (const QString& h : hosts)
            if (!cached(h)) return false;
        return true;
    };
    while (!allCached())
        if (connector->answerAll(TcpProbeEvent::timedOut) == 0) QThread::msleep(1);
    EXPECT_EQ(connector->starts, 12 * 17);
    EXPECT_EQ(connector->maxInFlight, 48);
    EXPECT_EQ(connector->maxPerHost, PortScanner::kAttemptsPerHost);
    EXPECT_EQ(connector->maxHosts, PortScanner::kHostsPerCall);
}

TEST_F(PortScan, NamesAreNeverLookedUpOrConnectedTo)
{
    scanner.probeHost({QStringLiteral("printer.local"), QStringLiteral("fe80::1%lo"), QStringLiteral("::1")}, 0.6);
    ASSERT_TRUE(test::waitFor([&] {
        return cached(QStringLiteral("printer.local")) && cached(QStringLiteral("fe80::1%lo")) &&
               cached(QStringLiteral("::1"));
    }));
    EXPECT_EQ(*scanner.openPorts(QStringLiteral("printer.local")), std::set<quint16>());
    for (const QString& host : connector->hosts) EXPECT_NE(host, QStringLiteral("printer.local"));
    EXPECT_EQ(connector->starts, 2 * 17);
}

TEST(PortScanGuess, RulesInOrder)
{
    struct Case {
        std::set<quint16> open;
        std::optional<LANDeviceType> type;
    };
    const Case cases[] = {
        {{9100, 62078}, LANDeviceType::printer},
        {{62078}, LANDeviceType::mobile},
        {{80, 443}, std::nullopt},
        {{554, 8080}, std::nullopt},
        {{}, std::nullopt},
        {{8009, 22}, LANDeviceType::tv},
        {{8008}, LANDeviceType::tv},
        {{8883}, LANDeviceType::smartHome},
        {{1883, 445}, LANDeviceType::smartHome},
        {{22}, LANDeviceType::pc},
        {{5001}, LANDeviceType::pc},
    };
    for (const Case& c : cases) EXPECT_EQ(PortScanner::guessTypeFromPorts(c.open), c.type);
    // 8008 and 8883 take part in the guess but are never probed; 80, 443, 554 and 8080 the other way round.
    const std::set<quint16> probed(PortScanner::kProbePorts.begin(), PortScanner::kProbePorts.end());
    EXPECT_EQ(probed.size(), 17u);
    for (quint16 p : {8008, 8883}) EXPECT_EQ(probed.count(p), 0u);
    for (quint16 p : {80, 443, 554, 8080}) EXPECT_EQ(probed.count(p), 1u);
}

// --- The real connector, only inside a network namespace of the test's own with just loopback ---

int listenOnLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(PortScanIsolated, RealConnectorOnLoopback)
{
    TC_RUN_ISOLATED();
    const int printer = listenOnLoopback(9100);
    const int ssh = listenOnLoopback(22);
    ASSERT_GE(printer, 0);
    ASSERT_GE(ssh, 0);

    auto connector = sharedEpollTcpProbeConnector();
    std::mutex m;
    std::map<quint16, std::vector<TcpProbeEvent>> seen;
    for (quint16 port : {quint16(9100), quint16(9101)}) {
        connector->start(QStringLiteral("127.0.0.1"), port, 5.0, [&, port](TcpProbeEvent e) {
            std::lock_guard guard(m);
            seen[port].push_back(e);
        });
    }
    // Nothing routes beyond loopback here: an outside address fails at once.
    connector->start(QStringLiteral("192.0.2.1"), 80, 5.0, [&](TcpProbeEvent e) {
        std::lock_guard guard(m);
        seen[80].push_back(e);
    });
    ASSERT_TRUE(test::waitFor([&] {
        std::lock_guard guard(m);
        return seen.size() == 3;
    }));
    EXPECT_EQ(seen[9100], std::vector<TcpProbeEvent>{TcpProbeEvent::ready});
    EXPECT_EQ(seen[9101], std::vector<TcpProbeEvent>{TcpProbeEvent::waiting});
    EXPECT_EQ(seen[80], std::vector<TcpProbeEvent>{TcpProbeEvent::failed});

    PortScanner scanner(connector);
    scanner.probeHost({QStringLiteral("127.0.0.1")}, 1.0);
    ASSERT_TRUE(test::waitFor([&] { return scanner.openPorts(QStringLiteral("127.0.0.1")).has_value(); }));
    EXPECT_EQ(*scanner.openPorts(QStringLiteral("127.0.0.1")), (std::set<quint16>{22, 9100}));
    EXPECT_EQ(scanner.guessType(QStringLiteral("127.0.0.1")), LANDeviceType::printer);
    ::close(printer);
    ::close(ssh);
}

}  // namespace
