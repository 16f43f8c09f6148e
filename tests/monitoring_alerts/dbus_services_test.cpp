#include "alerts_test_util.h"
#include "fake_desktop_services.h"

#include "monitoring/notifications/local_notification_manager.h"
#include "platform/desktop_notifications.h"
#include "platform/secret_store.h"

using namespace tc;

namespace {

class PrivateBusTest : public ::testing::Test {
protected:
    test::PrivateBus bus;
    QDBusConnection service = bus.connect(QStringLiteral("tc-service"));
    QDBusConnection client = bus.connect(QStringLiteral("tc-client"));
    test::MemoryLog log;

    void SetUp() override
    {
        ASSERT_TRUE(bus.ok());
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(client.isConnected());
    }
};

class LocalNotificationTest : public PrivateBusTest {
protected:
    test::FakeNotificationServer server;
    DBusDesktopNotifier notifier{client};
    LocalNotificationManager manager{notifier, log.logger};

    void registerServer()
    {
        service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                               QDBusConnection::ExportAllSlots);
        service.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    std::optional<bool> authorized()
    {
        std::optional<bool> answer;
        manager.isAuthorized([&](bool ok) { answer = ok; });
        EXPECT_TRUE(test::pumpUntil([&] { return answer.has_value(); }));
        return answer;
    }
};

}  // namespace

TEST_F(LocalNotificationTest, PostsWithHintsAndReplacesTheSameIdentifier)
{
    registerServer();
    EXPECT_EQ(authorized(), true);
    manager.post(QStringLiteral("Warning: CPU"), QStringLiteral("a < b & c"), QStringLiteral("alert.general.cpu"));
    ASSERT_TRUE(test::pumpUntil([&] { return server.calls.size() == 1; }));
    manager.post(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("alert.general.memory"));
    ASSERT_TRUE(test::pumpUntil([&] { return server.calls.size() == 2; }));
    manager.post(QStringLiteral("Critical: CPU"), QStringLiteral("y"), QStringLiteral("alert.general.cpu"));
    ASSERT_TRUE(test::pumpUntil([&] { return server.calls.size() == 3; }));

    const auto& first = server.calls[0];
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, "Warning: CPU");
    EXPECT_EQ(first.body, "a < b & c");  // the server does not render markup
    EXPECT_EQ(first.timeout, -1);
    EXPECT_TRUE(first.actions.isEmpty());
    EXPECT_TRUE(first.icon.isEmpty());
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "com.morvavandel.TesmirControl");
    EXPECT_EQ(first.hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_EQ(server.calls[1].replacesId, 0u);
    EXPECT_EQ(server.calls[2].replacesId, 42u);  // the id of the first cpu notification
    test::pumpFor(20);
    EXPECT_TRUE(log.lines(QStringLiteral("Failed to post local notification")).empty());
}

TEST_F(LocalNotificationTest, MarkupServersGetAnEscapedBody)
{
    server.capabilities << QStringLiteral("body-markup") << QStringLiteral("body-hyperlinks");
    registerServer();
    manager.post(QStringLiteral("New device <b>x</b>"), QStringLiteral("<a href=\"http://x\">Tap</a> & <img src=y>"),
                 QStringLiteral("id"));
    ASSERT_TRUE(test::pumpUntil([&] { return server.calls.size() == 1; }));
    EXPECT_EQ(server.calls[0].body, "&lt;a href=\"http://x\"&gt;Tap&lt;/a&gt; &amp; &lt;img src=y&gt;");
}

TEST_F(LocalNotificationTest, RefusalsAndMissingServerAreLogged)
{
    EXPECT_EQ(authorized(), false);  // nobody owns the name and nothing can be activated
    manager.post(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("id"));
    ASSERT_TRUE(
        test::pumpUntil([&] { return log.lines(QStringLiteral("Failed to post local notification")).size() == 1; }));
    EXPECT_EQ(log.lines(QStringLiteral("Failed to post local notification"))[0].metadata->at("error_type"),
              "org.freedesktop.DBus.Error.ServiceUnknown");

    registerServer();
    server.refuse = true;
    manager.post(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("id"));
    ASSERT_TRUE(
        test::pumpUntil([&] { return log.lines(QStringLiteral("Failed to post local notification")).size() == 2; }));
    const auto line = log.lines(QStringLiteral("Failed to post local notification")).back();
    EXPECT_EQ(line.level, LogLevel::error);
    EXPECT_EQ(line.metadata->at("error_type"), "org.freedesktop.Notifications.Error.Refused");
    EXPECT_EQ(line.metadata->at("error_description"), "not allowed");
}

TEST(LocalNotificationNoBus, NoUserBus)
{
    test::MemoryLog log;
    QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tc-bus"), QStringLiteral("tc-none"));
    ASSERT_FALSE(none.isConnected());
    DBusDesktopNotifier notifier(none);
    LocalNotificationManager manager(notifier, log.logger);
    std::optional<bool> answer;
    manager.isAuthorized([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, false);
    manager.post(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("id"));
    log.logger.recentLogs(1);
    EXPECT_EQ(log.lines(QStringLiteral("Failed to post local notification")).size(), 1u);
    SecretServiceStore store(none);
    std::optional<bool> saved;
    store.save("s", "a", "x", [&](bool ok) { saved = ok; });
    EXPECT_EQ(saved, false);
    QDBusConnection::disconnectFromBus(QStringLiteral("tc-none"));
}

TEST_F(PrivateBusTest, SecretServiceStoreRoundTrip)
{
    SecretServiceStore store(client);
    const QString s = QStringLiteral("com.morvavandel.TesmirControl");
    const QString a = QStringLiteral("pellostra-api-token");
    auto read = [&]() {
        std::optional<std::optional<QString>> answer;
        store.read(s, a, [&](std::optional<QString> v) { answer = v; });
        EXPECT_TRUE(test::pumpUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    };
    auto save = [&](const QString& text) {
        std::optional<bool> answer;
        store.save(s, a, text, [&](bool ok) { answer = ok; });
        EXPECT_TRUE(test::pumpUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    };
    auto remove = [&]() {
        std::optional<bool> answer;
        store.remove(s, a, [&](bool ok) { answer = ok; });
        EXPECT_TRUE(test::pumpUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    };

    // No Secret Service on the bus: reads answer none, saves and deletes fail.
    EXPECT_FALSE(read());
    EXPECT_FALSE(save(QStringLiteral("x")));
    EXPECT_FALSE(remove());

    test::FakeSecretService fake(service);
    EXPECT_FALSE(read());
    EXPECT_TRUE(save(QStringLiteral("first ✓")));
    EXPECT_TRUE(save(QStringLiteral("second")));
    ASSERT_EQ(fake.items.size(), 1u);
    EXPECT_EQ(read(), QStringLiteral("second"));
    const auto& item = fake.items.begin()->second;
    EXPECT_EQ(item.attributes.value("service"), s);
    EXPECT_EQ(item.attributes.value("account"), a);
    EXPECT_TRUE(fake.sessionAlgorithms.contains("plain"));

    // Another account is untouched; data that are not UTF-8 read as none.
    fake.addItem({{"service", s}, {"account", "other"}, {"xdg:schema", SecretServiceStore::schemaName}}, "keep", "o");
    EXPECT_TRUE(remove());
    EXPECT_FALSE(read());
    EXPECT_EQ(fake.items.size(), 1u);
    fake.addItem({{"service", s}, {"account", a}, {"xdg:schema", SecretServiceStore::schemaName}},
                 QByteArray("\xff\xfe", 2), "bad");
    EXPECT_FALSE(read());

    // A save that cannot store the new item (no collection to store into) leaves the old one in place; a
    // later save replaces it and leaves no second item of the account behind.
    EXPECT_TRUE(remove());
    EXPECT_TRUE(save(QStringLiteral("kept")));
    fake.noDefaultCollection = true;
    EXPECT_FALSE(save(QStringLiteral("lost?")));
    EXPECT_EQ(read(), QStringLiteral("kept"));
    fake.noDefaultCollection = false;
    fake.addItem({{"service", s}, {"account", a}, {"xdg:schema", SecretServiceStore::schemaName}}, "stale", "other");
    EXPECT_TRUE(save(QStringLiteral("new")));
    EXPECT_EQ(read(), QStringLiteral("new"));
    EXPECT_EQ(fake.items.size(), 2u);  // the other account's item and the new one

    // A locked item is told apart from a missing one.
    auto readDetailed = [&]() {
        std::optional<SecretRead> answer;
        store.readDetailed(s, a, [&](SecretRead r) { answer = r; });
        EXPECT_TRUE(test::pumpUntil([&] { return answer.has_value(); }));
        return answer.value_or(SecretRead{});
    };
    fake.itemsLocked = true;
    const SecretRead locked = readDetailed();
    EXPECT_FALSE(locked.secret);
    EXPECT_TRUE(locked.locked);
    fake.itemsLocked = false;
    EXPECT_EQ(readDetailed().secret, QStringLiteral("new"));
    EXPECT_FALSE(readDetailed().locked);
}
