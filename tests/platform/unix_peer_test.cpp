#include "platform/unix_datagram.h"
#include "platform/unix_peer.h"

#include <QFileInfo>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tc {
namespace {

QString ownExecutable() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

TEST(UnixPeerTest, ThePeerOfASocketpairIsThisProcess)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    const std::optional<UnixPeer> peer = unixPeerOf(pair[0]);
    ::close(pair[0]);
    ::close(pair[1]);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->pid, getpid());
    EXPECT_EQ(peer->uid, getuid());
    EXPECT_EQ(peer->executable, ownExecutable());
}

TEST(UnixPeerTest, NoPeerWithoutUnixCredentials)
{
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    EXPECT_FALSE(unixPeerOf(pipeFds[0])) << "a pipe has no peer credentials";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_FALSE(unixPeerOf(-1));
}

TEST(UnixPeerTest, StartTimeOfAProcessWhoseNameLooksLikeFields)
{
    const std::optional<quint64> start = processStartTime(getpid());
    ASSERT_TRUE(start);
    // The name stands in parentheses in /proc/<pid>/stat and may hold both, and spaces: the fields after it must
    // still be counted from the last ')'.
    char name[17] = {};
    ASSERT_EQ(prctl(PR_GET_NAME, name), 0);
    ASSERT_EQ(prctl(PR_SET_NAME, "a) 1 2 (b) 3"), 0);
    const std::optional<quint64> renamed = processStartTime(getpid());
    prctl(PR_SET_NAME, name);
    EXPECT_EQ(renamed, start);

    // A process that has gone has no start time (so a peer whose pid is gone is never identified).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(processStartTime(child));
}

TEST(UnixPeerTest, OnlyTheExpectedUserRunningTheExpectedProgramIsAccepted)
{
    const UnixPeer peer{1234, 1000, QStringLiteral("/usr/libexec/program")};
    struct Case {
        const char* name;
        std::optional<UnixPeer> peer;
        uid_t uid;
        QString executable;
        QString refusal;  // empty: accepted
    } cases[] = {
        {"the expected peer", peer, 1000, QStringLiteral("/usr/libexec/program"), {}},
        {"not identified", std::nullopt, 1000, QStringLiteral("/usr/libexec/program"),
         QStringLiteral("the peer cannot be identified")},
        {"another user", peer, 0, QStringLiteral("/usr/libexec/program"),
         QStringLiteral("pid 1234 runs as uid 1000, not 0")},
        {"another program", peer, 1000, QStringLiteral("/usr/bin/program"),
         QStringLiteral("pid 1234 runs /usr/libexec/program, not /usr/bin/program")},
        {"the program replaced since it started",
         UnixPeer{1234, 1000, QStringLiteral("/usr/libexec/program (deleted)")}, 1000,
         QStringLiteral("/usr/libexec/program"),
         QStringLiteral("pid 1234 runs /usr/libexec/program (deleted), not /usr/libexec/program")},
        {"a name that only starts the same", peer, 1000, QStringLiteral("/usr/libexec/prog"),
         QStringLiteral("pid 1234 runs /usr/libexec/program, not /usr/libexec/prog")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unixPeerRefusal(c.peer, c.uid, c.executable), c.refusal);
    }
}

// Every reader of the filter's channel (the control and decision connections in the filter, the application's
// decision thread and rules writer) reads through receiveUnixDatagram: an empty datagram is not the end.
TEST(UnixDatagramTest, EmptyDatagramsAreNotTheEnd)
{
    using Kind = UnixDatagram::Kind;
    struct Case {
        const char* name;
        std::vector<QByteArray> sent;
        bool peerCloses;
        std::vector<Kind> read;  // until `none` or `ended`
    } cases[] = {
        {"nothing", {}, false, {Kind::none}},
        {"an empty datagram from a live peer", {""}, false, {Kind::empty, Kind::none}},
        {"empty, then a message", {"", "ab"}, false, {Kind::empty, Kind::message, Kind::none}},
        {"the peer's end", {}, true, {Kind::ended}},
        {"a message, then the end", {"ab"}, true, {Kind::message, Kind::ended}},
        {"empty and a message queued before the end", {"", "ab"}, true, {Kind::empty, Kind::message, Kind::ended}},
        {"an empty datagram just before the end", {""}, true, {Kind::ended}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        for (const QByteArray& d : c.sent) ASSERT_EQ(send(pair[1], d.constData(), std::size_t(d.size()), 0), d.size());
        if (c.peerCloses) ::close(pair[1]);
        std::vector<Kind> read;
        for (;;) {
            const UnixDatagram d = receiveUnixDatagram(pair[0], 16);
            read.push_back(d.kind);
            if (d.kind == Kind::message) {
                EXPECT_EQ(d.bytes, QByteArray("ab"));
            }
            if (d.kind == Kind::none || d.kind == Kind::ended || read.size() > 5) break;
        }
        EXPECT_EQ(read, c.read);
        ::close(pair[0]);
        if (!c.peerCloses) ::close(pair[1]);
    }
}

TEST(UnixDatagramTest, LongDatagramsAndDescriptorsAreReported)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(send(pair[1], "0123456789", 10, 0), 10);
    UnixDatagram d = receiveUnixDatagram(pair[0], 4);
    EXPECT_EQ(d.kind, UnixDatagram::Kind::message);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(d.bytes, QByteArray("0123"));

    // A descriptor beside an empty datagram makes it a message; it is handed over to be closed.
    const int passed = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(sendUnixDatagram(pair[1], {}, {passed}));
    ::close(passed);
    d = receiveUnixDatagram(pair[0], 16, 1);
    EXPECT_EQ(d.kind, UnixDatagram::Kind::message);
    ASSERT_EQ(d.fds.size(), 1u);
    EXPECT_TRUE(fcntl(d.fds[0], F_GETFD) & FD_CLOEXEC);
    ::close(d.fds[0]);
    ::close(pair[0]);
    ::close(pair[1]);
}

}  // namespace
}  // namespace tc
