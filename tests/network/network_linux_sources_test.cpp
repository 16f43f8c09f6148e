// The Linux sources against a network namespace that the test makes on its own thread (a namespace
// belongs to a thread; the commands the thread starts inherit it). Traffic never leaves that namespace.

#include "core/logger.h"
#include "network/worker/network_shell.h"
#include "network/worker/network_sources.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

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
