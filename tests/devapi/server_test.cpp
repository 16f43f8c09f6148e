#include "devapi/devapi_server.h"
#include "devapi/devapi_settings.h"
#include "tests/devapi/fake_backend.h"

#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tc {
namespace {

// A blocking loopback client.
class Client {
public:
    explicit Client(quint16 port, const char* address = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &addr.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += n;
        }
    }
    void halfClose() { ::shutdown(fd_, SHUT_WR); }
    void setTimeout(int ms)
    {
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    // Everything until the server closes; `timedOut` tells whether the wait ended without a close.
    QByteArray readAll(bool* timedOut = nullptr)
    {
        QByteArray out;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                out.append(buf, n);
                continue;
            }
            if (timedOut) *timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return out;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray request(const QByteArray& target, quint16 port, const QByteArray& method = "GET")
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
}

class ServerTest : public ::testing::Test {
protected:
    void startServer(DevAPIServer::Limits limits = {})
    {
        server = std::make_unique<DevAPIServer>(backend, limits);
        port = freePort();
        server->setPort(port);
        server->start();
        ASSERT_TRUE(test::pumpUntil([&] { return server->isRunning(); })) << server->lastError().value_or(QString()).toStdString();
    }

    test::FakeBackend backend;
    std::unique_ptr<DevAPIServer> server;
    quint16 port = 0;
};

TEST_F(ServerTest, SettingsStateAndInvalidPorts)
{
    server = std::make_unique<DevAPIServer>(backend);
    EXPECT_EQ(server->port(), 19872);
    EXPECT_EQ(server->baseURLString(), QStringLiteral("http://127.0.0.1:19872"));
    EXPECT_FALSE(server->enabled());
    server->setEnabled(true);
    EXPECT_EQ(backend.defaults().boolValue(QString::fromLatin1(DevAPISettings::kEnabledKey)), true);

    for (qint64 bad : {0LL, -1LL, 70000LL}) {
        server->setPort(bad);
        server->start();
        EXPECT_FALSE(server->isRunning());
        EXPECT_EQ(server->lastError(), QStringLiteral("Invalid port %1").arg(bad));
    }
    EXPECT_EQ(backend.defaults().intValue(QString::fromLatin1(DevAPISettings::kPortKey)), 70000);

    // A port another program holds: the failure is published, nothing runs.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    server->setPort(holder.serverPort());
    server->start();
    ASSERT_TRUE(test::pumpUntil([&] { return server->lastError() != QStringLiteral("Invalid port 70000"); }));
    EXPECT_FALSE(server->isRunning());
    EXPECT_TRUE(server->lastError().has_value());
}

TEST_F(ServerTest, AnswersOneRequestPerConnectionAndRefreshesWhenReady)
{
    startServer();
    EXPECT_EQ(server->lastError(), std::nullopt);
    test::pumpFor(20);
    EXPECT_EQ(backend.calls, QStringList({QStringLiteral("refreshNetwork"), QStringLiteral("refreshDashboard")}));

    // Three segments are gathered and answered once.
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET /v1/health HTTP/1.1\r\n");
    QThread::msleep(30);
    client.send("Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n");
    QThread::msleep(30);
    client.send("\r\n");
    const QByteArray reply = client.readAll();
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "));
    EXPECT_EQ(reply.count("HTTP/1.1"), 1);
    const qsizetype headerEnd = reply.indexOf("\r\n\r\n");
    const qsizetype length = reply.mid(reply.indexOf("Content-Length: ") + 16).split('\r').front().toLongLong();
    EXPECT_EQ(reply.size() - headerEnd - 4, length);

    // Without a blank line the answer comes when the client half-closes.
    Client half(port);
    half.send("GET /v1/nothing HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port));
    half.halfClose();
    EXPECT_TRUE(half.readAll().startsWith("HTTP/1.1 404 Not Found\r\n"));

    // Foreign Host: refused before routing.
    Client foreign(port);
    foreign.send("POST /v1/actions/refresh HTTP/1.1\r\nHost: evil.example\r\n\r\n");
    EXPECT_TRUE(foreign.readAll().startsWith("HTTP/1.1 403 Forbidden\r\n"));

    // An accepted action runs on the main thread after its 202.
    backend.calls.clear();
    Client action(port);
    action.send(request("/v1/actions/scan/storage", port, "POST"));
    EXPECT_TRUE(action.readAll().startsWith("HTTP/1.1 202 Accepted\r\n"));
    ASSERT_TRUE(test::pumpUntil([&] { return !backend.calls.isEmpty(); }));
    EXPECT_EQ(backend.calls, QStringList({QStringLiteral("scanStorage")}));

    // A client that connects and closes gets nothing and does not disturb the next one.
    { Client silent(port); silent.halfClose(); EXPECT_TRUE(silent.readAll().isEmpty()); }
    Client after(port);
    after.send(request("/v1/health", port));
    EXPECT_TRUE(after.readAll().startsWith("HTTP/1.1 200 OK"));
}

TEST_F(ServerTest, RequestSizeLimitIsOneMebibyte)
{
    startServer();
    const QByteArray exact(DevAPIServer::kMaxRequestBytes, 'a');
    Client atLimit(port);
    atLimit.send(exact);
    atLimit.halfClose();
    EXPECT_TRUE(atLimit.readAll().startsWith("HTTP/1.1 "));  // still handled (no Host: refused, but answered)

    Client over(port);
    over.send(exact + "a");
    over.halfClose();
    EXPECT_TRUE(over.readAll().isEmpty());
}

TEST_F(ServerTest, IdleConnectionsCloseAndTheCapPausesAccepting)
{
    startServer({/*maxConnections=*/2, /*idleTimeoutMs=*/700});
    Client idle(port);
    bool timedOut = true;
    EXPECT_TRUE(idle.readAll(&timedOut).isEmpty());
    EXPECT_FALSE(timedOut);  // the server closed it, well before the client's 5 s

    auto a = std::make_unique<Client>(port);
    auto b = std::make_unique<Client>(port);
    QThread::msleep(50);
    Client third(port);  // queued in the backlog, not yet accepted
    third.send(request("/v1/health", port));
    third.setTimeout(150);
    EXPECT_TRUE(third.readAll(&timedOut).isEmpty());
    EXPECT_TRUE(timedOut);
    a.reset();
    b.reset();
    third.setTimeout(5000);
    EXPECT_TRUE(third.readAll().startsWith("HTTP/1.1 200 OK"));
}

TEST_F(ServerTest, ListensOnLoopbackOnlyAndRestartsCleanly)
{
    startServer();
    Client other(port, "127.0.0.2");
    EXPECT_FALSE(other.connected());

    server->start();  // start twice: the first listener goes, the second serves
    ASSERT_TRUE(test::pumpUntil([&] { return server->isRunning(); }));
    Client client(port);
    client.send(request("/v1/health", port));
    EXPECT_TRUE(client.readAll().startsWith("HTTP/1.1 200 OK"));

    server->stop();
    EXPECT_FALSE(server->isRunning());
    test::pumpFor(50);
    Client refused(port);
    EXPECT_FALSE(refused.connected());
}

}  // namespace
}  // namespace tc
