#include "devapi/devapi_server.h"
#include "devapi/devapi_settings.h"
#include "tests/devapi/fake_backend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace tc {
namespace {

// A blocking loopback client.
class Client {
public:
    // `receiveBuffer` > 0 shrinks the receive buffer (and so the window) before connecting.
    explicit Client(quint16 port, const char* address = "127.0.0.1", int receiveBuffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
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
    int fd() const { return fd_; }
    // True once the server has closed or reset the connection; waits up to `ms` (0: just looks). Bytes that
    // arrived are left unread.
    bool closedByServer(int ms)
    {
        pollfd p{fd_, POLLRDHUP, 0};
        return ::poll(&p, 1, ms) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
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
        ASSERT_TRUE(test::pumpUntil([&] { return server->isRunning(); }))
            << server->lastError().value_or(QString()).toStdString();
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
    EXPECT_TRUE(
        reply.startsWith("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "));
    EXPECT_EQ(reply.count("HTTP/1.1"), 1);
    const qsizetype headerEnd = reply.indexOf("\r\n\r\n");
    const qsizetype length = reply.mid(reply.indexOf("Content-Length: ") + 16).split('\r').front().toLongLong();
    EXPECT_EQ(reply.size() - headerEnd - 4, length);

    // A blank line split inside its four bytes is still found (the search covers the last bytes already read).
    Client split(port);
    split.send("GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r");
    QThread::msleep(30);
    split.send("\n");
    EXPECT_TRUE(split.readAll().startsWith("HTTP/1.1 200 OK\r\n"));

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
    {
        Client silent(port);
        silent.halfClose();
        EXPECT_TRUE(silent.readAll().isEmpty());
    }
    Client after(port);
    after.send(request("/v1/health", port));
    EXPECT_TRUE(after.readAll().startsWith("HTTP/1.1 200 OK"));
}

// A browser page may call the API only from the API's own origin: a page of any other origin (another loopback
// port included, which any local user can serve) is refused for GET and POST alike and never gets an
// Access-Control-Allow-Origin; the user's own scripts (no Origin) and the API's own origin are served.
TEST_F(ServerTest, OnlyTheOwnOriginOrNoneMayCall)
{
    backend.writeReport(QStringLiteral("storage"), "{\"secret\":true}");
    startServer();
    test::pumpFor(20);
    backend.calls.clear();
    const QByteArray portText = QByteArray::number(port);
    const auto ask = [&](const QByteArray& method, const QByteArray& target, const QByteArray& origin) {
        Client client(port);
        QByteArray bytes = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + portText + "\r\n";
        if (!origin.isEmpty()) bytes += "Origin: " + origin + "\r\n";
        client.send(bytes + "\r\n");
        return client.readAll();
    };
    const QByteArray foreignOrigins[] = {"http://127.0.0.1:" + QByteArray::number(port == 8000 ? 8001 : 8000),
                                         "http://localhost:3000",
                                         "https://127.0.0.1:" + portText,
                                         "http://[::1]:" + portText,
                                         "null",
                                         "http://evil.example"};
    for (const QByteArray& origin : foreignOrigins) {
        SCOPED_TRACE(origin.constData());
        const std::pair<QByteArray, QByteArray> requests[] = {{"GET", "/v1/reports/storage"},
                                                              {"POST", "/v1/actions/scan/storage"},
                                                              {"OPTIONS", "/v1/actions/scan/storage"}};
        for (const auto& [method, target] : requests) {
            const QByteArray reply = ask(method, target, origin);
            EXPECT_TRUE(reply.startsWith("HTTP/1.1 403 Forbidden\r\n")) << reply.left(100).constData();
            EXPECT_FALSE(reply.contains("Access-Control-Allow-Origin")) << reply.constData();
            EXPECT_FALSE(reply.contains("secret"));
        }
    }
    test::pumpFor(20);
    EXPECT_TRUE(backend.calls.isEmpty()) << backend.calls.join(QLatin1Char(',')).toStdString();

    // No Origin (curl, scripts): served, with no origin header at all.
    QByteArray reply = ask("GET", "/v1/reports/storage", {});
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(reply.endsWith("{\"secret\":true}"));
    EXPECT_FALSE(reply.contains("Access-Control-Allow-Origin"));
    // The API's own origin, by either name: served, and the origin (never a wildcard) is allowed to read.
    for (const QByteArray& own : {"http://127.0.0.1:" + portText, "http://localhost:" + portText}) {
        reply = ask("GET", "/v1/reports/storage", own);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n")) << reply.left(100).constData();
        EXPECT_TRUE(reply.contains("\r\nAccess-Control-Allow-Origin: " + own + "\r\nVary: Origin\r\n"));
        reply = ask("POST", "/v1/actions/scan/storage", own);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 202 Accepted\r\n"));
        // A preflight gets the same answer as any other method the route does not take; the OpenAPI document lists
        // no OPTIONS operation either.
        reply = ask("OPTIONS", "/v1/actions/scan/storage", own);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 405 Method Not Allowed\r\n"));
    }
    ASSERT_TRUE(test::pumpUntil([&] { return backend.calls.size() == 2; }));
    reply = ask("GET", "/openapi.json", {});
    EXPECT_FALSE(reply.contains("\"options\""));
    EXPECT_FALSE(reply.contains("Access-Control-Allow-Origin: *"));
}

// A control byte in the target, sent as it is or percent-encoded, is refused before routing: a NUL would otherwise
// end a report's file name before its ".json".
TEST_F(ServerTest, ControlBytesInTheTargetAreRefused)
{
    startServer();
    QFile bare(backend.reports().directory() + QStringLiteral("/volume-x"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.write("{\"not\":\"a report\"}");
    bare.close();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
    const QByteArray targets[] = {QByteArray("/v1/reports/volumes/x\0", 22),
                                  "/v1/reports/volumes/x%00",
                                  "/v1/reports/volumes/x%0a",
                                  "/v1/reports/volumes/x%7F",
                                  "/v1/health?x=%1b",
                                  "/v1/health\x01"};
    for (const QByteArray& target : targets) {
        SCOPED_TRACE(target.toPercentEncoding().constData());
        Client client(port);
        client.send("GET " + target + " HTTP/1.1\r\n" + host);
        const QByteArray reply = client.readAll();
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 400 Bad Request\r\n")) << reply.left(100).constData();
        EXPECT_TRUE(reply.contains("control character"));
        EXPECT_FALSE(reply.contains("a report"));
    }
    Client plain(port);
    plain.send("GET /v1/reports/volumes/x%41 HTTP/1.1\r\n" + host);
    EXPECT_TRUE(plain.readAll().startsWith("HTTP/1.1 404 Not Found\r\n"));
}

// A report is sent from its file: clients that do not read hold no copy of it, and the server goes on answering
// others meanwhile; a client that reads gets the file byte for byte.
TEST_F(ServerTest, LargeReportsStreamToSlowReadersWithoutCopies)
{
    QByteArray report = "{\"items\":[";
    while (report.size() < 8 * 1024 * 1024) report += "{\"path\":\"/home/ann/some/long/folder/name\",\"size\":123456},";
    report.chop(1);
    report += "]}";
    backend.writeReport(QStringLiteral("storage"), report);
    startServer();
    const auto residentKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return qint64(0);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
        return qint64(0);
    };
    const qint64 before = residentKiB();
    std::vector<std::unique_ptr<Client>> stalled;
    for (int i = 0; i < 40; ++i) {
        stalled.push_back(std::make_unique<Client>(port, "127.0.0.1", 4096));
        stalled.back()->send(request("/v1/reports/storage", port));
    }
    QElapsedTimer timer;
    timer.start();
    Client health(port);
    health.send(request("/v1/health", port));
    EXPECT_TRUE(health.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_LT(timer.elapsed(), 5000);
    QThread::msleep(300);  // every stalled request has been answered as far as its client lets it
    // Forty copies of the report would be 320 MiB.
    EXPECT_LT(residentKiB() - before, 64 * 1024);
    Client reader(port);
    reader.send(request("/v1/reports/storage", port));
    const QByteArray reply = reader.readAll();
    ASSERT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(reply.mid(reply.indexOf("\r\n\r\n") + 4), report);
    EXPECT_TRUE(reply.contains("\r\nContent-Length: " + QByteArray::number(report.size()) + "\r\n"));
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

// Each kind of stalled client costs only its own connection: a second client is answered while it stalls, and the
// stalled connection is closed at its fixed deadline (bytes that trickle in do not renew it).
TEST_F(ServerTest, AStalledClientNeverDelaysAnotherAndIsClosedAtItsDeadline)
{
    constexpr int kDeadlineMs = 800;
    // A report far larger than what the socket buffers of a client that never reads can take.
    backend.writeReport(QStringLiteral("storage"), "[" + QByteArray((8 << 20) - 2, ' ') + "]");
    startServer({/*maxConnections=*/128, /*deadlineMs=*/kDeadlineMs});
    {
        // The first look at a report file checks that it is JSON (once per version of the file): work, not a stall.
        Client first(port);
        first.send(request("/v1/health", port));
        ASSERT_TRUE(first.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
    }

    struct Stall {
        const char* name;
        QByteArray sends;
        bool dribbles = false;  // then one more byte every 50 ms for as long as the connection lasts
        int receiveBuffer = 0;
    };
    const Stall stalls[] = {
        {"nothing", ""},
        {"one byte", "G"},
        {"a request line only", "GET /v1/health HTTP/1.1\r\n"},
        {"1 MiB without a blank line", QByteArray(DevAPIServer::kMaxRequestBytes, 'a')},
        {"one byte every 50 ms", "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1", true},
        {"never reads its answer", request("/v1/reports/storage", port), false, 4096},
    };
    for (const Stall& stall : stalls) {
        SCOPED_TRACE(stall.name);
        QElapsedTimer sinceConnect;
        sinceConnect.start();
        Client stalled(port, "127.0.0.1", stall.receiveBuffer);
        ASSERT_TRUE(stalled.connected());
        stalled.send(stall.sends);
        if (stall.receiveBuffer > 0) {
            // Producing its answer is work, not a stall: time the other client from when the answer is on its way.
            pollfd p{stalled.fd(), POLLIN, 0};
            ASSERT_EQ(::poll(&p, 1, 5000), 1);
        }

        QElapsedTimer answer;
        answer.start();
        Client other(port);
        other.send(request("/v1/health", port));
        EXPECT_TRUE(other.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
        const qint64 answeredMs = answer.elapsed();
        // Served while the stalled client still holds its connection: a worker that waited on it would answer
        // only at its deadline. The margin leaves room for a loaded machine; speed is measured in bench/.
        EXPECT_LT(answeredMs, kDeadlineMs / 2) << "the second client waited " << answeredMs << " ms";
        EXPECT_FALSE(stalled.closedByServer(0)) << "closed before its deadline";

        bool closed = false;
        while (!closed && sinceConnect.elapsed() < kDeadlineMs + 3000) {
            closed = stalled.closedByServer(stall.dribbles ? 50 : kDeadlineMs + 3000);
            if (!closed && stall.dribbles) ::send(stalled.fd(), "x", 1, MSG_NOSIGNAL);
        }
        const qint64 closedMs = sinceConnect.elapsed();
        EXPECT_TRUE(closed) << "still open after " << closedMs << " ms";
        EXPECT_GE(closedMs, kDeadlineMs - 50);
        EXPECT_LE(closedMs, kDeadlineMs + 2000);
    }
}

// At the cap a new connection is taken at once and the oldest one makes way: clients that hold every slot
// without finishing cannot keep anyone out.
TEST_F(ServerTest, AtTheCapTheOldestConnectionMakesWay)
{
    startServer({/*maxConnections=*/2, /*deadlineMs=*/10'000});
    Client oldest(port);
    oldest.send("G");
    Client second(port);
    second.send("G");
    Client third(port);
    third.send(request("/v1/health", port));
    EXPECT_TRUE(third.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(oldest.closedByServer(5000));
    bool timedOut = false;
    EXPECT_TRUE(oldest.readAll(&timedOut).isEmpty());  // cut without an answer
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(second.closedByServer(0));

    // A connection that has its whole answer and has not closed yet makes way first (closed normally), before one
    // that still waits for its request.
    Client answered(port);
    answered.send(request("/v1/health", port));
    EXPECT_TRUE(answered.readAll().startsWith("HTTP/1.1 200 OK\r\n"));  // then the server waits for it to close
    Client next(port);
    next.send(request("/v1/health", port));
    EXPECT_TRUE(next.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(second.closedByServer(0));
}

// The application starts child processes; between fork and exec a child holds copies of the server's sockets. A
// connection the server closes meanwhile must be forgotten all the same (its events would otherwise keep coming
// for a connection already freed).
TEST_F(ServerTest, AConnectionClosedWhileAChildHoldsItsSocketIsForgotten)
{
    startServer();
    Client held(port);
    held.send("GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n");
    Client ready(port);  // once it is answered, `held` has been accepted too
    ready.send(request("/v1/health", port));
    ASSERT_TRUE(ready.readAll().startsWith("HTTP/1.1 200 OK"));

    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        for (;;) ::pause();  // holds every descriptor until it is killed
    }
    ASSERT_GT(child, 0);
    held.halfClose();  // the server answers and closes its side
    EXPECT_TRUE(held.readAll().startsWith("HTTP/1.1 200 OK"));
    for (int i = 0; i < 20; ++i) {
        Client next(port);
        next.send(request("/v1/health", port));
        EXPECT_TRUE(next.readAll().startsWith("HTTP/1.1 200 OK"));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Runs `body` in a forked child that has become `uid`, with the child's end of a pipe; gives what the child wrote
// there, or none when the child could not become that user or failed (then `why` says so). `body` returns the
// child's exit status and may use system calls only.
std::optional<QByteArray> runAsUser(uid_t uid, gid_t gid, const std::function<int(int out)>& body, std::string& why)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        why = "no pipe";
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child keeps none of the server's sockets (a listener it held would outlive a failed test) and cannot
        // outlive a stuck server.
        ::alarm(20);
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != channel[1]) ::close(fd);
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        ::_exit(body(channel[1]));
    }
    ::close(channel[1]);
    QByteArray reply;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = WIFEXITED(status) && WEXITSTATUS(status) == 3
                  ? "this process cannot switch to another uid"
                  : "the child failed with status " + std::to_string(WEXITSTATUS(status));
        return std::nullopt;
    }
    return reply;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

// One request made as `uid`: the reply, up to the server's close.
std::optional<QByteArray> requestAsUser(uid_t uid, gid_t gid, quint16 port, const QByteArray& bytes, std::string& why)
{
    return runAsUser(
        uid, gid,
        [&](int out) {
            const int fd = connectTo(port);
            if (fd < 0) return 4;
            // The server may have closed the connection before the request arrives: that is a refusal too.
            ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                if (::write(out, buffer, size_t(n)) != n) return 6;
            }
            return 0;
        },
        why);
}

// Only the user who runs the server is served: another user's client is reset before any routing (nothing is sent
// to it), so it can neither read a report nor start an action.
TEST_F(ServerTest, AnotherUsersClientIsRefusedBeforeRouting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a client of a second uid needs root to make it (running as uid " << ::geteuid() << ")";
    backend.writeReport(QStringLiteral("storage"), "{\"secret\":true}");
    startServer();
    test::pumpFor(20);  // the refreshes started when the listener became ready
    backend.calls.clear();

    for (const QByteArray& target : {QByteArray("/v1/reports/storage"), QByteArray("/v1/actions/scan/leftovers")}) {
        SCOPED_TRACE(target.constData());
        std::string why;
        const auto reply =
            requestAsUser(65534, 65534, port, request(target, port, target.contains("actions") ? "POST" : "GET"), why);
        if (!reply) GTEST_SKIP() << why;
        EXPECT_TRUE(reply->isEmpty()) << reply->left(200).constData();
    }

    // The user's own client is served as before, and its action is the only one handed over.
    Client own(port);
    own.send(request("/v1/reports/storage", port));
    EXPECT_TRUE(own.readAll().endsWith("{\"secret\":true}"));
    Client action(port);
    action.send(request("/v1/actions/scan/storage", port, "POST"));
    EXPECT_TRUE(action.readAll().startsWith("HTTP/1.1 202 Accepted\r\n"));
    ASSERT_TRUE(test::pumpUntil([&] { return !backend.calls.isEmpty(); }));
    EXPECT_EQ(backend.calls, QStringList({QStringLiteral("scanStorage")}));
}

// Another user's connection is reset when it is accepted, whether or not it ever sends: it holds no slot, so a
// flood of them neither waits out the deadline nor pushes the user's own connections out.
TEST_F(ServerTest, AnotherUsersConnectionsHoldNoSlot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a client of a second uid needs root to make it (running as uid " << ::geteuid() << ")";
    startServer({/*maxConnections=*/3, /*deadlineMs=*/10'000});
    Client first(port);
    first.send("G");
    Client second(port);
    second.send("G");

    constexpr int kForeign = 20;
    std::string why;
    // Each line: whether the server closed that silent connection within 2 s, then what it had sent.
    const auto report = runAsUser(
        65534, 65534,
        [&](int out) {
            int fds[kForeign];
            for (int& fd : fds) {
                fd = connectTo(port);
                if (fd < 0) return 4;
            }
            for (int fd : fds) {
                pollfd p{fd, POLLRDHUP, 0};
                const bool closed = ::poll(&p, 1, 2000) == 1;
                char buffer[512];
                const ssize_t n = closed ? ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) : 0;
                const char* line = !closed                        ? "open\n"
                                   : n < 0 && errno == ECONNRESET ? "reset\n"
                                   : n > 0                        ? "closed with an answer\n"
                                                                  : "closed\n";
                if (::write(out, line, std::strlen(line)) < 0) return 6;
            }
            return 0;
        },
        why);
    if (!report) GTEST_SKIP() << why;
    const QList<QByteArray> lines = report->trimmed().split('\n');
    ASSERT_EQ(lines.size(), kForeign);
    for (const QByteArray& line : lines) EXPECT_EQ(line, "reset");

    // The user's two stalled connections are still there, and a third is served beside them.
    EXPECT_FALSE(first.closedByServer(0));
    EXPECT_FALSE(second.closedByServer(0));
    Client third(port);
    third.send(request("/v1/health", port));
    EXPECT_TRUE(third.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(first.closedByServer(0));
    EXPECT_FALSE(second.closedByServer(0));
}

// Other users' connections are reset by a thread that does nothing but accept: while the worker is busy answering a
// request they are reset at once, so they never fill the listen queue ahead of the user's connection, which is
// accepted behind them and answered as soon as the worker is free.
TEST_F(ServerTest, OtherUsersConnectionsAreResetAtOnceWhileTheWorkerIsBusy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a client of a second uid needs root to make it (running as uid " << ::geteuid() << ")";
    backend.writeReport(QStringLiteral("storage"), "{\"own\":true}");
    startServer();
    // The worker is held in a request while the listen queue fills.
    backend.holdVolumeLookups = true;
    struct Release {
        test::FakeBackend& backend;
        ~Release() { backend.volumeLookupsLet = 1'000'000; }  // however the test ends, the worker is let go
    } release{backend};
    Client holder(port);
    holder.send(request("/v1/reports/volumes/held", port));
    ASSERT_TRUE(test::pumpUntil([&] { return backend.volumeLookups.load() >= 1; }));

    // Another user's connections, silent; each "g" from the test asks the child how many the server has closed
    // (at once, then within 3 s) and how many of those were reset.
    constexpr int kForeign = 150;
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != toChild[0] && fd != fromChild[1]) ::close(fd);
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int fds[kForeign];
        for (int& fd : fds) {
            fd = connectTo(port);
            if (fd < 0) ::_exit(4);
        }
        int seen[kForeign] = {};  // 0: open, 1: closed, 2: reset
        for (const int wait : {3000, 0}) {
            char go = 0;
            if (::write(fromChild[1], "c", 1) != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(5);
            // What each connection showed is kept: the reset is reported by the first receive only.
            for (int i = 0; i < kForeign; ++i) {
                if (seen[i] != 0) continue;
                pollfd p{fds[i], POLLRDHUP, 0};
                if (::poll(&p, 1, wait) != 1) continue;
                char buffer[16] = {};
                seen[i] = ::recv(fds[i], buffer, sizeof buffer, MSG_DONTWAIT) < 0 && errno == ECONNRESET ? 2 : 1;
            }
            int closed = 0;
            int reset = 0;
            for (const int state : seen) {
                closed += state != 0 ? 1 : 0;
                reset += state == 2 ? 1 : 0;
            }
            const std::string line = std::to_string(closed) + " " + std::to_string(reset) + "\n";
            if (::write(fromChild[1], line.data(), line.size()) != ssize_t(line.size())) ::_exit(6);
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // "c" once the child is ready for a question, then the answer's line.
    const auto ask = [&]() -> std::string {
        std::string out;
        char c = 0;
        if (::read(fromChild[0], &c, 1) != 1 || c != 'c' || ::write(toChild[1], "g", 1) != 1) return "no child";
        while (::read(fromChild[0], &c, 1) == 1 && c != '\n') out += c;
        return out;
    };
    const auto finishChild = [&] {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    char ready = 0;
    if (::read(fromChild[0], &ready, 1) != 1) {
        const int status = finishChild();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "this process cannot switch to another uid";
        FAIL() << "the child failed with status " << status;
    }
    // Behind the child's connections the user's request, then one that holds the worker again.
    Client own(port);
    own.send(request("/v1/reports/storage", port));
    Client again(port);
    again.send(request("/v1/reports/volumes/again", port));
    // The worker is still held: every one of the other user's connections was reset all the same.
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    std::string line;
    for (char c = 0; ::read(fromChild[0], &c, 1) == 1 && c != '\n';) line += c;
    EXPECT_EQ(line, std::to_string(kForeign) + " " + std::to_string(kForeign));
    EXPECT_EQ(backend.volumeLookups.load(), 1);
    backend.volumeLookupsLet = 1;
    EXPECT_TRUE(own.readAll().endsWith("{\"own\":true}"));
    ASSERT_TRUE(test::pumpUntil([&] { return backend.volumeLookups.load() >= 2; }));
    backend.volumeLookupsLet = 2;
    EXPECT_EQ(ask(), std::to_string(kForeign) + " " + std::to_string(kForeign));
    const int status = finishChild();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(holder.readAll().startsWith("HTTP/1.1 404"));
    EXPECT_TRUE(again.readAll().startsWith("HTTP/1.1 404"));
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
