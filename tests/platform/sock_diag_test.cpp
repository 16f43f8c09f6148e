#include "platform/sock_diag.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tc {
namespace {

// UDP sockets bound to 127.0.0.1, closed at the end; their inodes as the socket table names them.
struct LoopbackUdpSockets {
    std::vector<int> fds;
    std::set<quint64> inodes;

    explicit LoopbackUdpSockets(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (fd < 0) return;
            fds.push_back(fd);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            struct stat st {};
            if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::fstat(fd, &st) != 0) return;
            inodes.insert(st.st_ino);
        }
    }
    ~LoopbackUdpSockets()
    {
        for (int fd : fds) ::close(fd);
    }
};

std::set<quint64> dumpedInodes(SockDiag& diag, bool& whole)
{
    std::set<quint64> seen;
    whole = diag.ask(SockDiag::request(AF_INET, IPPROTO_UDP), true,
                     [&](const inet_diag_msg& socket, const rtattr*, int) { seen.insert(socket.idiag_inode); });
    return seen;
}

// A dump whose answer takes several reads reports every socket and ends, and the same netlink socket asks again
// in step.
TEST(SockDiagTest, DumpReportsEverySocketAcrossReads)
{
    // About 90 bytes a socket: far more than one read of the answer holds.
    const LoopbackUdpSockets sockets(1500);
    ASSERT_EQ(sockets.inodes.size(), 1500u);
    SockDiag diag;
    ASSERT_TRUE(diag.open());
    for (int pass = 0; pass < 2; ++pass) {
        bool whole = false;
        const std::set<quint64> seen = dumpedInodes(diag, whole);
        EXPECT_TRUE(whole) << "pass " << pass;
        for (quint64 inode : sockets.inodes) ASSERT_TRUE(seen.count(inode)) << "pass " << pass << ": inode " << inode;
    }
}

// A lookup of a socket that is not there is refused at once (the kernel answers ENOENT), without a visit; so is a
// question on a socket that is not open.
TEST(SockDiagTest, LookupOfAMissingSocketIsRefused)
{
    inet_diag_req_v2 request = SockDiag::request(AF_INET, IPPROTO_TCP);
    request.id.idiag_sport = htons(1);
    request.id.idiag_dport = htons(2);
    request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
    request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    int visits = 0;
    const auto visit = [&](const inet_diag_msg&, const rtattr*, int) { ++visits; };

    SockDiag diag;
    EXPECT_FALSE(diag.ask(request, false, visit));
    ASSERT_TRUE(diag.open(std::chrono::milliseconds(200)));
    EXPECT_FALSE(diag.ask(request, false, visit));
    EXPECT_EQ(visits, 0);
}

}  // namespace
}  // namespace tc
