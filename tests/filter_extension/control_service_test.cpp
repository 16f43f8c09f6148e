#include "filter-extension/daemon/control_service.h"
#include "filter-extension/daemon/filter_log.h"
#include "tests/support/test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tc::filter {
namespace {

QString ownExecutable() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

// The application's side, done by hand: connect, send the registration with descriptors.
class ControlServiceTest : public ::testing::Test {
protected:
    ControlServiceTest()
    {
        setLogSink([this](LogLevel, const QString&, const QString& text) { lines.push_back(text); });
    }
    ~ControlServiceTest() override
    {
        service.reset();
        setLogSink(nullptr);
        for (int fd : open) ::close(fd);
    }

    void makeService(uid_t uid, const QString& exe)
    {
        service = std::make_unique<ControlService>(
            loop, uid, exe, [this](quint64 q, std::optional<bool> a) { answers.emplace_back(q, a); });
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

    // Sends `message` with the given descriptors on the control connection.
    void sendWith(int control, const QByteArray& message, const std::vector<int>& fds)
    {
        iovec iov{const_cast<char*>(message.constData()), std::size_t(message.size())};
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * 4)] = {};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        if (!fds.empty()) {
            msg.msg_control = space;
            msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        ASSERT_GE(sendmsg(control, &msg, MSG_NOSIGNAL), 0);
        pump();
    }

    // Registers a new endpoint; returns our end.
    int registerEndpoint(int control)
    {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        sendWith(control, registerMessage(), {pair[1]});
        ::close(pair[1]);
        open.push_back(pair[0]);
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
    std::vector<QString> lines;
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
    pump();
    EXPECT_EQ(answers.back(), std::make_pair(*q3, std::optional<bool>()));
    EXPECT_FALSE(service->hasDecisionMaker());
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
    EXPECT_FALSE(service->hasDecisionMaker());
    ::close(pair[1]);
    ::close(extra[1]);
    ::close(stream[1]);
    // Every descriptor that came with them was closed by the filter: our ends see the end.
    char c;
    EXPECT_EQ(recv(pair[0], &c, 1, MSG_DONTWAIT), 0);
    EXPECT_EQ(recv(extra[0], &c, 1, MSG_DONTWAIT), 0);
    EXPECT_EQ(recv(stream[0], &c, 1, MSG_DONTWAIT), 0);
    for (int fd : {pair[0], extra[0], stream[0]}) ::close(fd);
}

TEST_F(ControlServiceTest, PeersOfAnotherUserOrProgramAreRefusedAndLogged)
{
    struct Case {
        const char* name;
        uid_t uid;
        QString exe;
    } cases[] = {
        {"another program", getuid(), QStringLiteral("/usr/bin/true")},
        {"another user", getuid() + 1, ownExecutable()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        service.reset();
        makeService(c.uid, c.exe);
        const int control = connectControl();
        char b;
        EXPECT_EQ(recv(control, &b, 1, MSG_DONTWAIT), 0) << "the filter hung up";
        EXPECT_FALSE(service->hasDecisionMaker());
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith(QLatin1String("control connection refused"));
        }));
    }
}

}  // namespace
}  // namespace tc::filter
