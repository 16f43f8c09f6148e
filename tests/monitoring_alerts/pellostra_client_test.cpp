#include "alerts_test_util.h"

#include "monitoring/notifications/keychain.h"
#include "monitoring/notifications/pellostra_client.h"
#include "platform/loopback_listener.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

using namespace tc;

namespace {

// A tiny HTTP server on 127.0.0.1 that records each request and answers with a fixed status.
class FakeCompanion : public QObject {
public:
    struct Request {
        QByteArray head;
        QByteArray body;
        QByteArray header(const QByteArray& name) const
        {
            for (const QByteArray& line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                    return line.mid(colon + 1).trimmed();
            }
            return {};
        }
    };

    int status = 200;
    QByteArray extraHeaders;
    qint64 answerBodySize = 0;
    std::vector<Request> requests;

    FakeCompanion()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] { onData(s, *buffer); });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }

private:
    void onData(QTcpSocket* s, QByteArray& buffer)
    {
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        Request r;
        r.head = buffer.left(end);
        const qint64 length = r.header("Content-Length").toLongLong();
        if (buffer.size() - end - 4 < length) return;
        r.body = buffer.mid(end + 4, int(length));
        buffer.clear();
        requests.push_back(r);
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) +
                            " X\r\nContent-Length: " + QByteArray::number(answerBodySize) + "\r\n" + extraHeaders +
                            "Connection: close\r\n\r\n";
        s->write(answer);
        s->write(QByteArray(int(answerBodySize), 'x'));
        s->disconnectFromHost();
    }

    QTcpServer server;
};

class PellostraClientTest : public ::testing::Test {
protected:
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    test::FakeSecretStore secrets;
    test::MemoryLog log;
    Keychain keychain{secrets, log.logger};
    FakeCompanion companion;
    std::optional<bool> peerAnswer;  // none: the real check of the loopback tables
    PellostraNotificationClient client{defaults, keychain, log.logger, [this](quint16 port) {
                                           return peerAnswer ? *peerAnswer : LoopbackListeners::isOwnListener(port);
                                       }};

    PellostraClientTest() { defaults.setInt(PellostraNotificationClient::portKey, companion.port()); }

    void setToken(const QString& token)
    {
        secrets.items[{QString::fromLatin1(Keychain::service), QString::fromLatin1(Keychain::pellostraTokenAccount)}] =
            token;
    }
    std::size_t errorCount() const
    {
        std::size_t n = 0;
        for (const LogEntry& e : log.logger.recentLogs(TesmirLogger::maxLogs))
            n += e.level == LogLevel::error || e.level == LogLevel::warning ? 1 : 0;
        return n;
    }
    // Sends and waits until the request arrived (or, with expectRequest false, lets the loop drain).
    void sendAndWait(const char* failureLine = nullptr)
    {
        const auto before = companion.requests.size();
        client.send(QStringLiteral("Title"), QStringLiteral("Body <b>"), QStringLiteral("warning"), std::nullopt);
        if (failureLine) {
            EXPECT_TRUE(test::pumpUntil([&] { return !log.lines(QString::fromLatin1(failureLine)).empty(); }))
                << failureLine;
        } else {
            EXPECT_TRUE(test::pumpUntil([&] { return companion.requests.size() > before; }));
            test::pumpFor(50);
        }
    }
};

}  // namespace

TEST_F(PellostraClientTest, SendsTheWireFormatToOwnLoopbackListener)
{
    setToken(QStringLiteral("  "));  // spaces only: not empty, sent unchanged
    sendAndWait();
    ASSERT_EQ(companion.requests.size(), 1u);
    const auto& r = companion.requests[0];
    EXPECT_TRUE(r.head.startsWith("POST /v1/notifications HTTP/1.1"));
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_TRUE(r.head.contains("Authorization: Bearer   \r\n"));
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.size(), 5);
    EXPECT_EQ(body.value("appId").toString(), "tesmir-control");
    EXPECT_EQ(body.value("appName").toString(), "Tesmir Control");
    EXPECT_EQ(body.value("title").toString(), "Title");
    EXPECT_EQ(body.value("body").toString(), "Body <b>");
    EXPECT_EQ(body.value("level").toString(), "warning");
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(PellostraClientTest, AnyStatusBut200IsAFailureAndRedirectsAreNotFollowed)
{
    setToken(QStringLiteral("secret-token"));
    struct Case {
        int status;
        const char* line;
    };
    for (const Case& c :
         {Case{201, "Pellostra push failed (HTTP 201)"}, Case{204, "Pellostra push failed (HTTP 204)"},
          Case{302, "Pellostra push failed (HTTP 302)"}, Case{500, "Pellostra push failed (HTTP 500)"}}) {
        companion.status = c.status;
        companion.extraHeaders = c.status == 302 ? "Location: http://127.0.0.1:1/elsewhere\r\n" : "";
        companion.answerBodySize = c.status == 204 ? 0 : 2 * 1024 * 1024;  // discarded as it arrives
        sendAndWait(c.line);
        const auto lines = log.lines(QString::fromLatin1(c.line));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::error);
        EXPECT_EQ(lines[0].metadata, LogMetadata{});
    }
    EXPECT_EQ(companion.requests.size(), 4u);  // the redirect went nowhere
    EXPECT_TRUE(log.nowhere(QStringLiteral("secret-token")));
}

TEST_F(PellostraClientTest, NoRequestWithoutUsableToken)
{
    struct Case {
        std::optional<QString> token;
        const char* line;
        bool locked = false;
    };
    for (const Case& c : {Case{std::nullopt, "Pellostra routing is on but no token is set"},
                          Case{QString(), "Pellostra routing is on but no token is set"},
                          Case{QStringLiteral("abc\r\nX-Evil: 1"), "Pellostra token rejected: invalid characters"},
                          Case{QStringLiteral("abc\x7f"), "Pellostra token rejected: invalid characters"},
                          Case{QStringLiteral("kept"), "Pellostra token unavailable: the keyring is locked", true}}) {
        secrets.items.clear();
        secrets.locked = c.locked;
        if (c.token) setToken(*c.token);
        const auto before = log.lines(QString::fromLatin1(c.line)).size();
        client.send(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("info"), std::nullopt);
        ASSERT_TRUE(test::pumpUntil([&] { return log.lines(QString::fromLatin1(c.line)).size() == before + 1; }));
        EXPECT_EQ(log.lines(QString::fromLatin1(c.line)).back().level, LogLevel::warning);
    }
    test::pumpFor(50);
    EXPECT_TRUE(companion.requests.empty());
    EXPECT_TRUE(log.nowhere(QStringLiteral("X-Evil")));
}

TEST_F(PellostraClientTest, PortOutOfRangeSendsNothingAndLogsNothing)
{
    setToken(QStringLiteral("tok"));
    for (qint64 port : {qint64(-1), qint64(65536), qint64(1) << 40}) {
        defaults.setInt(PellostraNotificationClient::portKey, port);
        client.send(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("info"), std::nullopt);
    }
    test::pumpFor(100);
    EXPECT_TRUE(companion.requests.empty());
    EXPECT_EQ(errorCount(), 0u);
    EXPECT_EQ(PellostraNotificationClient::effectivePort(std::nullopt), 19878);
    EXPECT_EQ(PellostraNotificationClient::effectivePort(0), 19878);
    EXPECT_EQ(PellostraNotificationClient::effectivePort(4000), 4000);
    EXPECT_EQ(PellostraNotificationClient::endpoint(19878)->toString(), "http://127.0.0.1:19878/v1/notifications");
}

TEST_F(PellostraClientTest, PeerOfAnotherUserGetsNoToken)
{
    setToken(QStringLiteral("tok"));
    peerAnswer = false;
    sendAndWait("Pellostra push error");
    const auto lines = log.lines(QStringLiteral("Pellostra push error"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].metadata->at("error_type"), "PeerCheckFailed");
    EXPECT_TRUE(lines[0].metadata->at("error_description").contains(QString::number(companion.port())));
    test::pumpFor(50);
    EXPECT_TRUE(companion.requests.empty());
}

TEST_F(PellostraClientTest, NothingListeningIsATransportError)
{
    setToken(QStringLiteral("tok"));
    // Without a listener the real peer check refuses first.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 freePort = probe.serverPort();
    probe.close();
    defaults.setInt(PellostraNotificationClient::portKey, freePort);
    sendAndWait("Pellostra push error");
    EXPECT_EQ(log.lines(QStringLiteral("Pellostra push error")).back().metadata->at("error_type"), "PeerCheckFailed");

    peerAnswer = true;
    const auto before = log.lines(QStringLiteral("Pellostra push error")).size();
    client.send(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("info"), std::nullopt);
    ASSERT_TRUE(test::pumpUntil([&] { return log.lines(QStringLiteral("Pellostra push error")).size() > before; }));
    const auto line = log.lines(QStringLiteral("Pellostra push error")).back();
    EXPECT_EQ(line.metadata->at("error_type"), "QNetworkReply::ConnectionRefusedError");
    EXPECT_FALSE(line.metadata->at("error_description").isEmpty());
}

TEST(PellostraBody, DeeplinkOnlyWhenGiven)
{
    const auto five =
        QJsonDocument::fromJson(PellostraNotificationClient::requestBody("a", "b", "info", std::nullopt)).object();
    EXPECT_EQ(five.size(), 5);
    const auto six =
        QJsonDocument::fromJson(PellostraNotificationClient::requestBody("a", "b", "info", QString("x://y"))).object();
    EXPECT_EQ(six.value("deeplink").toString(), "x://y");
}

TEST(KeychainTest, SaveAndDeleteReportTheirOutcome)
{
    test::FakeSecretStore store;
    test::MemoryLog log;
    Keychain keychain(store, log.logger);
    const QString account = QString::fromLatin1(Keychain::pellostraTokenAccount);
    std::optional<bool> saved;
    keychain.saveKeychainString(QStringLiteral("first"), account, [&](bool ok) { saved = ok; });
    keychain.saveKeychainString(QStringLiteral("second"), account, [&](bool ok) { saved = ok; });
    EXPECT_EQ(saved, true);
    std::optional<QString> read;
    keychain.readKeychainString(account, [&](std::optional<QString> v) { read = v; });
    EXPECT_EQ(read, QStringLiteral("second"));
    EXPECT_EQ(store.items.size(), 1u);

    keychain.saveKeychainString(QStringLiteral("bad\ttoken"), account, [&](bool ok) { saved = ok; });
    EXPECT_EQ(saved, false);
    EXPECT_EQ(store.items.begin()->second, "second");

    std::optional<bool> deleted;
    keychain.deleteKeychainItem(account, [&](bool ok) { deleted = ok; });
    EXPECT_EQ(deleted, true);
    keychain.readKeychainString(account, [&](std::optional<QString> v) { read = v; });
    EXPECT_FALSE(read);

    store.unavailable = true;  // no Secret Service
    keychain.saveKeychainString(QStringLiteral("third"), account, [&](bool ok) { saved = ok; });
    keychain.deleteKeychainItem(account, [&](bool ok) { deleted = ok; });
    EXPECT_EQ(saved, false);
    EXPECT_EQ(deleted, false);
    log.logger.recentLogs(1);
    EXPECT_EQ(log.lines(QStringLiteral("Keychain item could not be saved")).size(), 1u);
    EXPECT_EQ(log.lines(QStringLiteral("Keychain item could not be deleted")).size(), 1u);
    EXPECT_EQ(log.lines(QStringLiteral("Keychain item not saved: invalid characters")).size(), 1u);
    for (const char* secret : {"first", "second", "third", "bad"})
        EXPECT_TRUE(log.nowhere(QString::fromLatin1(secret))) << secret;
}

TEST(LoopbackListenersTest, ParsesKernelTables)
{
    // 127.0.0.1:19878 (0x4DA6) uid 1000; 0.0.0.0:19878 uid 0; 10.0.0.5:19878 uid 0 (not reachable);
    // a connected (non-listening) socket on the port.
    const QByteArray tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:4DA6 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1 0 100 0 0 10 0\n"
        "   1: 0500000A:4DA6 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2 1 0 100 0 0 10 0\n"
        "   2: 0100007F:4DA6 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 3 1 0 100 0 0 10 0\n"
        "garbage line\n";
    const QByteArray tcpAny =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000:4DA6 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1 0 100 0 0 10 0\n";
    const QByteArray tcp6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:4DA6 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 5 1 0 100 0 0 10 0\n"
        "   1: 00000000000000000000000001000000:4DA6 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 6 1 0 100 0 0 10 0\n";
    EXPECT_EQ(LoopbackListeners::listenerUids(19878, tcp, {}), (std::vector<uid_t>{1000}));
    EXPECT_TRUE(LoopbackListeners::onlyOwnedBy(19878, 1000, tcp, {}));
    EXPECT_FALSE(LoopbackListeners::onlyOwnedBy(19878, 1000, tcp + tcpAny.mid(tcpAny.indexOf('\n') + 1), {}));
    EXPECT_EQ(LoopbackListeners::listenerUids(19878, {}, tcp6), (std::vector<uid_t>{1001}));  // ::1 does not count
    EXPECT_FALSE(LoopbackListeners::onlyOwnedBy(19878, 1000, tcp, tcp6));
    EXPECT_FALSE(LoopbackListeners::onlyOwnedBy(19879, 1000, tcp, tcp6));  // nobody listens

    QTcpServer own;
    ASSERT_TRUE(own.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(LoopbackListeners::isOwnListener(own.serverPort()));
}
