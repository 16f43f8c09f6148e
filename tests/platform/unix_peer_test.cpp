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

}  // namespace
}  // namespace tc
