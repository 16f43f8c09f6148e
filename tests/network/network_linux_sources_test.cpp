// The Linux sources against a network namespace that the test makes on its own thread (a namespace
// belongs to a thread; the commands the thread starts inherit it). Traffic never leaves that namespace.

#include "core/logger.h"
#include "network/worker/network_shell.h"
#include "network/worker/network_sources.h"
#include "network/worker/network_worker.h"
#include "platform/clock.h"
#include "tests/network/network_fakes.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <QThread>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc {
namespace {

class SocketFd {
public:
    explicit SocketFd(int fd = -1) : fd_(fd) {}
    ~SocketFd() { if (fd_ >= 0) ::close(fd_); }
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

sockaddr_in address(const char* ip, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// Runs body on a thread of its own inside a fresh network namespace; the reason when that is not possible.
QString inFreshNamespace(const std::function<void()>& body)
{
    QString skip;
    std::thread([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            skip = QStringLiteral("cannot make a network namespace here (needs root)");
            return;
        }
        body();
    }).join();
    return skip;
}

TEST(NetworkLinuxSourcesTest, CountersAndConnectionsOfATcpConnectionInsideANamespace)
{
    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    const QString skip = inFreshNamespace([&] {
        const std::optional<QString> setup = runNetworkShell(
            QStringLiteral("ip link set lo up && ip addr add 198.18.0.1/32 dev lo && ip addr add 198.18.0.2/32 dev lo"
                           " && ip -o link show | wc -l && ip route show default | wc -l"),
            std::nullopt, 5.0, logger);
        // Only lo, no default route: anything else means this is not our namespace.
        ASSERT_EQ(setup, QStringLiteral("1\n0\n"));

        SocketFd listener(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in server = address("198.18.0.1", 0);
        ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
        ASSERT_EQ(::listen(listener.get(), 1), 0);
        socklen_t length = sizeof server;
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&server), &length);
        SocketFd client(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in from = address("198.18.0.2", 0);
        ASSERT_EQ(::bind(client.get(), reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
        SocketFd accepted(::accept(listener.get(), nullptr, nullptr));
        ASSERT_GE(accepted.get(), 0);
        char buffer[4000] = {};
        ASSERT_EQ(::send(client.get(), buffer, 3000, 0), 3000);
        ASSERT_EQ(::recv(accepted.get(), buffer, 3000, MSG_WAITALL), 3000);
        ASSERT_EQ(::send(accepted.get(), buffer, 1000, 0), 1000);
        ASSERT_EQ(::recv(client.get(), buffer, 1000, MSG_WAITALL), 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the acknowledgements arrive

        LinuxConnectionSource source;
        const auto counters = source.sampleProcessBytes();
        const qint32 self = qint32(::getpid());
        ASSERT_TRUE(counters.count(self));
        EXPECT_FALSE(counters.at(self).name.isEmpty());
        EXPECT_GE(counters.at(self).bytesIn, 4000);   // both ends are ours
        EXPECT_GE(counters.at(self).bytesOut, 4000);

        const auto connections = source.listConnections();
        ASSERT_TRUE(connections.count(self));
        QStringList remotes;
        for (const ConnectionInfo& c : connections.at(self))
            remotes << QStringLiteral("%1:%2").arg(c.remoteHost).arg(c.remotePort);
        EXPECT_TRUE(remotes.contains(QStringLiteral("198.18.0.1:%1").arg(ntohs(server.sin_port)))) << remotes.join(' ').toStdString();
        EXPECT_EQ(remotes.size(), 2);  // the listener has no remote end

        // The interface list of this namespace: lo only, which never qualifies.
        LinuxNeighbourSource neighbours(std::make_shared<SystemNetworkShell>(logger));
        EXPECT_TRUE(neighbours.localInterfaces().empty());
    });
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

// Two peer namespaces behind a bridge on 198.18.0.0/24, no default route: the sweep puts the peers into the
// neighbour table and the LAN pass lists them with their own hardware addresses.
TEST(NetworkLinuxSourcesTest, SweepAndLanPassFindThePeersInsideANamespace)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/ip")) || !QFileInfo::exists(QStringLiteral("/usr/bin/nsenter")))
        GTEST_SKIP() << "ip and nsenter are needed";
    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    auto shell = std::make_shared<SystemNetworkShell>(logger);
    QStringList peers;
    const QString skip = inFreshNamespace([&] {
        auto sh = [&](const QString& line) { return runNetworkShell(line, std::nullopt, 10.0, logger).value_or(QString()); };
        ASSERT_EQ(sh(QStringLiteral("ip -o link show | wc -l; ip route show default | wc -l")), QStringLiteral("1\n0\n"));
        sh(QStringLiteral("ip link set lo up; ip link add tcbr0 type bridge; ip addr add 198.18.0.1/24 dev tcbr0;"
                          " ip link set tcbr0 up"));
        QStringList macs;
        for (int i = 1; i <= 2; ++i) {
            // A peer namespace held by a sleeping process of our own, removed at the end.
            const QString pid = sh(QStringLiteral("unshare -n sleep 120 >/dev/null 2>&1 & echo $!")).trimmed();
            ASSERT_FALSE(pid.isEmpty());
            peers << pid;
            QThread::msleep(200);
            sh(QStringLiteral("ip link add tcv%1 type veth peer name eth0 netns %2 && ip link set tcv%1 master tcbr0"
                              " && ip link set tcv%1 up").arg(i).arg(pid));
            sh(QStringLiteral("nsenter -t %1 -n sh -c 'ip link set lo up; ip addr add 198.18.0.%2/24 dev eth0;"
                              " ip link set eth0 up'").arg(pid).arg(10 + i));
            // (/sys shows the namespace it was mounted in, so ask ip.)
            macs << sh(QStringLiteral("nsenter -t %1 -n ip -br link show eth0 | awk '{print $3}'").arg(pid)).trimmed();
        }
        // Only lo, the bridge and our veths, and still no default route.
        ASSERT_EQ(sh(QStringLiteral("ip -o link show | grep -v -e ' lo:' -e ' tcbr0:' -e ' tcv[12]@' | wc -l;"
                                    " ip route show default | wc -l")),
                  QStringLiteral("0\n0\n"));
        QThread::sleep(2);  // the bridge ports leave their learning state

        NetworkWorkerServices s;
        s.logger = &logger;
        s.clock = &clock;
        s.shell = shell;
        s.connections = std::make_shared<FakeConnections>();
        s.neighbours = std::make_shared<LinuxNeighbourSource>(shell);
        auto enrichment = std::make_shared<FakeEnrichment>();
        s.enrichment = enrichment;
        s.fileExists = [](const QString& path) { return QFileInfo::exists(path); };
        NetworkWorker worker(s);
        worker.pingSweep();
        const LANDiscoveryData data = worker.fetchLANDevices();
        EXPECT_EQ(data.localIP, QStringLiteral("198.18.0.1"));
        EXPECT_FALSE(data.gatewayIP);
        QStringList found;
        for (const LANDevice& d : data.devices) {
            if (d.ipAddress.startsWith(QLatin1String("198.18.0.")))
                found << d.ipAddress + QLatin1Char('=') + d.macAddress;
        }
        EXPECT_EQ(found, (QStringList{QStringLiteral("198.18.0.11=") + macs[0], QStringLiteral("198.18.0.12=") + macs[1]}));
        ASSERT_EQ(enrichment->probed.size(), 1u);
    });
    if (!peers.isEmpty())
        runNetworkShell(QStringLiteral("kill %1").arg(peers.join(QLatin1Char(' '))), std::nullopt, 5.0, logger);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST(NetworkLinuxSourcesTest, RemoteTexts)
{
    EXPECT_EQ(unmapIPv4(QStringLiteral("::ffff:203.0.113.5")), "203.0.113.5");
    EXPECT_EQ(unmapIPv4(QStringLiteral("2001:db8::1")), "2001:db8::1");
    for (const char* skipped : {"127.0.0.1", "::1", "fe80::1", "FE80::2", "0.0.0.0", "::", ""})
        EXPECT_TRUE(isSkippedRemote(QString::fromLatin1(skipped))) << skipped;
    EXPECT_FALSE(isSkippedRemote(QStringLiteral("203.0.113.5")));
}

}  // namespace
}  // namespace tc
