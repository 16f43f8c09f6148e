#include "platform/loopback_listener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tc {
namespace {

// A listener on a loopback address and one accepted connection to it.
struct Pair {
    int listener = -1;
    int client = -1;
    int accepted = -1;

    explicit Pair(int family)
    {
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof v4;
        } else {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            length = sizeof v6;
        }
        listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 4) != 0) return;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0) return;
        accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ~Pair()
    {
        for (int fd : {listener, client, accepted}) {
            if (fd >= 0) ::close(fd);
        }
    }
};

TEST(LoopbackPeerOwnerTest, TellsTheOwnerOfTheClientEnd)
{
    LoopbackPeerOwner owner;
    Pair v4(AF_INET);
    ASSERT_GE(v4.accepted, 0);
    EXPECT_EQ(owner.ownerOf(v4.accepted), ::geteuid());
    // The same object answers again (its netlink socket is kept).
    EXPECT_EQ(owner.ownerOf(v4.accepted), ::geteuid());

    Pair v6(AF_INET6);
    if (v6.accepted < 0) GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(owner.ownerOf(v6.accepted), ::geteuid());
}

// A client end closed by its program lingers in the kernel without a file; the kernel reports such sockets as
// root's, which must not pass for anyone's.
TEST(LoopbackPeerOwnerTest, AClosedClientEndHasNoOwner)
{
    Pair pair(AF_INET);
    ASSERT_GE(pair.accepted, 0);
    ::close(pair.client);
    pair.client = -1;
    LoopbackPeerOwner owner;
    EXPECT_EQ(owner.ownerOf(pair.accepted), std::nullopt);
}

// Many peers at once (more than one exchange holds): each answer lands at its own peer, a closed client end and
// an address pair with nothing connected have no owner, and a peer that is not on loopback is not asked about.
TEST(LoopbackPeerOwnerTest, OwnersOfManyPeersAtOnce)
{
    sockaddr_storage address{};
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof v4;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 256), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    constexpr int kPeers = SockDiag::kMaxLookups * 2 + 5;
    std::vector<int> clients;
    std::vector<int> accepted;
    std::vector<sockaddr_storage> peers(kPeers);
    for (int i = 0; i < kPeers; ++i) {
        clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::connect(clients.back(), reinterpret_cast<sockaddr*>(&address), length), 0);
        socklen_t peerLength = sizeof peers[size_t(i)];
        accepted.push_back(
            ::accept4(listener, reinterpret_cast<sockaddr*>(&peers[size_t(i)]), &peerLength, SOCK_CLOEXEC));
        ASSERT_GE(accepted.back(), 0);
    }
    // One client end closed by its program, one peer that is nobody, one off loopback.
    ::close(clients[7]);
    clients[7] = -1;
    reinterpret_cast<sockaddr_in&>(peers[70]).sin_port = htons(1);
    ::inet_pton(AF_INET, "10.0.0.7", &reinterpret_cast<sockaddr_in&>(peers[kPeers - 1]).sin_addr);

    LoopbackPeerOwner owner;
    std::vector<std::optional<uid_t>> owners(kPeers, std::optional<uid_t>(12345));
    owner.ownersOf(address, peers.data(), kPeers, owners.data());
    for (int i = 0; i < kPeers; ++i) {
        SCOPED_TRACE(i);
        if (i == 7 || i == 70 || i == kPeers - 1) {
            EXPECT_EQ(owners[size_t(i)], std::nullopt);
        } else {
            EXPECT_EQ(owners[size_t(i)], ::geteuid());
        }
    }
    for (int fd : clients) {
        if (fd >= 0) ::close(fd);
    }
    for (int fd : accepted) ::close(fd);
    ::close(listener);
}

TEST(LoopbackPeerOwnerTest, OnlyLoopbackPeersAreLookedUp)
{
    const auto v4 = [](const char* text, quint16 port) {
        sockaddr_storage address{};
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        ::inet_pton(AF_INET, text, &in.sin_addr);
        return address;
    };
    LoopbackPeerOwner owner;
    EXPECT_EQ(owner.ownerOf(v4("127.0.0.1", 19872), v4("10.0.0.7", 40000)), std::nullopt);
    EXPECT_EQ(owner.ownerOf(v4("192.168.1.2", 19872), v4("127.0.0.1", 40000)), std::nullopt);
    // Nothing is connected between these two: no socket, no owner.
    EXPECT_EQ(owner.ownerOf(v4("127.0.0.1", 1), v4("127.0.0.1", 2)), std::nullopt);
}

}  // namespace
}  // namespace tc
