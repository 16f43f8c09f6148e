// The Linux sources against a network namespace that the test makes on its own thread (a namespace
// belongs to a thread; the commands the thread starts inherit it). Traffic never leaves that namespace.

#include "core/logger.h"
#include "network/worker/network_shell.h"
#include "network/worker/network_sources.h"
#include "network/worker/network_worker.h"
#include "platform/clock.h"
#include "tests/network/network_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/telemetry/fixture_tree.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <QThread>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <csignal>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tc {
namespace {

class SocketFd {
public:
    explicit SocketFd(int fd = -1) : fd_(fd) {}
    ~SocketFd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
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

// Sends `out` bytes and receives `in` bytes over a connected pair (client, server).
void exchange(int client, int server, std::size_t out, std::size_t in)
{
    std::vector<char> buffer(std::max(out, in));
    ASSERT_EQ(::send(client, buffer.data(), out, 0), ssize_t(out));
    ASSERT_EQ(::recv(server, buffer.data(), out, MSG_WAITALL), ssize_t(out));
    ASSERT_EQ(::send(server, buffer.data(), in, 0), ssize_t(in));
    ASSERT_EQ(::recv(client, buffer.data(), in, MSG_WAITALL), ssize_t(in));
}

// A connected TCP pair inside the calling thread's namespace: the server bound to `serverIp`, the client to
// `clientIp`; {listener, client, accepted}.
std::array<int, 3> connectedPair(const char* serverIp, const char* clientIp)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in server = address(serverIp, 0);
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof server;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&server), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from = address(clientIp, 0);
    EXPECT_EQ(::bind(client, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
    return {listener, client, ::accept(listener, nullptr, nullptr)};
}

// A shell line run in the calling thread's namespace, answering its output ("" when it failed).
std::function<QString(const QString&)> namespaceShell(TesmirLogger& logger)
{
    return [&logger](const QString& line) {
        return runNetworkShell(line, std::nullopt, 10.0, logger).value_or(QString());
    };
}

// Whether the calling thread's namespace is a fresh one: only lo, no default route. Anything else means this is not
// our namespace, and a test must not touch it.
bool isFreshNamespace(const std::function<QString(const QString&)>& sh)
{
    return sh(QStringLiteral("ip -o link show | wc -l; ip route show default | wc -l")) == QStringLiteral("1\n0\n");
}

// A peer namespace held by a sleeping process of our own (the caller kills it: its pid is returned), at
// 198.18.1.2, joined by a veth pair to the calling thread's fresh namespace (198.18.1.1 and 198.18.1.3).
QString makePeer(const std::function<QString(const QString&)>& sh)
{
    const QString peer = sh(QStringLiteral("unshare -n sleep 120 >/dev/null 2>&1 & echo $!")).trimmed();
    if (peer.isEmpty()) return {};
    QThread::msleep(200);
    sh(QStringLiteral(
           "ip link set lo up; ip link add tcva type veth peer name eth0 netns %1 &&"
           " ip addr add 198.18.1.1/24 dev tcva && ip addr add 198.18.1.3/24 dev tcva && ip link set tcva up")
           .arg(peer));
    sh(QStringLiteral(
           "nsenter -t %1 -n sh -c 'ip link set lo up; ip addr add 198.18.1.2/24 dev eth0; ip link set eth0 up'")
           .arg(peer));
    return peer;
}

// A thread that joins the peer's namespace, listens on 198.18.1.2, tells its port (0 when it could not join the
// namespace) and hands the one connection it accepts to `talk`. Its descriptors are closed on exec, so a child a
// test starts holds none of them.
std::thread peerServer(const QString& peer, std::promise<quint16>& port, std::function<void(int accepted)> talk)
{
    return std::thread([peer, &port, talk = std::move(talk)] {
        const int ns = ::open(QStringLiteral("/proc/%1/ns/net").arg(peer).toLatin1().constData(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
            port.set_value(0);
            return;
        }
        ::close(ns);
        SocketFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in at = address("198.18.1.2", 0);
        ::bind(listener.get(), reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(listener.get(), 1);
        socklen_t length = sizeof at;
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&at), &length);
        port.set_value(ntohs(at.sin_port));
        SocketFd accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        talk(accepted.get());
    });
}

// A TCP exchange with a peer namespace over a veth pair is counted; exchanges that stay on the machine (over
// 127.0.0.1, and between two of the machine's own addresses) are not, neither in the counters nor in the
// connection list.
TEST(NetworkLinuxSourcesTest, OnlyTrafficThatLeavesTheMachineIsCounted)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/ip")) || !QFileInfo::exists(QStringLiteral("/usr/bin/nsenter")))
        GTEST_SKIP() << "ip and nsenter are needed";
    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    QString peer;
    const QString skip = inFreshNamespace([&] {
        const auto sh = namespaceShell(logger);
        ASSERT_TRUE(isFreshNamespace(sh));
        peer = makePeer(sh);
        ASSERT_FALSE(peer.isEmpty());

        // The peer's server runs on a thread that joins the peer namespace.
        std::promise<quint16> port;
        std::promise<void> done;
        std::thread server = peerServer(peer, port, [&](int accepted) {
            std::vector<char> buffer(3000);
            ::recv(accepted, buffer.data(), 3000, MSG_WAITALL);
            ::send(accepted, buffer.data(), 1000, 0);
            done.get_future().wait();  // the connection stays open until the counters are read
        });
        const quint16 serverPort = port.get_future().get();
        ASSERT_NE(serverPort, 0);
        SocketFd remote(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in to = address("198.18.1.2", serverPort);
        ASSERT_EQ(::connect(remote.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        std::vector<char> buffer(3000);
        ASSERT_EQ(::send(remote.get(), buffer.data(), 3000, 0), 3000);
        ASSERT_EQ(::recv(remote.get(), buffer.data(), 1000, MSG_WAITALL), 1000);

        // Traffic that stays here: over loopback, and between two of our own addresses (routed over lo too).
        std::deque<SocketFd> local;
        for (const auto& [serverIp, clientIp] :
             {std::pair{"127.0.0.1", "127.0.0.1"}, std::pair{"198.18.1.1", "198.18.1.3"}}) {
            const auto fds = connectedPair(serverIp, clientIp);
            for (int fd : fds) local.emplace_back(fd);
            exchange(fds[1], fds[2], 50000, 50000);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the acknowledgements arrive

        LinuxConnectionSource source;
        const auto counters = source.sampleProcessBytes();
        const auto connections = source.listConnections();
        done.set_value();
        server.join();

        const qint32 self = qint32(::getpid());
        ASSERT_TRUE(counters.count(self));
        EXPECT_FALSE(counters.at(self).name.isEmpty());
        // The peer's end lives in the other namespace: only our client's socket counts.
        EXPECT_GE(counters.at(self).bytesOut, 3000);
        EXPECT_LT(counters.at(self).bytesOut, 50000);
        EXPECT_GE(counters.at(self).bytesIn, 1000);
        EXPECT_LT(counters.at(self).bytesIn, 50000);

        ASSERT_TRUE(connections.count(self));
        QStringList remotes;
        for (const ConnectionInfo& c : connections.at(self))
            remotes << QStringLiteral("%1:%2").arg(c.remoteHost).arg(c.remotePort);
        EXPECT_EQ(remotes, QStringList{QStringLiteral("198.18.1.2:%1").arg(serverPort)});

        // The interface list of this namespace: our veth end with its two addresses; lo never qualifies.
        LinuxNeighbourSource neighbours(std::make_shared<SystemNetworkShell>(logger));
        QStringList interfaces;
        for (const LocalInterface& i : neighbours.localInterfaces()) interfaces << i.name + QLatin1Char('=') + i.ipv4;
        interfaces.sort();
        EXPECT_EQ(interfaces, (QStringList{QStringLiteral("tcva=198.18.1.1"), QStringLiteral("tcva=198.18.1.3")}));
    });
    if (!peer.isEmpty()) runNetworkShell(QStringLiteral("kill %1").arg(peer), std::nullopt, 5.0, logger);
    if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
}

// One socket shared by two processes: its maker uploads to a peer namespace while a child it started holds the
// socket too (inherited, the child running another program). The upload counts once, for the maker; both are told
// the socket is shared.
TEST(NetworkLinuxSourcesTest, ASocketSharedByTwoProcessesCountsItsUploadOnceForItsMaker)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/ip")) || !QFileInfo::exists(QStringLiteral("/usr/bin/nsenter")))
        GTEST_SKIP() << "ip and nsenter are needed";
    constexpr std::size_t kUpload = 4'000'000;
    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    QString peer;
    pid_t child = -1;
    const QString skip = inFreshNamespace([&] {
        const auto sh = namespaceShell(logger);
        ASSERT_TRUE(isFreshNamespace(sh));
        peer = makePeer(sh);
        ASSERT_FALSE(peer.isEmpty());

        // The peer's server takes the whole upload, then keeps the connection until the counters are read.
        std::promise<quint16> port;
        std::promise<void> received, done;
        std::thread server = peerServer(peer, port, [&](int accepted) {
            std::vector<char> buffer(kUpload);
            ::recv(accepted, buffer.data(), kUpload, MSG_WAITALL);
            received.set_value();
            done.get_future().wait();
        });
        const quint16 serverPort = port.get_future().get();
        ASSERT_NE(serverPort, 0);

        // The maker's socket, inherited by a child that runs sleep.
        SocketFd shared(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in to = address("198.18.1.2", serverPort);
        ASSERT_EQ(::connect(shared.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        child = ::fork();
        if (child == 0) {
            ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        // Until the child runs sleep (its own executable, holding the socket).
        const QString childExe = QStringLiteral("/proc/%1/exe").arg(child);
        for (int i = 0; i < 500 && !QFileInfo(childExe).symLinkTarget().endsWith(QLatin1String("/sleep")); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(QFileInfo(childExe).symLinkTarget().endsWith(QLatin1String("/sleep")));

        std::vector<char> upload(kUpload);
        ASSERT_EQ(::send(shared.get(), upload.data(), kUpload, 0), ssize_t(kUpload));
        received.get_future().wait();
        // Every byte acknowledged: the sender's queue is empty.
        for (int i = 0; i < 500; ++i) {
            int queued = 0;
            if (::ioctl(shared.get(), TIOCOUTQ, &queued) == 0 && queued == 0) break;
            QThread::msleep(10);
        }

        LinuxConnectionSource source;
        const auto counters = source.sampleProcessBytes();
        done.set_value();
        server.join();

        const qint32 self = qint32(::getpid());
        ASSERT_TRUE(counters.count(self));
        ASSERT_TRUE(counters.count(child)) << "the child holding the socket is listed";
        EXPECT_GE(counters.at(self).bytesOut, qint64(kUpload));
        EXPECT_LT(counters.at(self).bytesOut, qint64(2 * kUpload));
        EXPECT_EQ(counters.at(child).bytesOut, 0) << "counted for its maker only";
        EXPECT_EQ(counters.at(child).name, QStringLiteral("sleep"));
        EXPECT_EQ(counters.at(self).sharedSockets, 1);
        EXPECT_EQ(counters.at(child).sharedSockets, 1);
        qint64 total = 0;
        for (const auto& [pid, bytes] : counters) total += bytes.bytesOut;
        EXPECT_LT(total, qint64(2 * kUpload)) << "the upload counted once";
    });
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    if (!peer.isEmpty()) runNetworkShell(QStringLiteral("kill %1").arg(peer), std::nullopt, 5.0, logger);
    if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
}

// Which sockets count, on a stand-in /proc: remote ends on loopback (IPv4, IPv6, IPv4-mapped) and at the
// machine's own addresses count for nothing; a process with nothing else is no talker at all.
TEST(NetworkLinuxSourcesTest, SocketsWhoseTrafficStaysOnTheMachineCountForNothing)
{
    test::FixtureTree proc;
    auto process = [&](int pid, const char* name, std::initializer_list<int> inodes) {
        proc.symlink(QStringLiteral("%1/exe").arg(pid), QStringLiteral("/usr/bin/") + QLatin1String(name));
        int fd = 3;
        for (int inode : inodes)
            proc.symlink(QStringLiteral("%1/fd/%2").arg(pid).arg(fd++), QStringLiteral("socket:[%1]").arg(inode));
    };
    process(100, "browser", {11, 12, 13, 14, 15, 16});
    process(200, "database", {21, 22});
    auto socket = [](quint64 inode, const char* remote, quint64 in) {
        KernelSocket s;
        s.inode = inode;
        s.connected = true;
        s.remoteHost = QString::fromLatin1(remote);
        s.remotePort = 443;
        s.bytesReceived = in;
        s.bytesAcked = in / 2;
        return s;
    };
    const std::vector<KernelSocket> sockets = {
        socket(11, "127.0.0.1", 1),        socket(12, "::1", 2),          socket(13, "::ffff:127.0.0.9", 4),
        socket(14, "192.0.2.7", 8),     // one of the machine's own addresses
        socket(15, "2001:db8::7", 16),  // likewise
        socket(16, "93.184.216.34", 1000), socket(21, "127.0.0.1", 5000), socket(22, "192.0.2.7", 7000)};
    LinuxConnectionSource source(
        proc.path(), [&] { return sockets; },
        [] {
            return QSet<QString>{QStringLiteral("127.0.0.1"), QStringLiteral("192.0.2.7"),
                                 QStringLiteral("2001:db8::7")};
        });
    const auto counters = source.sampleProcessBytes();
    ASSERT_EQ(counters.size(), 1u);
    ASSERT_TRUE(counters.count(100));
    EXPECT_EQ(counters.at(100).name, QStringLiteral("browser"));
    EXPECT_EQ(counters.at(100).bytesIn, 1000);
    EXPECT_EQ(counters.at(100).bytesOut, 500);
    const auto connections = source.listConnections();
    ASSERT_EQ(connections.size(), 1u);
    ASSERT_EQ(connections.at(100).size(), 1u);
    EXPECT_EQ(connections.at(100)[0].remoteHost, QStringLiteral("93.184.216.34"));
}

// Each socket's bytes count once, for the process that made it (of those holding it, the one that has run
// longest), and every holder is told the socket is shared; a socket under two descriptors of one process is one.
// A process is named by its executable, never by the name it gives itself (comm).
TEST(NetworkLinuxSourcesTest, ASharedSocketCountsOnceForItsMakerAndProcessesGoByTheirExecutable)
{
    test::FixtureTree proc;
    auto process = [&](int pid, const char* exe, const char* comm, quint64 start, std::initializer_list<int> inodes) {
        if (exe) proc.symlink(QStringLiteral("%1/exe").arg(pid), QString::fromLatin1(exe));
        proc.write(QStringLiteral("%1/comm").arg(pid), QByteArray(comm) + "\n");
        QByteArray stat = QByteArray::number(pid) + " (" + comm + ") S";
        for (int i = 0; i < 18; ++i) stat += " 0";
        proc.write(QStringLiteral("%1/stat").arg(pid), stat + " " + QByteArray::number(start) + " 0 0\n");
        int fd = 3;
        for (int inode : inodes)
            proc.symlink(QStringLiteral("%1/fd/%2").arg(pid).arg(fd++), QStringLiteral("socket:[%1]").arg(inode));
    };
    // The uploader made socket 1 and handed it to a child started later; the child calls itself "firefox".
    process(300, "/usr/bin/uploader", "uploader", 1000, {1, 1, 2});
    process(200, "/opt/tools/helper (deleted)", "firefox", 5000, {1});
    process(400, nullptr, "hidden", 10, {3});  // an executable the kernel will not show
    auto socket = [](quint64 inode, quint64 in) {
        KernelSocket s;
        s.inode = inode;
        s.connected = true;
        s.remoteHost = QStringLiteral("93.184.216.34");
        s.remotePort = 443;
        s.bytesReceived = in;
        s.bytesAcked = in * 10;
        return s;
    };
    const std::vector<KernelSocket> sockets = {socket(1, 1300000), socket(2, 7), socket(3, 1)};
    LinuxConnectionSource source(
        proc.path(), [&] { return sockets; }, [] { return QSet<QString>{}; });
    const auto counters = source.sampleProcessBytes();
    struct Row {
        qint32 pid;
        const char* name;
        qint64 in;
        int shared;
    } rows[] = {{300, "uploader", 1300007, 1}, {200, "helper", 0, 1}, {400, "pid 400", 1, 0}};
    ASSERT_EQ(counters.size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pid);
        ASSERT_TRUE(counters.count(r.pid));
        EXPECT_EQ(counters.at(r.pid).name, QString::fromLatin1(r.name));
        EXPECT_EQ(counters.at(r.pid).bytesIn, r.in);
        EXPECT_EQ(counters.at(r.pid).bytesOut, r.in * 10);
        EXPECT_EQ(counters.at(r.pid).sharedSockets, r.shared);
    }
}

// The worker of the sweep tests: the real neighbour tables and sweep tool of the calling thread's namespace, no
// connections, enrichment by a fake.
NetworkWorkerServices sweepServices(TesmirLogger& logger, Clock& clock, std::shared_ptr<NetworkShell> shell)
{
    NetworkWorkerServices s;
    s.logger = &logger;
    s.clock = &clock;
    s.shell = shell;
    s.connections = std::make_shared<FakeConnections>();
    s.neighbours = std::make_shared<LinuxNeighbourSource>(shell);
    s.enrichment = std::make_shared<FakeEnrichment>();
    s.fileExists = [](const QString& path) { return QFileInfo::exists(path); };
    return s;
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
        const auto sh = namespaceShell(logger);
        ASSERT_TRUE(isFreshNamespace(sh));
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
                              " && ip link set tcv%1 up")
                   .arg(i)
                   .arg(pid));
            sh(QStringLiteral("nsenter -t %1 -n sh -c 'ip link set lo up; ip addr add 198.18.0.%2/24 dev eth0;"
                              " ip link set eth0 up'")
                   .arg(pid)
                   .arg(10 + i));
            // (/sys shows the namespace it was mounted in, so ask ip.)
            macs << sh(QStringLiteral("nsenter -t %1 -n ip -br link show eth0 | awk '{print $3}'").arg(pid)).trimmed();
        }
        // Only lo, the bridge and our veths, and still no default route.
        ASSERT_EQ(sh(QStringLiteral("ip -o link show | grep -v -e ' lo:' -e ' tcbr0:' -e ' tcv[12]@' | wc -l;"
                                    " ip route show default | wc -l")),
                  QStringLiteral("0\n0\n"));
        QThread::sleep(2);  // the bridge ports leave their learning state

        NetworkWorkerServices s = sweepServices(logger, clock, shell);
        auto enrichment = std::make_shared<FakeEnrichment>();
        s.enrichment = enrichment;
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
        EXPECT_EQ(found,
                  (QStringList{QStringLiteral("198.18.0.11=") + macs[0], QStringLiteral("198.18.0.12=") + macs[1]}));
        ASSERT_EQ(enrichment->probed.size(), 1u);
    });
    if (!peers.isEmpty())
        runNetworkShell(QStringLiteral("kill %1").arg(peers.join(QLatin1Char(' '))), std::nullopt, 5.0, logger);
    if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
}

// The pids of the children that thread `tid` of process `pid` started.
QStringList childrenOf(qint64 pid, qint64 tid)
{
    QFile file(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(tid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString commandNameOf(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

// Whether the pinging program runs below thread `tid` of this process (started by the shell, or in its place).
bool pingerRunsBelow(qint64 tid)
{
    for (const QString& child : childrenOf(::getpid(), tid)) {
        QStringList below{child};
        below += childrenOf(child.toLongLong(), child.toLongLong());
        for (const QString& pid : below) {
            const QString name = commandNameOf(pid);
            if (name == QLatin1String("fping") || name == QLatin1String("xargs") || name == QLatin1String("ping"))
                return true;
        }
    }
    return false;
}

// A /22 without a single peer keeps the sweep's program busy for its whole allowance (20 s); cancelled once it
// runs, the sweep returns at once, leaves nothing running and does not count as the last sweep.
TEST(NetworkLinuxSourcesTest, ACancelledSweepStopsItsPingsAtOnce)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/ip"))) GTEST_SKIP() << "ip is needed";
    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    auto shell = std::make_shared<SystemNetworkShell>(logger);
    const QString skip = inFreshNamespace([&] {
        const auto sh = namespaceShell(logger);
        ASSERT_TRUE(isFreshNamespace(sh));
        // A veth pair whose other end holds no address: every ping goes unanswered.
        sh(QStringLiteral("ip link set lo up; ip link add tcv0 type veth peer name tcv1;"
                          " ip addr add 198.18.4.1/22 dev tcv0; ip link set tcv1 up; ip link set tcv0 up"));

        const NetworkWorkerServices s = sweepServices(logger, clock, shell);
        NetworkWorker worker(s);
        // The link is running once both ends are up.
        const auto linkDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (s.neighbours->localInterfaces().empty() && std::chrono::steady_clock::now() < linkDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(s.neighbours->localInterfaces().size(), 1u);

        const qint64 sweeper = ::gettid();
        std::atomic<bool> cancel{false};
        std::atomic<qint64> cancelledAt{0};
        QElapsedTimer timer;
        timer.start();
        std::thread canceller([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (std::chrono::steady_clock::now() < deadline) {
                if (pingerRunsBelow(sweeper)) {
                    cancelledAt = timer.elapsed();
                    cancel = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const bool finished = worker.pingSweep([&] { return cancel.load(); });
        const qint64 returnedAt = timer.elapsed();
        canceller.join();
        ASSERT_TRUE(cancel.load()) << "the sweep's program never started";
        EXPECT_FALSE(finished);
        EXPECT_LT(returnedAt - cancelledAt.load(), 3000);
        EXPECT_TRUE(childrenOf(::getpid(), sweeper).isEmpty());
        EXPECT_FALSE(worker.lastPingSweep());
        for (const LogEntry& e : logger.recentLogs(100))
            EXPECT_NE(e.message, QStringLiteral("Shell command timed out"));
    });
    if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
}

TEST(NetworkLinuxSourcesTest, RemoteTexts)
{
    EXPECT_EQ(unmapIPv4(QStringLiteral("::ffff:203.0.113.5")), "203.0.113.5");
    EXPECT_EQ(unmapIPv4(QStringLiteral("2001:db8::1")), "2001:db8::1");
    for (const char* skipped : {"127.0.0.1", "::1", "fe80::1", "FE80::2", "0.0.0.0", "::", ""})
        EXPECT_TRUE(isSkippedRemote(QString::fromLatin1(skipped))) << skipped;
    EXPECT_FALSE(isSkippedRemote(QStringLiteral("203.0.113.5")));
    for (const char* loopback : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1", "0:0:0:0:0:0:0:1"})
        EXPECT_TRUE(isLoopbackAddress(QString::fromLatin1(loopback))) << loopback;
    for (const char* other : {"128.0.0.1", "::2", "::1:0", "::127.0.0.1", "fe80::1", "", "localhost"})
        EXPECT_FALSE(isLoopbackAddress(QString::fromLatin1(other))) << other;
}

}  // namespace
}  // namespace tc
