#include "platform/system_log.h"
#include "app/shell/updater.h"
#include "tests/support/collecting_log_sink.h"

#include "platform/defaults.h"
#include "tests/support/test_support.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tc {
namespace {

const QByteArray kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel>
  <item><title>1.2</title><sparkle:version>120</sparkle:version><sparkle:shortVersionString>1.2.0</sparkle:shortVersionString>
   <enclosure url="https://example.invalid/a.tar.gz" length="1"/></item>
  <item><title>0.9</title><enclosure url="https://example.invalid/b.tar.gz" sparkle:version="90" sparkle:shortVersionString="0.9"/></item>
 </channel>
</rss>)";

// Answers every request with one fixed HTTP response.
class FeedServer : public QTcpServer {
public:
    explicit FeedServer(QByteArray body) : body_(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                    ++requests;
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(serverPort())); }
    int requests = 0;

private:
    QByteArray body_;
};

TEST(AppcastTest, ParsesItemsAndComparesVersions)
{
    const auto items = parseAppcast(kFeed);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].version, "120");
    EXPECT_EQ((*items)[0].shortVersion, "1.2.0");
    EXPECT_EQ((*items)[1].shortVersion, "0.9");
    EXPECT_FALSE(parseAppcast("<html><body>nope"));
    EXPECT_FALSE(parseAppcast("<feed/>"));

    EXPECT_GT(compareVersions("1.10", "1.9"), 0);
    EXPECT_EQ(compareVersions("1.0", "1"), 0);
    EXPECT_LT(compareVersions("0.1.0", "0.1.1"), 0);
    EXPECT_GT(compareVersions("2.0b", "2.0"), 0);
    EXPECT_EQ(newestUpdate(*items, "1.2.0"), std::nullopt);
    EXPECT_EQ(newestUpdate(*items, "0.1.0")->shortVersion, "1.2.0");
}

TEST(AppcastTest, OnlySafeFeedAddresses)
{
    EXPECT_TRUE(isAcceptableFeedUrl(QUrl("https://updates.example.invalid/appcast.xml")));
    EXPECT_TRUE(isAcceptableFeedUrl(QUrl("http://127.0.0.1:8080/a.xml")));
    EXPECT_FALSE(isAcceptableFeedUrl(QUrl("http://updates.example.invalid/a.xml")));
    EXPECT_FALSE(isAcceptableFeedUrl(QUrl("file:///tmp/a.xml")));
}

TEST(UpdaterTest, DefaultsAreWrittenOnlyWhenUnset)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    CollectingLogSink log;
    UpdateChecker first(defaults, log, std::nullopt, "0.1.0");
    first.configure();
    EXPECT_EQ(defaults.boolValue(kAutomaticChecksKey), true);
    EXPECT_EQ(defaults.boolValue(kAutomaticDownloadsKey), false);
    EXPECT_EQ(first.checkIntervalSeconds(), 3600);
    first.setAutomaticChecks(false);
    UpdateChecker second(defaults, log, std::nullopt, "0.1.0");
    second.configure();
    EXPECT_FALSE(second.automaticChecks());
    EXPECT_TRUE(log.lines.first().startsWith(kUpdaterLogPrefix));
    EXPECT_TRUE(log.lines.join("\n").contains("MISSING"));
    // No feed: start fails, checks stay off.
    EXPECT_FALSE(second.start());
    EXPECT_FALSE(second.canCheckForUpdates());
    EXPECT_TRUE(log.lines.last().contains("❌ Updater start failed: "));
}

TEST(UpdaterTest, ChecksALoopbackFeedAndReportsOnly)
{
    FeedServer server(kFeed);
    ASSERT_TRUE(server.isListening());
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    CollectingLogSink log;
    UpdateChecker checker(defaults, log, server.url(), "1.0.0");
    checker.configure();
    ASSERT_TRUE(checker.start());
    EXPECT_TRUE(checker.canCheckForUpdates());
    std::optional<AppcastItem> found;
    bool user = false;
    QObject::connect(&checker, &UpdateChecker::updateFound, [&](const AppcastItem& item, bool userInitiated) {
        found = item;
        user = userInitiated;
    });
    checker.checkForUpdates();
    EXPECT_FALSE(checker.canCheckForUpdates());  // one check at a time
    ASSERT_TRUE(test::pumpUntil([&] { return found.has_value(); }, 10000));
    EXPECT_EQ(found->shortVersion, "1.2.0");
    EXPECT_TRUE(user);
    EXPECT_TRUE(test::pumpUntil([&] { return checker.canCheckForUpdates(); }));
    EXPECT_TRUE(log.lines.join("\n").contains("items: 2"));
    EXPECT_TRUE(log.lines.join("\n").contains("✅ didFindValidUpdate: 1.2.0 (build 120)"));
}

TEST(UpdaterTest, UnreadableFeedIsACheckFailure)
{
    FeedServer server("not a feed");
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    CollectingLogSink log;
    UpdateChecker checker(defaults, log, server.url(), "1.0.0");
    ASSERT_TRUE(checker.start());
    bool failed = false;
    QObject::connect(&checker, &UpdateChecker::checkFailed, [&] { failed = true; });
    checker.checkInBackground();
    EXPECT_TRUE(test::pumpUntil([&] { return failed; }, 10000));
}

}  // namespace
}  // namespace tc
