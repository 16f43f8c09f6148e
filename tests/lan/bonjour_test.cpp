#include "fake_avahi.h"
#include "lan/bonjour_browser.h"
#include "lan_test_util.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <thread>

using namespace tc;

namespace {

// Records what the browser asks for; the test answers resolutions by hand.
class FakeBonjourBackend : public BonjourBackend {
public:
    struct Resolve {
        BonjourService service;
        std::function<void(std::optional<BonjourResolution>)> done;
    };
    struct Host {
        QString name;
        std::function<void(QStringList)> done;
    };

    void browse(const QString& type, std::function<void(const std::vector<BonjourService>&)> onResults) override
    {
        std::lock_guard guard(mutex);
        browsed.append(type);
        handlers[type] = std::move(onResults);
    }
    void resolve(const BonjourService& service, double timeout,
                 std::function<void(std::optional<BonjourResolution>)> done) override
    {
        EXPECT_TRUE(QThread::currentThread() == qApp->thread());
        lastTimeout = timeout;
        resolves.push_back({service, std::move(done)});
    }
    void resolveHostIPv4(const QString& host, double, std::function<void(QStringList)> done) override
    {
        EXPECT_TRUE(QThread::currentThread() == qApp->thread());
        hostLookups.push_back({host, std::move(done)});
    }

    void report(const QString& type, const std::vector<BonjourService>& results)
    {
        std::function<void(const std::vector<BonjourService>&)> handler;
        {
            std::lock_guard guard(mutex);
            handler = handlers.at(type);
        }
        handler(results);
    }
    int browsedCount()
    {
        std::lock_guard guard(mutex);
        return int(browsed.size());
    }

    std::mutex mutex;
    QStringList browsed;
    std::map<QString, std::function<void(const std::vector<BonjourService>&)>> handlers;
    std::vector<Resolve> resolves;
    std::vector<Host> hostLookups;
    double lastTimeout = 0;
};

BonjourService svc(const char* name, const char* type)
{
    return {QString::fromUtf8(name), QString::fromLatin1(type), QStringLiteral("local.")};
}

class Bonjour : public ::testing::Test {
protected:
    void SetUp() override
    {
        browser->start();
        ASSERT_TRUE(test::waitFor([&] { return backend->browsedCount() == 17; }));
    }

    // Reports the services on the type's browser and waits until every new one was handed to resolution.
    void report(const char* type, std::vector<BonjourService> services, size_t expectResolves)
    {
        backend->report(QString::fromLatin1(type), services);
        ASSERT_TRUE(test::pumpUntil([&] { return backend->resolves.size() == expectResolves; }));
        test::pumpFor(20);
        ASSERT_EQ(backend->resolves.size(), expectResolves);
    }

    BonjourResolution resolution(const char* name, QStringList addresses, std::optional<QList<QByteArray>> txt = {},
                                 std::optional<QString> host = {})
    {
        return {QString::fromUtf8(name), std::move(txt), std::move(addresses), std::move(host)};
    }

    std::shared_ptr<FakeBonjourBackend> backend = std::make_shared<FakeBonjourBackend>();
    std::shared_ptr<BonjourBrowser> browser = BonjourBrowser::create(backend);
};

TEST_F(Bonjour, BrowsesTheSeventeenTypesOnce)
{
    browser->start();
    std::thread other([&] { browser->start(); });
    other.join();
    EXPECT_EQ(browser->browserCount(), 17);
    EXPECT_EQ(backend->browsedCount(), 17);
    QStringList expected;
    for (const auto& row : BonjourBrowser::serviceTypes()) expected.append(QString::fromLatin1(row.type));
    EXPECT_EQ(backend->browsed, expected);
    EXPECT_EQ(BonjourBrowser::serviceTypes()[0].device, LANDeviceType::tv);
    EXPECT_EQ(BonjourBrowser::serviceTypes()[15].device, LANDeviceType::apple);
    EXPECT_EQ(BonjourBrowser::serviceTypes()[16].device, std::nullopt);
}

TEST_F(Bonjour, ResolvesEachNameAndTypeOnceAndMergesPerAddress)
{
    report("_airplay._tcp", {svc("1A2B3C@Living Room", "_airplay._tcp"), svc("1A2B3C@Living Room", "_airplay._tcp")},
           1);
    report("_raop._tcp", {svc("1A2B3C@Living Room", "_raop._tcp")}, 2);
    report("_airplay._tcp", {svc("1A2B3C@Living Room", "_airplay._tcp")}, 2);  // seen already
    EXPECT_DOUBLE_EQ(backend->lastTimeout, 6.0);
    EXPECT_TRUE(browser->hasSeen(QStringLiteral("1A2B3C@Living Room"), QStringLiteral("_raop._tcp")));

    backend->resolves[0].done(resolution("1A2B3C@Living Room",
                                         {QStringLiteral("fe80::1"), QStringLiteral("192.168.1.30")},
                                         QList<QByteArray>{"model=AppleTV6,2", "am=Other"}));
    EXPECT_EQ(browser->info(QStringLiteral("192.168.1.30")),
              (BonjourBrowser::Info{QStringLiteral("Living Room"), LANDeviceType::tv, QStringLiteral("AppleTV6,2")}));
    EXPECT_EQ(browser->info(QStringLiteral("fe80::1")), std::nullopt);

    // The later resolution's hint wins; an empty name and no model keep what was known.
    backend->resolves[1].done(resolution("", {QStringLiteral("192.168.1.30")}));
    EXPECT_EQ(
        browser->info(QStringLiteral("192.168.1.30")),
        (BonjourBrowser::Info{QStringLiteral("Living Room"), LANDeviceType::smartHome, QStringLiteral("AppleTV6,2")}));

    // A type without a hint leaves the type as it was.
    report("_device-info._tcp", {svc("Den", "_device-info._tcp")}, 3);
    backend->resolves[2].done(resolution("Den", {QStringLiteral("192.168.1.30")}, QList<QByteArray>{"model=J42dAP"}));
    EXPECT_EQ(browser->info(QStringLiteral("192.168.1.30")),
              (BonjourBrowser::Info{QStringLiteral("Den"), LANDeviceType::smartHome, QStringLiteral("J42dAP")}));
    EXPECT_EQ(browser->info(QStringLiteral("192.168.1.99")), std::nullopt);
}

TEST_F(Bonjour, FailedResolutionIsNotRetried)
{
    report("_ipp._tcp", {svc("Office", "_ipp._tcp")}, 1);
    backend->resolves[0].done(std::nullopt);
    report("_ipp._tcp", {svc("Office", "_ipp._tcp")}, 1);
    EXPECT_TRUE(browser->hasSeen(QStringLiteral("Office"), QStringLiteral("_ipp._tcp")));
}

TEST_F(Bonjour, HostNameFallbackOnlyWithoutIPv4)
{
    report("_ipp._tcp", {svc("Office", "_ipp._tcp"), svc("Nowhere", "_ipp._tcp"), svc("Both", "_ipp._tcp")}, 3);
    backend->resolves[0].done(resolution("Office", {QStringLiteral("fe80::2")}, {}, QStringLiteral("office.local")));
    backend->resolves[1].done(resolution("Nowhere", {}, {}, std::nullopt));
    backend->resolves[2].done(resolution("Both", {QStringLiteral("192.168.1.41")}, {}, QStringLiteral("both.local")));
    ASSERT_EQ(backend->hostLookups.size(), 1u);
    EXPECT_EQ(backend->hostLookups[0].name, QStringLiteral("office.local"));
    backend->hostLookups[0].done({QStringLiteral("192.168.1.40"), QStringLiteral("192.168.1.42")});
    for (const char* a : {"192.168.1.40", "192.168.1.42"})
        EXPECT_EQ(browser->info(QString::fromLatin1(a)),
                  (BonjourBrowser::Info{QStringLiteral("Office"), LANDeviceType::printer, std::nullopt}));
    EXPECT_EQ(browser->info(QStringLiteral("192.168.1.41"))->name, QStringLiteral("Both"));
}

TEST(BonjourText, CleanServiceName)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"1A2B3C4D5E6F@Kitchen", "Kitchen"},
        {"id@  Bedroom\t", "Bedroom"},
        {"id@\u00a0\u2003Den\u3000", "Den"},  // Unicode spaces are trimmed
        {"id@\nHall", "\nHall"},              // line breaks are not
        {"ends with@", "ends with@"},
        {"blank after@ \t ", "blank after@ \t "},
        {"a@b@c", "b@c"},
        {"Plain Name", "Plain Name"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BonjourBrowser::cleanServiceName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(BonjourText, ModelFromTXT)
{
    using L = QList<QByteArray>;
    struct Case {
        std::optional<L> txt;
        std::optional<QString> model;
    };
    const Case cases[] = {
        {L{"am=AirPort", "model=MacBookPro18,1", "ty=x"}, QStringLiteral("MacBookPro18,1")},
        {L{"ty=HP LaserJet", "am=AirPort"}, QStringLiteral("AirPort")},
        {L{"ty=HP LaserJet"}, QStringLiteral("HP LaserJet")},
        {L{"model=\xff\xfe", "am=Fallback"}, std::nullopt},  // not UTF-8: no fall-back to the next key
        {L{"Model=Upper"}, std::nullopt},
        {L{"model=a=b"}, QStringLiteral("a=b")},
        {L{"model=First", "model=Second"}, QStringLiteral("First")},
        {L{"deviceid=1"}, std::nullopt},
        {L{}, std::nullopt},
        {std::nullopt, std::nullopt},
        {L{"model=Gr\xc3\xbc\xc3\x9f"}, QStringLiteral("Grüß")},
    };
    for (const Case& c : cases) EXPECT_EQ(BonjourBrowser::modelFromTXT(c.txt), c.model);
}

TEST(BonjourText, IPv4AddressesOnly)
{
    EXPECT_EQ(
        BonjourBrowser::ipv4Addresses({QStringLiteral("192.168.1.2"), QStringLiteral("fe80::1"), QStringLiteral("host"),
                                       QString(), QStringLiteral("10.0.0.1"), QStringLiteral("::ffff:10.0.0.2")}),
        (QStringList{QStringLiteral("192.168.1.2"), QStringLiteral("10.0.0.1")}));
}

// --- The Avahi backend against a fake daemon on a private bus (never the machine's bus) ---

class AvahiBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.ok()) GTEST_SKIP() << "dbus-daemon could not be started";
    }
    test::PrivateBus bus;
};

TEST_F(AvahiBackend, BrowsesResolvesAndFallsBackOnLocalNames)
{
    QDBusConnection serverConnection = bus.connect(QStringLiteral("fake-avahi"));
    ASSERT_TRUE(serverConnection.isConnected());
    test::FakeAvahiServer server(serverConnection);
    server.services = {
        {QStringLiteral("1A2B@Kitchen"),
         QStringLiteral("_airplay._tcp"),
         QStringLiteral("kitchen.local"),
         QStringLiteral("192.168.7.20"),
         {"model=AppleTV6,2", "am=X"},
         false},
        {QStringLiteral("Office Printer"),
         QStringLiteral("_ipp._tcp"),
         QStringLiteral("office.local"),
         QString(),
         {},
         false},
        {QStringLiteral("Files"),
         QStringLiteral("_smb._tcp"),
         QStringLiteral("files.example.com"),
         QString(),
         {},
         false},
        {QStringLiteral("Quiet"), QStringLiteral("_ssh._tcp"), QString(), QString(), {}, true},
    };
    server.hosts = {{QStringLiteral("office.local"), QStringLiteral("192.168.7.30")}};
    ASSERT_TRUE(serverConnection.registerObject(QStringLiteral("/"), &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Avahi")));

    QDBusConnection client = bus.connect(QStringLiteral("avahi-client"));
    auto browser = BonjourBrowser::create(makeAvahiBonjourBackend(client), 0.5);
    browser->start();
    ASSERT_TRUE(test::pumpUntil([&] {
        return browser->info(QStringLiteral("192.168.7.20")) && browser->info(QStringLiteral("192.168.7.30"));
    }));
    EXPECT_EQ(browser->info(QStringLiteral("192.168.7.20")),
              (BonjourBrowser::Info{QStringLiteral("Kitchen"), LANDeviceType::tv, QStringLiteral("AppleTV6,2")}));
    EXPECT_EQ(browser->info(QStringLiteral("192.168.7.30")),
              (BonjourBrowser::Info{QStringLiteral("Office Printer"), LANDeviceType::printer, std::nullopt}));

    ASSERT_TRUE(test::pumpUntil([&] { return server.resolveCalls.size() == 4; }));
    test::pumpFor(700);  // past the quiet service's deadline
    ASSERT_EQ(server.browserCalls.size(), 17u);
    for (const auto& call : server.browserCalls) {
        EXPECT_EQ(call.interface, -1);
        EXPECT_EQ(call.protocol, -1);
        EXPECT_EQ(call.domain, QStringLiteral("local"));
    }
    // Each service once, although every item was reported on two interfaces; IPv4 asked for.
    EXPECT_EQ(server.resolveCalls.size(), 4u);
    for (const auto& call : server.resolveCalls) EXPECT_EQ(call.addressProtocol, 0);
    // Only ".local" names go to the multicast host lookup; never a unicast one.
    EXPECT_EQ(server.hostCalls, QStringList{QStringLiteral("office.local")});
    EXPECT_TRUE(browser->hasSeen(QStringLiteral("Quiet"), QStringLiteral("_ssh._tcp")));
}

TEST_F(AvahiBackend, NoDaemonMeansNoResults)
{
    QDBusConnection client = bus.connect(QStringLiteral("avahi-client"));
    auto browser = BonjourBrowser::create(makeAvahiBonjourBackend(client), 0.5);
    browser->start();
    EXPECT_EQ(browser->browserCount(), 17);
    test::pumpFor(200);
    EXPECT_EQ(browser->info(QStringLiteral("192.168.7.20")), std::nullopt);
}

}  // namespace
