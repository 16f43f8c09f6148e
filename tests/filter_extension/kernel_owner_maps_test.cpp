// The filter's kernel part itself: loaded, attached and read back while this thread makes sockets in a network
// namespace of its own (only that namespace's sockets are recorded; the machine's are left alone). Root only.

#include "filter-extension/daemon/unified_cgroup.h"
#include "filter-extension/ebpf/flow_owner_finder.h"
#include "filter-extension/daemon/flow_marks.h"
#include "filter-extension/rules/rule_index.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tc::filter {
namespace {

// This test program run again by exec() from a child of ExecJudgesTheNextCallInFull with a socket it made: one
// call on the socket, then the exit status tells whether the socket still carries the judged mark (1) or not (0).
const int execCheck = [] {
    const char* fd = std::getenv("TC_TEST_CALL_AFTER_EXEC");
    if (!fd) return 0;
    sockaddr_in away{};
    away.sin_family = AF_INET;
    away.sin_port = htons(9);
    inet_pton(AF_INET, "192.0.2.1", &away.sin_addr);
    sendto(std::atoi(fd), "x", 1, 0, reinterpret_cast<const sockaddr*>(&away), sizeof away);
    std::uint32_t mark = 0;
    socklen_t len = sizeof mark;
    if (getsockopt(std::atoi(fd), SOL_SOCKET, SO_MARK, &mark, &len) != 0) _exit(2);
    _exit((mark & kSocketJudgedMark) ? 1 : 0);
}();

std::uint64_t cookieOf(int fd)
{
    std::uint64_t cookie = 0;
    socklen_t len = sizeof cookie;
    getsockopt(fd, SOL_SOCKET, SO_COOKIE, &cookie, &len);
    return cookie;
}

std::uint16_t portOf(int fd)
{
    sockaddr_storage s{};
    socklen_t len = sizeof s;
    getsockname(fd, reinterpret_cast<sockaddr*>(&s), &len);
    return ntohs(s.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&s)->sin_port
                                        : reinterpret_cast<sockaddr_in6*>(&s)->sin6_port);
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

class KernelOwnerMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "loading the kernel part needs root";
        machine = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(machine, 0);
        ASSERT_EQ(unshare(CLONE_NEWNET), 0) << std::strerror(errno);
        moved = true;
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        ioctl(s, SIOCGIFFLAGS, &lo);
        lo.ifr_flags = short(lo.ifr_flags | IFF_UP);
        ASSERT_EQ(ioctl(s, SIOCSIFFLAGS, &lo), 0);
        ::close(s);

        QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
        ASSERT_TRUE(mountinfo.open(QIODevice::ReadOnly));
        QString error;
        const std::optional<UnifiedCgroupRoot> root =
            openUnifiedCgroupRoot(mountinfo.readAll(), QFile::encodeName(scratch.path()), &error);
        if (!root) GTEST_SKIP() << "no unified cgroup hierarchy: " << error.toStdString();
        maps = KernelOwnerMaps::attach(root->fd, currentNetnsCookie(), &error);
        ::close(root->fd);
        if (!maps) GTEST_SKIP() << "the kernel refused the filter's part: " << error.toStdString();
        char exe[PATH_MAX + 1] = {};
        ASSERT_GT(readlink("/proc/self/exe", exe, PATH_MAX), 0);
        self = QFileInfo(QFile::decodeName(exe)).fileName();
    }
    void TearDown() override
    {
        maps.reset();
        for (int fd : open) ::close(fd);
        if (moved) setns(machine, CLONE_NEWNET);
        if (machine >= 0) ::close(machine);
    }
    int keep(int fd)
    {
        open.push_back(fd);
        return fd;
    }
    tc_flow_key keyOf(std::uint8_t protocol, std::uint16_t localPort, std::uint16_t remotePort)
    {
        FlowKey k;
        k.family = AF_INET;
        k.protocol = protocol;
        inet_pton(AF_INET, "127.0.0.1", k.destination.data());
        k.sourcePort = localPort;
        k.destinationPort = remotePort;
        return recordKeyOf(k);
    }
    std::vector<QString> namesOf(const tc_process* holders, std::uint32_t count)
    {
        std::vector<QString> out;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, TC_HOLDERS); ++i)
            out.push_back(maps->executableName(holders[i].exe_dev, holders[i].exe_ino).value_or(QStringLiteral("?")));
        return out;
    }

    test::TempDir scratch;  // for a mount of the hierarchy where none is mounted
    int machine = -1;
    bool moved = false;
    std::unique_ptr<KernelOwnerMaps> maps;
    QString self;
    std::vector<int> open;
};

TEST_F(KernelOwnerMapsTest, EachCallIsRecordedBeforeItsFirstPacketLeaves)
{
    // UDP sendto, IPv4 and from a dual-stack socket.
    for (const bool dualStack : {false, true}) {
        SCOPED_TRACE(dualStack ? "dual-stack socket" : "IPv4 socket");
        const int fd = keep(socket(dualStack ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (dualStack) {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(9);
            inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
            ASSERT_EQ(sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
        } else {
            const sockaddr_in to = loopback(9);
            ASSERT_EQ(sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
        }
        const std::optional<tc_flow> flow = maps->flow(keyOf(IPPROTO_UDP, portOf(fd), 9));
        ASSERT_TRUE(flow);
        EXPECT_EQ(flow->cookie, cookieOf(fd));
        EXPECT_EQ(namesOf(flow->holders, flow->count), std::vector<QString>{self});
        EXPECT_EQ(flow->holders[0].tgid, std::uint32_t(getpid()));
        const std::optional<tc_socket> socket = maps->socket(cookieOf(fd));
        ASSERT_TRUE(socket);
        EXPECT_EQ(socket->count, 1u) << "creator and caller are one process";
    }

    // TCP: recorded when the connection's port is known, just before the SYN.
    const int listener = keep(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in at = loopback(0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    at = loopback(portOf(listener));
    const int tcp = keep(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(tcp, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    const std::optional<tc_flow> flow = maps->flow(keyOf(IPPROTO_TCP, portOf(tcp), portOf(listener)));
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->cookie, cookieOf(tcp));
    EXPECT_EQ(namesOf(flow->holders, flow->count), std::vector<QString>{self});

    // Closed: the socket's record goes, the flow's stays (for a packet sent just before the close).
    const std::uint64_t cookie = cookieOf(tcp);
    const tc_flow_key key = keyOf(IPPROTO_TCP, portOf(tcp), portOf(listener));
    open.pop_back();
    ::close(tcp);
    EXPECT_FALSE(maps->socket(cookie));
    EXPECT_TRUE(maps->flow(key));
}

TEST_F(KernelOwnerMapsTest, EveryProcessThatCallsOnASocketBecomesAHolder)
{
    const int fd = keep(socket(AF_INET, SOCK_DGRAM, 0));  // kept across the fork
    const pid_t child = fork();
    if (child == 0) {
        const sockaddr_in to = loopback(9);
        _exit(sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::optional<tc_socket> socket = maps->socket(cookieOf(fd));
    ASSERT_TRUE(socket);
    ASSERT_EQ(socket->count, 2u);
    EXPECT_EQ(socket->holders[0].tgid, std::uint32_t(getpid())) << "the creator first";
    EXPECT_EQ(socket->holders[1].tgid, std::uint32_t(child));
    EXPECT_EQ(socket->caller, 1u);
    const std::optional<tc_flow> flow = maps->flow(keyOf(IPPROTO_UDP, portOf(fd), 9));
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->count, 2u);
    EXPECT_EQ(flow->holders[0].tgid, std::uint32_t(child)) << "the caller first";
}

TEST_F(KernelOwnerMapsTest, RawSocketsAreKnownByInodeAndOtherNamespacesAreLeftAlone)
{
    const int raw = keep(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    ASSERT_GE(raw, 0);
    struct stat st {};
    ASSERT_EQ(fstat(raw, &st), 0);
    EXPECT_EQ(maps->cookieOfInode(st.st_ino), cookieOf(raw));
    open.pop_back();
    ::close(raw);
    EXPECT_FALSE(maps->cookieOfInode(st.st_ino)) << "cleared with the socket";

    // A socket of the machine's namespace is not recorded.
    ASSERT_EQ(setns(machine, CLONE_NEWNET), 0);
    moved = false;
    const int outside = keep(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    EXPECT_FALSE(maps->socket(cookieOf(outside)));
}

// Program rules at the call: the served user's connect() and sendto() on a socket a blocked program holds fail
// with EPERM before anything leaves, whatever else made the socket since; loopback stays open; lifting the rule
// lifts the refusal. The destination (TEST-NET-1) has no route in this namespace: an allowed call fails there
// with "unreachable", after the hook.
TEST_F(KernelOwnerMapsTest, ABlockedProgramsCallsFailAtOnceExceptToTheMachineItself)
{
    std::vector<QString> lines;
    setLogSink([&](LogLevel, const QString&, const QString& text) { lines.push_back(text); });
    maps->serve(std::uint32_t(getuid()));
    FilterRule block;
    block.action = FilterRule::Action::block;
    block.appName = self;
    maps->rulesInForce(std::make_shared<const RuleIndex>(std::vector<FilterRule>{block}));

    sockaddr_in away{};
    away.sin_family = AF_INET;
    away.sin_port = htons(9);
    inet_pton(AF_INET, "192.0.2.1", &away.sin_addr);
    const sockaddr_in here = loopback(9);
    auto send = [&](int fd, const sockaddr_in& to) {
        errno = 0;
        return sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 1 ? 0 : errno;
    };
    const int udp = keep(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // 20,000 further sockets: the first one's maker is still known.
    for (int i = 0; i < 20000; ++i) ::close(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(send(udp, away), EPERM);
    EXPECT_EQ(send(udp, here), 0) << "the machine itself";
    const int tcp = keep(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_NE(::connect(tcp, reinterpret_cast<const sockaddr*>(&away), sizeof away), 0);
    EXPECT_EQ(errno, EPERM);
    maps->readEvents();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
        return l.startsWith(QStringLiteral("refused send of %1").arg(self)) && l.contains(QLatin1String("192.0.2.1:9"));
    })) << "the refusal is logged";

    maps->rulesInForce(std::make_shared<const RuleIndex>(std::vector<FilterRule>{}));
    EXPECT_TRUE(maps->blockedExecutables().empty());
    EXPECT_EQ(send(udp, away), ENETUNREACH) << "no rule, no refusal";
    setLogSink({});
}

// A socket all of whose holders the rules allow whatever the flow carries the judged mark after its call; under a
// rule that needs the flow (a host), or while a holder is not allowed, it does not.
TEST_F(KernelOwnerMapsTest, OnlyASocketWhoseHoldersAreAllowedWhateverTheFlowCarriesTheJudgedMark)
{
    maps->serve(std::uint32_t(getuid()));
    sockaddr_in away{};
    away.sin_family = AF_INET;
    away.sin_port = htons(9);
    inet_pton(AF_INET, "192.0.2.1", &away.sin_addr);
    auto markAfterCall = [&]() {
        const int fd = keep(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&away), sizeof away);  // no route: fails after
        std::uint32_t mark = 0;
        socklen_t len = sizeof mark;
        getsockopt(fd, SOL_SOCKET, SO_MARK, &mark, &len);
        return (mark & kSocketJudgedMark) != 0;
    };
    FilterRule host;
    host.action = FilterRule::Action::block;
    host.host = QStringLiteral("elsewhere.test");
    FilterRule other = host;
    other.host.reset();
    other.appName = QStringLiteral("someone-else");
    struct Case {
        const char* name;
        std::vector<FilterRule> rules;
        bool asking;
        bool marked;
    } cases[] = {
        {"no rules", {}, false, true},
        {"a rule about another program", {other}, false, true},
        {"a host rule for every program", {host}, false, false},
        {"the application asked about unmatched flows", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maps->setAsking(c.asking);
        maps->rulesInForce(std::make_shared<const RuleIndex>(c.rules));
        EXPECT_EQ(markAfterCall(), c.marked);
    }
}

// A call that repeats the socket's latest passed call (same process, executable, destination, mark, holders) passes
// without being judged again; anything that call was judged by changing makes the next call judged in full. The
// destination (TEST-NET-1) has no route here: a call that passed fails with "unreachable", after the hook.
class RepeatedCallTest : public KernelOwnerMapsTest {
protected:
    void SetUp() override
    {
        KernelOwnerMapsTest::SetUp();
        if (IsSkipped()) return;
        maps->serve(std::uint32_t(getuid()));
        rules({});
        away.sin_family = AF_INET;
        away.sin_port = htons(9);
        inet_pton(AF_INET, "192.0.2.1", &away.sin_addr);
    }
    int send(int fd)
    {
        errno = 0;
        return sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&away), sizeof away) == 1 ? 0 : errno;
    }
    // Enough calls for the socket's port, flow record and repeat record to settle.
    void sendSome(int fd)
    {
        for (int i = 0; i < 4; ++i) send(fd);
    }
    std::uint32_t markOf(int fd)
    {
        std::uint32_t mark = 0;
        socklen_t len = sizeof mark;
        getsockopt(fd, SOL_SOCKET, SO_MARK, &mark, &len);
        return mark;
    }
    int boundSocket(std::uint16_t port)
    {
        const int fd = keep(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
        return fd;
    }
    void rules(std::vector<FilterRule> r) { maps->rulesInForce(std::make_shared<const RuleIndex>(std::move(r))); }
    FilterRule blockSelf() const
    {
        FilterRule block;
        block.action = FilterRule::Action::block;
        block.appName = self;
        return block;
    }
    FilterRule blockHost() const
    {
        FilterRule host;
        host.action = FilterRule::Action::block;
        host.host = QStringLiteral("elsewhere.test");
        return host;
    }
    sockaddr_in away{};
};

TEST_F(RepeatedCallTest, ARulesChangeRefusesTheNextCallAndLiftingItPassesIt)
{
    const int fd = keep(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(send(fd), ENETUNREACH) << "allowed, call " << i;
    rules({blockSelf()});
    EXPECT_EQ(send(fd), EPERM) << "blocked from the first call after the change";
    EXPECT_EQ(send(fd), EPERM);
    rules({});
    EXPECT_EQ(send(fd), ENETUNREACH) << "allowed again";
}

TEST_F(RepeatedCallTest, AMarkChangedByAnotherHandIsSetRightAtTheNextCall)
{
    const int fd = keep(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sendSome(fd);
    ASSERT_TRUE(markOf(fd) & kSocketJudgedMark) << "allowed whatever the flow";
    const std::uint32_t none = 0;
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_MARK, &none, sizeof none), 0);
    send(fd);
    EXPECT_TRUE(markOf(fd) & kSocketJudgedMark) << "the mark the call found was not the one it left";
}

// A process that calls on the socket after its repeated calls (here a child, which inherited it) becomes a holder,
// and the next call of the first process is judged (and recorded) in full: it is the flow's caller again.
TEST_F(RepeatedCallTest, AHolderThatCameSinceMakesTheNextCallJudgedInFull)
{
    const int fd = keep(socket(AF_INET, SOCK_DGRAM, 0));  // kept across the fork
    sendSome(fd);
    const pid_t child = fork();
    if (child == 0) _exit(send(fd) == ENETUNREACH ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(send(fd), ENETUNREACH);
    const std::optional<tc_socket> record = maps->socket(cookieOf(fd));
    ASSERT_TRUE(record);
    ASSERT_EQ(record->count, 2u);
    EXPECT_EQ(record->caller, 0u) << "the latest caller is this process again";
    const std::optional<tc_flow> flow = maps->flow(recordKeyOf([&] {
        FlowKey k;
        k.family = AF_INET;
        k.protocol = IPPROTO_UDP;
        inet_pton(AF_INET, "192.0.2.1", k.destination.data());
        k.sourcePort = portOf(fd);
        k.destinationPort = 9;
        return k;
    }()));
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->holders[0].tgid, std::uint32_t(getpid())) << "the caller first";
}

// A UDP socket judged for its flow, then another socket on the same addresses and ports sends the flow: the first
// socket waits to be judged again at its next call.
TEST_F(RepeatedCallTest, AFlowAnotherSocketSentSinceIsJudgedAgain)
{
    rules({blockHost()});  // judged per flow: UDP sockets wait for the queue
    const int first = boundSocket(40000);
    sendSome(first);
    ASSERT_TRUE(markOf(first) & kSocketRejudgeMark) << "a new flow waits";
    const std::optional<tc_socket> record = maps->socket(cookieOf(first));
    ASSERT_TRUE(record);
    maps->socketJudged(cookieOf(first), record->pending, record->joins);
    sendSome(first);
    ASSERT_FALSE(markOf(first) & kSocketRejudgeMark) << "judged";

    const int second = boundSocket(40000);
    sendSome(second);
    EXPECT_TRUE(markOf(second) & kSocketRejudgeMark);
    send(first);
    EXPECT_TRUE(markOf(first) & kSocketRejudgeMark) << "the flow's record now names the other socket";
}

// An exec that takes its program out of the programs allowed whatever the flow (until the filter has judged the
// program by the name it runs under now): the same process's next call on its socket no longer passes as judged.
TEST_F(RepeatedCallTest, ExecJudgesTheNextCallInFull)
{
    const pid_t child = fork();
    if (child == 0) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);  // kept across the exec
        for (int i = 0; i < 4; ++i)
            sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&away), sizeof away);
        std::uint32_t mark = 0;
        socklen_t len = sizeof mark;
        getsockopt(fd, SOL_SOCKET, SO_MARK, &mark, &len);
        if (!(mark & kSocketJudgedMark)) _exit(3);
        setenv("TC_TEST_CALL_AFTER_EXEC", std::to_string(fd).c_str(), 1);
        execl("/proc/self/exe", "kernel-part-check", static_cast<char*>(nullptr));
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "allowed whatever the flow before the exec";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the judged mark stayed after the exec";
}

}  // namespace
}  // namespace tc::filter
