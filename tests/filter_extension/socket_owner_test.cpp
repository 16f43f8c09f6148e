#include "filter-extension/daemon/process_sockets.h"
#include "filter-extension/daemon/socket_owner.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <climits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc::filter {
namespace {

// An open socket of this process and the flow its first packet would carry.
struct OwnedFlow {
    int fd = -1;
    FlowKey key;
};

sockaddr_storage addressOf(int family, const char* text, std::uint16_t port)
{
    sockaddr_storage s{};
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        inet_pton(AF_INET, text, &a->sin_addr);
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, text, &a->sin6_addr);
    }
    return s;
}

socklen_t lengthOf(int family) { return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6); }

std::uint16_t localPort(int fd)
{
    sockaddr_storage s{};
    socklen_t len = sizeof s;
    getsockname(fd, reinterpret_cast<sockaddr*>(&s), &len);
    return ntohs(s.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&s)->sin_port
                                        : reinterpret_cast<sockaddr_in6*>(&s)->sin6_port);
}

class SocketOwnerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int fd : open) ::close(fd);
    }
    int keep(int fd)
    {
        open.push_back(fd);
        return fd;
    }
    // A peer on loopback: a TCP listener or a UDP socket; its port.
    std::uint16_t peer(int type, int family)
    {
        const int fd = keep(socket(family, type | SOCK_CLOEXEC, 0));
        const sockaddr_storage a = addressOf(family, family == AF_INET ? "127.0.0.1" : "::1", 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&a), lengthOf(family)), 0);
        if (type == SOCK_STREAM) {
            EXPECT_EQ(listen(fd, 8), 0);
        }
        return localPort(fd);
    }
    std::vector<int> open;
};

// One row per protocol and socket kind: the socket's family, how it sends, and the packet the kernel sends.
struct LookupRow {
    const char* name;
    int type;
    int socketFamily;
    bool connected;
    int packetFamily;  // an IPv6 socket sending to an IPv4-mapped address sends IPv4
    bool bindSource;   // bound to the loopback address rather than to any address
};

TEST_F(SocketOwnerTest, EveryKindOfSocketIsTracedToThisProcess)
{
    const LookupRow rows[] = {
        {"TCP over IPv4", SOCK_STREAM, AF_INET, true, AF_INET, false},
        {"TCP over IPv6", SOCK_STREAM, AF_INET6, true, AF_INET6, false},
        {"TCP to IPv4 from a dual-stack socket", SOCK_STREAM, AF_INET6, true, AF_INET, false},
        {"UDP connected, IPv4", SOCK_DGRAM, AF_INET, true, AF_INET, false},
        {"UDP sendto, IPv4", SOCK_DGRAM, AF_INET, false, AF_INET, false},
        {"UDP sendto, IPv4, bound to the source address", SOCK_DGRAM, AF_INET, false, AF_INET, true},
        {"UDP connected, IPv6", SOCK_DGRAM, AF_INET6, true, AF_INET6, false},
        {"UDP sendto, IPv6", SOCK_DGRAM, AF_INET6, false, AF_INET6, false},
        {"UDP connected to IPv4 from a dual-stack socket", SOCK_DGRAM, AF_INET6, true, AF_INET, false},
        {"UDP sendto IPv4 from a dual-stack socket", SOCK_DGRAM, AF_INET6, false, AF_INET, false},
    };
    char self[PATH_MAX + 1] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, PATH_MAX), 0);
    ProcFlowOwnerLookup owners;
    for (const LookupRow& r : rows) {
        SCOPED_TRACE(r.name);
        const bool mapped = r.socketFamily == AF_INET6 && r.packetFamily == AF_INET;
        const std::uint16_t port = peer(r.type, r.packetFamily);
        const int fd = keep(socket(r.socketFamily, r.type | SOCK_CLOEXEC, 0));
        if (mapped) {
            int off = 0;
            ASSERT_EQ(setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off), 0);
        }
        const char* peerText = r.packetFamily == AF_INET ? (mapped ? "::ffff:127.0.0.1" : "127.0.0.1") : "::1";
        if (r.bindSource) {
            const sockaddr_storage local =
                addressOf(r.socketFamily, r.socketFamily == AF_INET ? "127.0.0.1" : "::1", 0);
            ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&local), lengthOf(r.socketFamily)), 0);
        }
        const sockaddr_storage to = addressOf(r.socketFamily, peerText, port);
        if (r.connected) {
            ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), lengthOf(r.socketFamily)), 0);
            if (r.type == SOCK_DGRAM) {
                ASSERT_EQ(send(fd, "x", 1, 0), 1);
            }
        } else {
            ASSERT_EQ(sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(r.socketFamily)), 1);
        }

        FlowKey key;
        key.family = std::uint8_t(r.packetFamily);
        key.protocol = r.type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
        if (r.packetFamily == AF_INET) {
            inet_pton(AF_INET, "127.0.0.1", key.source.data());
            inet_pton(AF_INET, "127.0.0.1", key.destination.data());
        } else {
            inet_pton(AF_INET6, "::1", key.source.data());
            inet_pton(AF_INET6, "::1", key.destination.data());
        }
        key.sourcePort = localPort(fd);
        key.destinationPort = port;
        EXPECT_EQ(owners.ownersOf(key, {}).executables, std::vector<QString>{QFile::decodeName(self)});

        // Once the socket is closed, nobody owns the flow.
        open.pop_back();
        ::close(fd);
        EXPECT_FALSE(owners.ownersOf(key, {}).known());
    }
}

// Ping and raw sockets have no socket diagnostics: they are found through /proc/net/icmp and /proc/net/raw.
TEST_F(SocketOwnerTest, PingAndRawSocketsAreTracedToThisProcess)
{
    char self[PATH_MAX + 1] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, PATH_MAX), 0);
    ProcFlowOwnerLookup owners;
    PacketInfo info;
    info.socketUid = getuid();
    FlowKey echo;
    echo.family = AF_INET;
    echo.protocol = IPPROTO_ICMP;
    inet_pton(AF_INET, "127.0.0.1", echo.source.data());
    inet_pton(AF_INET, "127.0.0.1", echo.destination.data());
    const sockaddr_storage to = addressOf(AF_INET, "127.0.0.1", 0);
    const unsigned char request[8] = {8, 0, 0, 0, 0, 0, 0, 1};
    int tested = 0;

    // A ping socket (where this user may make one): its echo identifier is its port, given at the first send.
    if (const int ping = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP); ping >= 0) {
        keep(ping);
        ASSERT_EQ(sendto(ping, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(sockaddr_in)),
                  ssize_t(sizeof request));
        echo.sourcePort = localPort(ping);
        EXPECT_EQ(owners.ownersOf(echo, info).executables, std::vector<QString>{QFile::decodeName(self)});
        FlowKey otherIdentifier = echo;
        ++otherIdentifier.sourcePort;
        EXPECT_FALSE(owners.ownersOf(otherIdentifier, info).known()) << "another identifier is another ping's";
        open.pop_back();
        ::close(ping);
        EXPECT_FALSE(owners.ownersOf(echo, info).known());
        ++tested;
    }
    // A raw socket (root): any identifier.
    if (const int raw = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP); raw >= 0) {
        keep(raw);
        echo.sourcePort = 4321;
        EXPECT_EQ(owners.ownersOf(echo, info).executables, std::vector<QString>{QFile::decodeName(self)});
        PacketInfo otherUser = info;
        otherUser.socketUid = getuid() + 1;
        EXPECT_FALSE(owners.ownersOf(echo, otherUser).known()) << "another user's packet is not from this socket";
        ++tested;
    }
    if (tested == 0) GTEST_SKIP() << "this user may make neither ping nor raw sockets";
}

TEST(PingAndRawTablesTest, TheSocketsOfThePacketsOwnerThatCouldHaveSentIt)
{
    test::TempDir procNet;
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(procNet.file(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QByteArray header =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref "
        "pointer drops\n";
    // Ping sockets: identifiers 0x1234 (uid 1000, unconnected), 0x1234 (uid 1001), 0x0042 (uid 1000).
    write("icmp", header +
                      "  1: 00000000:1234 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 0 11 2 0 0\n"
                      "  2: 00000000:1234 00000000:0000 07 00000000:00000000 00:00000000 00000000  1001 0 12 2 0 0\n"
                      "  3: 00000000:0042 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 0 13 2 0 0\n");
    // Raw sockets: ICMP connected to 10.0.0.9 (uid 1000), ICMP connected elsewhere, GRE (47), IPPROTO_RAW (root).
    write("raw", header +
                     "  1: 00000000:0001 0900000A:0000 07 00000000:00000000 00:00000000 00000000  1000 0 21 2 0 0\n"
                     "  2: 00000000:0001 0800000A:0000 07 00000000:00000000 00:00000000 00000000  1000 0 22 2 0 0\n"
                     "  3: 00000000:002F 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 0 23 2 0 0\n"
                     "  4: 00000000:00FF 00000000:0000 07 00000000:00000000 00:00000000 00000000     0 0 24 2 0 0\n");
    SocketLookup lookup(QFile::encodeName(procNet.path()));
    FlowKey echo;  // ICMP echo 10.0.0.2 → 10.0.0.9, identifier 0x1234
    echo.family = AF_INET;
    echo.protocol = IPPROTO_ICMP;
    inet_pton(AF_INET, "10.0.0.2", echo.source.data());
    inet_pton(AF_INET, "10.0.0.9", echo.destination.data());
    echo.sourcePort = 0x1234;
    FlowKey otherIcmp = echo;  // not an echo request: no identifier
    otherIcmp.sourcePort = 0;
    FlowKey gre = echo;  // a protocol only raw sockets send
    gre.protocol = IPPROTO_GRE;
    gre.sourcePort = 0;

    auto inodes = [](const std::vector<FoundSocket>& found) {
        std::vector<std::uint64_t> out;
        for (const FoundSocket& s : found) out.push_back(s.inode);
        return out;
    };
    struct Case {
        const char* name;
        FlowKey key;
        std::optional<std::uint32_t> uid;
        std::vector<std::uint64_t> inodes;
    } cases[] = {
        {"the ping socket of the identifier, and the raw socket connected there", echo, 1000, {11, 21}},
        {"another user's sockets", echo, 1001, {12}},
        {"owner not told: every user's", echo, std::nullopt, {11, 12, 21, 24}},
        {"another ICMP message: raw sockets only", otherIcmp, 1000, {21}},
        {"a raw socket of the packet's protocol", gre, 1000, {23}},
        {"root's IPPROTO_RAW socket sends any protocol", gre, 0u, {24}},
    };
    for (const Case& c : cases) EXPECT_EQ(inodes(lookup.find(c.key, 0, c.uid)), c.inodes) << c.name;
}

SocketEntry entry(std::uint8_t family, const char* local, std::uint16_t localPort, const char* remote,
                  std::uint16_t remotePort, std::uint64_t inode)
{
    SocketEntry e;
    e.family = family;
    inet_pton(family, local, e.local.data());
    inet_pton(family, remote, e.remote.data());
    e.localPort = localPort;
    e.remotePort = remotePort;
    e.socket = {inode, 1000};
    return e;
}

TEST(ClosestSocketTest, TheSenderIsTheClosestMatchOfTheSocketsOnItsPort)
{
    FlowKey v4;  // UDP 10.0.0.2:5000 → 10.0.0.9:53
    v4.family = AF_INET;
    v4.protocol = IPPROTO_UDP;
    inet_pton(AF_INET, "10.0.0.2", v4.source.data());
    inet_pton(AF_INET, "10.0.0.9", v4.destination.data());
    v4.sourcePort = 5000;
    v4.destinationPort = 53;
    FlowKey tcp4 = v4;
    tcp4.protocol = IPPROTO_TCP;

    const SocketEntry unconnectedAny = entry(AF_INET, "0.0.0.0", 5000, "0.0.0.0", 0, 1);
    const SocketEntry unconnectedBound = entry(AF_INET, "10.0.0.2", 5000, "0.0.0.0", 0, 2);
    const SocketEntry connected = entry(AF_INET, "10.0.0.2", 5000, "10.0.0.9", 53, 3);
    const SocketEntry connectedElsewhere = entry(AF_INET, "10.0.0.2", 5000, "10.0.0.8", 53, 4);
    const SocketEntry otherPort = entry(AF_INET, "0.0.0.0", 5001, "0.0.0.0", 0, 5);
    const SocketEntry dualStackAny = entry(AF_INET6, "::", 5000, "::", 0, 6);
    const SocketEntry dualStackMapped = entry(AF_INET6, "::ffff:10.0.0.2", 5000, "::ffff:10.0.0.9", 53, 7);
    const SocketEntry v6Only = entry(AF_INET6, "2001:db8::2", 5000, "::", 0, 8);
    const SocketEntry boundElsewhere = entry(AF_INET, "10.0.0.3", 5000, "0.0.0.0", 0, 9);

    struct Case {
        const char* name;
        FlowKey key;
        std::vector<SocketEntry> entries;
        std::optional<std::uint64_t> inode;
    } cases[] = {
        {"connected before unconnected", v4, {unconnectedAny, connected, unconnectedBound}, 3},
        {"bound to the source before any address", v4, {unconnectedAny, unconnectedBound}, 2},
        {"unconnected socket on any address", v4, {otherPort, unconnectedAny}, 1},
        {"connected elsewhere or bound elsewhere is not the sender",
         v4,
         {connectedElsewhere, boundElsewhere, otherPort},
         std::nullopt},
        {"IPv6 socket sending IPv4, unconnected", v4, {dualStackAny}, 6},
        {"IPv6 socket sending IPv4, connected", v4, {dualStackAny, dualStackMapped}, 7},
        {"an IPv6-only address sends no IPv4", v4, {v6Only}, std::nullopt},
        {"TCP needs the connection itself, not a listener", tcp4, {unconnectedAny}, std::nullopt},
        {"TCP connection", tcp4, {unconnectedAny, connected}, 3},
    };
    for (const Case& c : cases) {
        const std::optional<FoundSocket> s = closestSocket(c.key, c.entries);
        EXPECT_EQ(s ? std::optional(s->inode) : std::nullopt, c.inode) << c.name;
    }

    FlowKey v6 = v4;  // UDP [2001:db8::2]:5000 → [2001:db8::9]:53
    v6.family = AF_INET6;
    inet_pton(AF_INET6, "2001:db8::2", v6.source.data());
    inet_pton(AF_INET6, "2001:db8::9", v6.destination.data());
    EXPECT_EQ(closestSocket(v6, {unconnectedAny}), std::nullopt) << "an IPv4 socket sends no IPv6";
    EXPECT_EQ(closestSocket(v6, {v6Only})->inode, 8u);
}

TEST(ClosestSocketTest, ProcNetTablesRead)
{
    const QByteArray udp =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
        "  205: 0100007F:1388 0900000A:0035 01 00000000:00000000 00:00000000 00000000  1000        0 4242 2 0000000000000000 0\n"
        "  206: 00000000:1389 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 4243 2 0000000000000000 0\n"
        "  garbage line\n";
    const std::vector<SocketEntry> v4 = parseProcNetTable(udp, AF_INET);
    ASSERT_EQ(v4.size(), 2u);
    EXPECT_EQ(v4[0].local, (std::array<std::uint8_t, 16>{127, 0, 0, 1}));
    EXPECT_EQ(v4[0].localPort, 5000);
    EXPECT_EQ(v4[0].remote, (std::array<std::uint8_t, 16>{10, 0, 0, 9}));
    EXPECT_EQ(v4[0].remotePort, 53);
    EXPECT_EQ(v4[0].socket, (FoundSocket{4242, 1000}));

    const QByteArray udp6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
        "  1: 00000000000000000000000001000000:1388 00000000000000000000000000000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 99 2 0000000000000000 0\n";
    const std::vector<SocketEntry> v6 = parseProcNetTable(udp6, AF_INET6);
    ASSERT_EQ(v6.size(), 1u);
    std::array<std::uint8_t, 16> loopback{};
    loopback[15] = 1;
    EXPECT_EQ(v6[0].local, loopback);
    EXPECT_EQ(v6[0].socket.inode, 99u);
}

// A /proc-like tree: numbered folders with fd/<n> links to "socket:[inode]" or files.
class ProcessSocketIndexTest : public ::testing::Test {
protected:
    void addProcess(pid_t pid, int descriptors, std::uint64_t firstInode)
    {
        const QString fd = dir.file(QStringLiteral("%1/fd").arg(pid));
        ASSERT_TRUE(QDir().mkpath(fd));
        for (int i = 0; i < descriptors; ++i)
            link(pid, i, QStringLiteral("socket:[%1]").arg(firstInode + std::uint64_t(i)));
    }
    void link(pid_t pid, int fd, const QString& target)
    {
        const QByteArray path = QFile::encodeName(dir.file(QStringLiteral("%1/fd/%2").arg(pid).arg(fd)));
        ::unlink(path.constData());
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(), path.constData()), 0);
    }
    test::TempDir dir;
    ProcessSocketIndex index{QFile::encodeName(dir.path())};
};

TEST_F(ProcessSocketIndexTest, NewSocketsAreFoundWithoutWalkingEveryProcess)
{
    for (pid_t pid = 100; pid < 150; ++pid) addProcess(pid, 20, std::uint64_t(pid) * 1000);
    EXPECT_EQ(index.ownerOf(120005), 120);

    // The same process opens another socket: only the latest owners are read again.
    link(120, 20, QStringLiteral("socket:[777777]"));
    std::uint64_t before = index.descriptorsRead();
    EXPECT_EQ(index.ownerOf(777777), 120);
    EXPECT_LE(index.descriptorsRead() - before, 21u);

    // A process that appeared since is read before the processes already known.
    addProcess(400, 3, 900000);
    before = index.descriptorsRead();
    EXPECT_EQ(index.ownerOf(900002), 400);
    EXPECT_LE(index.descriptorsRead() - before, 21u + 3u);

    // A socket passed on the way (the first lookup read process 130 whole) costs one link read.
    before = index.descriptorsRead();
    EXPECT_EQ(index.ownerOf(130007), 130);
    EXPECT_EQ(index.descriptorsRead() - before, 1u);
}

TEST_F(ProcessSocketIndexTest, ARememberedPlaceIsCheckedBeforeItIsTrusted)
{
    addProcess(10, 4, 100);
    addProcess(11, 4, 200);
    ASSERT_EQ(index.ownerOf(102), 10);
    // The socket moved: process 10 closed it, process 11 holds it now (passed on, or a reused pid).
    link(10, 2, QStringLiteral("/dev/null"));
    link(11, 9, QStringLiteral("socket:[102]"));
    EXPECT_EQ(index.ownerOf(102), 11);
    // Nobody holds it any more.
    ASSERT_TRUE(QDir(dir.file(QStringLiteral("11"))).removeRecursively());
    EXPECT_EQ(index.ownerOf(102), std::nullopt);
    EXPECT_EQ(index.ownerOf(0), std::nullopt) << "inode 0 is no socket";
}

}  // namespace
}  // namespace tc::filter
