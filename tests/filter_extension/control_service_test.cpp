#include "filter-extension/daemon/control_service.h"
#include "filter-extension/daemon/filter_log.h"
#include "platform/unix_datagram.h"
#include "platform/unix_peer.h"
#include "tests/support/fixture_root.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tc::filter {
namespace {

QString ownExecutable() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

// The application's side, done by hand: connect, send the registration with descriptors.
class ControlServiceTest : public ::testing::Test {
protected:
    ControlServiceTest()
    {
        setLogSink([this](LogLevel level, const QString&, const QString& text) {
            std::lock_guard guard(linesLock);
            lines.push_back(text);
            if (level == LogLevel::error) errors.push_back(text);
        });
    }
    ~ControlServiceTest() override
    {
        service.reset();
        setLogSink(nullptr);
        for (int fd : open) ::close(fd);
    }

    void makeService(uid_t uid, const QString& exe)
    {
        // The application here is this test, a build the developer may own: its path is trusted as it is
        // (trusted_application_test.cpp checks the path check itself).
        service = std::make_unique<ControlService>(
            loop, uid, exe, [this](quint64 q, std::optional<bool> a) { answers.emplace_back(q, a); },
            [this](const QByteArray& bytes, bool loosenAuthorized) {
                std::lock_guard guard(authLock);
                rulesAsked.push_back(bytes);
                rulesAuthorized.push_back(loosenAuthorized);
                if (loosens && !loosenAuthorized) {
                    RulesReplaced r{false, 0, QStringLiteral("loosens")};
                    r.needsConfirmation = true;
                    return r;
                }
                return rulesAnswer;
            },
            [](const QString&) { return QString(); },
            // The user at polkit's prompt.
            [this](const ProcessSubject& subject) {
                std::lock_guard guard(authLock);
                subjects.push_back(subject);
                return Authorization{grant, true, grant ? QString() : QStringLiteral("the user did not confirm it")};
            });
        ASSERT_TRUE(service->start(socketPath));
    }

    int connectControl()
    {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(socketPath);
        std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        open.push_back(fd);
        pump();
        return fd;
    }

    std::size_t linesWith(const char* text)
    {
        std::lock_guard guard(linesLock);
        return std::size_t(std::count_if(lines.begin(), lines.end(),
                                         [&](const QString& l) { return l.contains(QLatin1String(text)); }));
    }

    // Runs the packet thread's loop until `done` (the control thread works meanwhile); false after 5 s.
    bool pumpUntil(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 5000) return false;
            loop.runOnce(10);
        }
        return true;
    }

    // Waits until the filter hung up on `fd` (or 5 s).
    static bool hungUp(int fd)
    {
        pollfd p{fd, POLLRDHUP, 0};
        if (poll(&p, 1, 5000) != 1) return false;
        char c;
        return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }

    // The answer on a control connection (a rules change), or empty after 5 s.
    static QByteArray answerOn(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return {};
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }

    // Sends `message` with the given descriptors on the control connection.
    void sendWith(int control, const QByteArray& message, const std::vector<int>& fds)
    {
        ASSERT_TRUE(sendUnixDatagram(control, message, fds));
        pump();
    }

    // Registers a new endpoint and waits until the packet thread took it; returns our end.
    int registerEndpoint(int control)
    {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        const std::size_t before = linesWith("App registered as decision-maker");
        sendWith(control, registerMessage(), {pair[1]});
        ::close(pair[1]);
        open.push_back(pair[0]);
        EXPECT_TRUE(pumpUntil([&] { return linesWith("App registered as decision-maker") > before; }));
        return pair[0];
    }

    void pump()
    {
        for (int i = 0; i < 5; ++i) loop.runOnce(20);
    }

    std::optional<DecideQuestion> readQuestion(int fd)
    {
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) return std::nullopt;
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray(buf, int(n)));
        const QJsonObject o = doc.object();
        DecideQuestion q;
        q.id = quint64(o.value(QStringLiteral("id")).toDouble());
        if (o.value(QStringLiteral("app")).isString()) q.app = o.value(QStringLiteral("app")).toString();
        if (o.value(QStringLiteral("host")).isString()) q.host = o.value(QStringLiteral("host")).toString();
        q.port = qint64(o.value(QStringLiteral("port")).toDouble());
        EXPECT_EQ(o.value(QStringLiteral("op")).toString(), QStringLiteral("decide"));
        return q;
    }

    test::TempDir dir;
    QString socketPath = dir.file(QStringLiteral("control.sock"));
    EventLoop loop;
    std::unique_ptr<ControlService> service;
    std::vector<std::pair<quint64, std::optional<bool>>> answers;
    std::mutex authLock;  // the authorizations run on threads of their own
    std::vector<QByteArray> rulesAsked;
    std::vector<bool> rulesAuthorized;
    RulesReplaced rulesAnswer{true, 3, {}};
    bool loosens = false;  // the rules handler finds every change loosening
    bool grant = true;     // the user confirms
    std::vector<ProcessSubject> subjects;  // asked about
    std::mutex linesLock;  // both threads write lines
    std::vector<QString> lines;
    std::vector<QString> errors;
    std::vector<int> open;
};

TEST_F(ControlServiceTest, RegisteredApplicationIsAskedAndItsRepliesAnswer)
{
    makeService(getuid(), ownExecutable());
    EXPECT_FALSE(service->hasDecisionMaker());
    EXPECT_FALSE(service->ask(QStringLiteral("curl"), QStringLiteral("a"), 1)) << "nobody to ask";
    const int control = connectControl();
    const int decision = registerEndpoint(control);
    ASSERT_TRUE(service->hasDecisionMaker());

    const std::optional<quint64> q1 = service->ask(QStringLiteral("curl"), QStringLiteral("198.18.0.1"), 443);
    const std::optional<quint64> q2 = service->ask(std::nullopt, std::nullopt, 0);
    ASSERT_TRUE(q1 && q2);
    EXPECT_EQ(readQuestion(decision), (DecideQuestion{*q1, QStringLiteral("curl"), QStringLiteral("198.18.0.1"), 443}));
    EXPECT_EQ(readQuestion(decision), (DecideQuestion{*q2, std::nullopt, std::nullopt, 0}));

    // Replies in any order; garbage, unknown ids and repeated ids are ignored.
    for (const QByteArray& r : {QByteArray("{\"id\":") + QByteArray::number(*q2) + ",\"allow\":false}",
                                QByteArray("nonsense"), QByteArray("{\"id\":999,\"allow\":true}"),
                                QByteArray("{\"id\":") + QByteArray::number(*q1) + ",\"allow\":true}",
                                QByteArray("{\"id\":") + QByteArray::number(*q1) + ",\"allow\":false}"})
        ASSERT_GE(send(decision, r.constData(), std::size_t(r.size()), 0), 0);
    pump();
    EXPECT_EQ(answers, (std::vector<std::pair<quint64, std::optional<bool>>>{{*q2, false}, {*q1, true}}));

    // The application quits with a question open: it is answered "none" and nobody is registered any more.
    const std::optional<quint64> q3 = service->ask(QStringLiteral("x"), std::nullopt, 1);
    ASSERT_TRUE(q3);
    ::close(decision);
    open.erase(std::find(open.begin(), open.end(), decision));
    ASSERT_TRUE(pumpUntil([&] { return !service->hasDecisionMaker(); }));
    EXPECT_EQ(answers.back(), std::make_pair(*q3, std::optional<bool>()));
}

TEST_F(ControlServiceTest, ANewRegistrationEndsTheOldOneWhoseEndNeverClearsTheNew)
{
    makeService(getuid(), ownExecutable());
    const int control = connectControl();
    const int first = registerEndpoint(control);
    const std::optional<quint64> open1 = service->ask(QStringLiteral("a"), std::nullopt, 1);
    ASSERT_TRUE(open1);
    const int second = registerEndpoint(control);
    // The replaced connection's question is answered at once; the filter closed its end.
    EXPECT_EQ(answers, (std::vector<std::pair<quint64, std::optional<bool>>>{{*open1, std::nullopt}}));
    char c;
    readQuestion(first);
    EXPECT_EQ(recv(first, &c, 1, MSG_DONTWAIT), 0) << "the old endpoint was closed";
    ::close(first);
    open.erase(std::find(open.begin(), open.end(), first));
    pump();
    ASSERT_TRUE(service->hasDecisionMaker()) << "the old connection's end must not clear the new one";
    const std::optional<quint64> q = service->ask(QStringLiteral("b"), std::nullopt, 2);
    ASSERT_TRUE(q);
    EXPECT_EQ(readQuestion(second)->id, *q);
}

TEST_F(ControlServiceTest, BadRegistrationsAreIgnoredAndTheirDescriptorsClosed)
{
    makeService(getuid(), ownExecutable());
    const int control = connectControl();
    int pair[2], extra[2], stream[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, extra), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stream), 0);
    sendWith(control, registerMessage(), {});                        // no endpoint
    sendWith(control, registerMessage(), {pair[1], extra[1]});       // two
    sendWith(control, QByteArray("{\"op\":\"other\"}"), {pair[1]});  // another message
    sendWith(control, registerMessage(), {stream[1]});               // not a datagram socket
    ::close(pair[1]);
    ::close(extra[1]);
    ::close(stream[1]);
    // Every descriptor that came with them was closed by the filter: our ends see the end.
    for (int fd : {pair[0], extra[0], stream[0]}) {
        EXPECT_TRUE(hungUp(fd));
        ::close(fd);
    }
    pump();
    EXPECT_FALSE(service->hasDecisionMaker());
}

// A peer of the served user or root that is not the application is refused with a line; any other user only
// counts towards the summary.
TEST_F(ControlServiceTest, PeersOfAnotherUserOrProgramAreRefused)
{
    struct Case {
        const char* name;
        uid_t uid;
        QString exe;
        bool line;
    } cases[] = {
        {"another program", getuid(), QStringLiteral("/usr/bin/true"), true},
        // We are root or another user than the one served.
        {"another user", getuid() + 1, ownExecutable(), getuid() == 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        service.reset();
        makeService(c.uid, c.exe);
        const int control = connectControl();
        EXPECT_TRUE(hungUp(control));
        pump();
        EXPECT_FALSE(service->hasDecisionMaker());
        service.reset();  // the control thread is done: its lines are all written
        EXPECT_EQ(linesWith("control connection refused"), c.line ? 1u : 0u);
    }
}

// An empty datagram is a datagram, not the end, on the control and on the decision connection alike.
TEST_F(ControlServiceTest, EmptyDatagramsAreIgnoredAndEndNothing)
{
    makeService(getuid(), ownExecutable());
    const int control = connectControl();
    ASSERT_EQ(send(control, "", 0, 0), 0);
    const int decision = registerEndpoint(control);
    ASSERT_TRUE(service->hasDecisionMaker()) << "the control connection outlived its empty datagram";

    const std::optional<quint64> q = service->ask(QStringLiteral("curl"), std::nullopt, 1);
    ASSERT_TRUE(q);
    ASSERT_EQ(send(decision, "", 0, 0), 0);
    const QByteArray reply = QByteArray("{\"id\":") + QByteArray::number(*q) + ",\"allow\":false}";
    ASSERT_GE(send(decision, reply.constData(), std::size_t(reply.size()), 0), 0);
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0], std::make_pair(*q, std::optional<bool>(false)));
    EXPECT_TRUE(service->hasDecisionMaker()) << "the decision connection outlived its empty datagram";
}

// At most kMaxControlConnections accepted connections at once.
TEST_F(ControlServiceTest, AcceptedConnectionsAreBounded)
{
    makeService(getuid(), ownExecutable());
    std::vector<int> held;
    for (std::size_t i = 0; i < ControlService::kMaxControlConnections; ++i) held.push_back(connectControl());
    const int extra = connectControl();
    EXPECT_TRUE(hungUp(extra));
    for (int fd : held) {
        char c;
        EXPECT_EQ(recv(fd, &c, 1, MSG_DONTWAIT), -1) << "still open";
    }
    ::close(held[0]);
    open.erase(std::find(open.begin(), open.end(), held[0]));
    // Once the filter saw the end, there is room again.
    ASSERT_TRUE(test::pumpUntil([&] {
        const int again = connectControl();
        pollfd p{again, POLLRDHUP, 0};
        return poll(&p, 1, 300) == 0;
    }));
}

// The rules come as a regular file's descriptor; the answer comes back on the same connection.
TEST_F(ControlServiceTest, RulesChangesAreAnsweredOnTheirConnection)
{
    makeService(getuid(), ownExecutable());
    const int file = memfd_create("rules", MFD_CLOEXEC);
    ASSERT_EQ(::write(file, "[]", 2), 2);
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    struct Case {
        const char* name;
        std::vector<int> fds;
        RulesReplaced answer;  // the handler's
        QByteArray reply;
        bool asked;
    } cases[] = {
        {"taken", {file}, {true, 3, {}}, R"({"ok":true,"op":"rulesReplaced","rules":3})", true},
        {"refused by the handler",
         {file},
         {false, 0, QStringLiteral("no")},
         R"({"error":"no","ok":false,"op":"rulesReplaced"})",
         true},
        {"no descriptor", {}, {}, "", false},
        {"a pipe", {pipeEnds[0]}, {}, "", false},
        {"two files", {file, file}, {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rulesAsked.clear();
        rulesAnswer = c.answer;
        const int control = connectControl();
        sendWith(control, replaceRulesMessage(), c.fds);
        const QByteArray reply = answerOn(control);
        if (c.asked) {
            EXPECT_EQ(reply, c.reply);
            EXPECT_EQ(rulesAsked, std::vector<QByteArray>{"[]"});
        } else {
            EXPECT_TRUE(reply.contains(R"("ok":false)")) << reply.constData();
            EXPECT_TRUE(rulesAsked.empty());
        }
    }
    for (int fd : {file, pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

// A change that loosens the rules is put in force only once the user confirmed it, for the process that connected
// (pid, start time, uid); a tightening one needs no confirmation. The prompt's refusal comes back as a refusal
// the application can tell apart ("confirmed":false).
TEST_F(ControlServiceTest, LooseningChangesAndRegistrationsAreConfirmedForTheConnectingProcess)
{
    makeService(getuid(), ownExecutable());
    const int file = memfd_create("rules", MFD_CLOEXEC);
    ASSERT_EQ(::write(file, "[]", 2), 2);
    struct Case {
        const char* name;
        bool loosens;
        bool grant;
        QByteArray reply;
        std::vector<bool> handlerCalls;  // loosenAuthorized of each call of the rules handler
        std::size_t asked;               // the user was asked
    } cases[] = {
        {"tightening", false, false, R"({"ok":true,"op":"rulesReplaced","rules":3})", {false}, 0},
        {"loosening, confirmed", true, true, R"({"ok":true,"op":"rulesReplaced","rules":3})", {false, true}, 1},
        {"loosening, refused", true, false,
         R"({"confirmed":false,"error":"the change was not confirmed: the user did not confirm it","ok":false,)"
         R"("op":"rulesReplaced"})",
         {false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard guard(authLock);
            rulesAsked.clear();
            rulesAuthorized.clear();
            subjects.clear();
            loosens = c.loosens;
            grant = c.grant;
        }
        const int control = connectControl();
        sendWith(control, replaceRulesMessage(), {file});
        EXPECT_EQ(answerOn(control), c.reply);
        std::lock_guard guard(authLock);
        EXPECT_EQ(rulesAuthorized, c.handlerCalls);
        ASSERT_EQ(subjects.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(subjects[0].pid, getpid());
            EXPECT_EQ(subjects[0].startTime, processStartTime(getpid()).value_or(0));
            EXPECT_EQ(subjects[0].uid, getuid());
        }
    }

    // Registering as the decision channel: refused, nothing is registered; confirmed, once per run of the
    // application, however many connections it makes.
    grant = false;
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    open.push_back(pair[0]);
    sendWith(connectControl(), registerMessage(), {pair[1]});
    ::close(pair[1]);
    // Why, then the end.
    const QByteArray refusal = answerOn(pair[0]);
    EXPECT_TRUE(refusal.startsWith(R"({"error":"the registration was not confirmed: )") &&
                refusal.endsWith(R"(","op":"registrationRefused"})"))
        << refusal.constData();
    EXPECT_TRUE(hungUp(pair[0])) << "the refused registration's descriptor is closed";
    EXPECT_FALSE(service->hasDecisionMaker());
    EXPECT_TRUE(pumpUntil([&] { return linesWith("registration as the decision channel refused") == 1; }));
    grant = true;
    subjects.clear();
    registerEndpoint(connectControl());
    registerEndpoint(connectControl());
    EXPECT_TRUE(service->hasDecisionMaker());
    std::lock_guard guard(authLock);
    EXPECT_EQ(subjects.size(), 1u) << "asked once per run of the application";
    ::close(file);
}

// The subject is the process that connected, checked at every message: a connection handed on by a process that
// has ended, or that now runs another program, changes nothing and asks nobody.
TEST_F(ControlServiceTest, AConnectionWhoseProcessEndedOrChangedProgramIsRefusedAtItsNextMessage)
{
    makeService(getuid(), ownExecutable());
    loosens = true;
    const int file = memfd_create("rules", MFD_CLOEXEC);
    ASSERT_EQ(::write(file, "[]", 2), 2);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    for (const bool execs : {false, true}) {
        SCOPED_TRACE(execs ? "the connecting process runs another program" : "the connecting process ended");
        // The child connects (the filter accepts it: it runs the application) and hands the connection back.
        int pass[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pass), 0);
        int ready[2];
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        const pid_t child = fork();
        if (child == 0) {
            // System calls only: another thread may hold a lock at the fork.
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
            char control[CMSG_SPACE(sizeof(int))] = {};
            char one = 'x';
            iovec iov{&one, 1};
            msghdr m{};
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&m);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
            if (sendmsg(pass[1], &m, 0) != 1) _exit(4);
            char go;
            if (::read(ready[0], &go, 1) != 1) _exit(5);
            if (execs) {
                const char* argv[] = {"sleep", "30", nullptr};
                execv("/bin/sleep", const_cast<char* const*>(argv));
            }
            _exit(0);
        }
        ::close(pass[1]);
        ::close(ready[0]);
        pollfd handed{pass[0], POLLIN, 0};
        ASSERT_EQ(poll(&handed, 1, 5000), 1);
        const std::vector<int> got = receiveUnixDatagram(pass[0], 16, 2).fds;
        ::close(pass[0]);
        ASSERT_EQ(got.size(), 1u);
        const int control = got[0];
        open.push_back(control);
        pump();
        ASSERT_EQ(::write(ready[1], "g", 1), 1);
        ::close(ready[1]);
        if (execs) {
            ASSERT_TRUE(test::pumpUntil([&] {
                return QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).symLinkTarget() != ownExecutable();
            }));
        } else {
            ASSERT_EQ(waitpid(child, nullptr, 0), child);
        }
        {
            std::lock_guard guard(authLock);
            rulesAsked.clear();
            subjects.clear();
        }
        sendWith(control, replaceRulesMessage(), {file});
        const QByteArray reply = answerOn(control);
        EXPECT_TRUE(reply.contains(R"("ok":false)")) << reply.constData();
        EXPECT_TRUE(reply.contains("not the application's")) << reply.constData();
        EXPECT_TRUE(hungUp(control));
        std::lock_guard guard(authLock);
        EXPECT_TRUE(rulesAsked.empty());
        EXPECT_TRUE(subjects.empty());
        if (execs) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    ::close(file);
}

// Other users connecting and hanging up as fast as they can: each is hung up on, no line each, no error line.
TEST_F(ControlServiceTest, AStormFromAnotherUserWritesNoLineEach)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    // The other user reaches the socket through folders every user may search, whatever the temporary folder is.
    test::FixtureRoot shared;
    TC_SKIP_WITHOUT_FIXTURE_ROOT(shared);
    socketPath = shared.file(QStringLiteral("control.sock"));
    makeService(1000, ownExecutable());
    constexpr int kConnections = 500;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    // The child only makes system calls: another thread may hold a lock at the fork.
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
        for (int i = 0; i < kConnections; ++i) {
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
            send(fd, "{\"op\":\"registerDecisionEndpoint\"}", 33, MSG_NOSIGNAL);
            ::close(fd);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pump();
    EXPECT_FALSE(service->hasDecisionMaker());
    service.reset();
    EXPECT_LE(lines.size(), 2u) << "the listener's start, at most one summary";
    EXPECT_TRUE(errors.empty());
}

TEST(LogLimiterTest, AFewLinesAnIntervalAndOneSummary)
{
    std::vector<QString> lines;
    setLogSink([&](LogLevel, const QString&, const QString& text) { lines.push_back(text); });
    const auto t0 = LogLimiter::Clock::now();
    LogLimiter refused(LogLevel::warning, "xpc", QStringLiteral("%1 more"), 2);
    LogLimiter counted(LogLevel::warning, "xpc", QStringLiteral("counted %1"), 0);
    for (int i = 0; i < 1000; ++i) {
        refused.write(QStringLiteral("line %1").arg(i), t0 + std::chrono::milliseconds(i));
        counted.count(t0 + std::chrono::milliseconds(i));
    }
    EXPECT_EQ(lines, (std::vector<QString>{QStringLiteral("line 0"), QStringLiteral("line 1")}));
    refused.flush(t0 + std::chrono::seconds(59));
    EXPECT_EQ(lines.size(), 2u) << "not before the interval is over";
    refused.flush(t0 + LogLimiter::kInterval);
    counted.flush(t0 + LogLimiter::kInterval);
    refused.flush(t0 + 2 * LogLimiter::kInterval);
    EXPECT_EQ(lines, (std::vector<QString>{QStringLiteral("line 0"), QStringLiteral("line 1"),
                                           QStringLiteral("998 more"), QStringLiteral("counted 1000")}));
    // A new interval starts with lines of its own.
    refused.write(QStringLiteral("again"), t0 + 3 * LogLimiter::kInterval);
    EXPECT_EQ(lines.back(), QStringLiteral("again"));
    setLogSink(nullptr);
}

}  // namespace
}  // namespace tc::filter
