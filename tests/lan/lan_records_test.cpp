#include "lan/builtin_oui_table.h"
#include "lan/device_db.h"
#include "lan/device_naming.h"
#include "lan/lan_device.h"
#include "lan/port_scanner.h"

#include "lan_test_util.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThread>

#include <map>
#include <set>

using namespace tc;

namespace {

TEST(LANDeviceRecord, VendorPrefixOfHardwareAddresses)
{
    struct Case {
        const char* mac;
        const char* prefix;  // "" for none
    };
    const Case cases[] = {
        {"00:1B:63:84:45:E6", "00:1B:63"},  // letter case kept
        {"0:3:93:1:2:3", "00:03:93"},       // single digits padded
        {"abc:d:e:f", "abc:0d:0e"},         // longer pieces kept as they are
        {"aa::bb:cc", "aa:bb:cc"},          // empty pieces dropped
        {"ab:cd", ""},
        {"", ""},
        {"(incomplete)", ""},
    };
    for (const Case& c : cases) {
        LANDevice device;
        device.macAddress = QString::fromLatin1(c.mac);
        EXPECT_EQ(device.ouiPrefix(), QString::fromLatin1(c.prefix)) << c.mac;
    }
}

TEST(LANDeviceRecord, EqualAndHashedByAddressPairOnly)
{
    LANDevice a;
    a.ipAddress = QStringLiteral("192.168.1.20");
    a.macAddress = QStringLiteral("aa:bb:cc:dd:ee:ff");
    LANDevice b = a;
    b.id = QUuid::createUuid();
    b.bonjourName = QStringLiteral("Printer");
    b.bonjourType = LANDeviceType::printer;
    b.hostname = QStringLiteral("brn");
    b.ipv6Addresses = {QStringLiteral("fe80::1")};
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<LANDevice>{}(a), std::hash<LANDevice>{}(b));

    LANDevice moved = a;
    moved.ipAddress = QStringLiteral("192.168.1.21");
    EXPECT_FALSE(a == moved);
    LANDevice otherMac = a;
    otherMac.macAddress = QStringLiteral("AA:bb:cc:dd:ee:ff");
    EXPECT_FALSE(a == otherMac);
}

TEST(LANDeviceRecord, RawValuesAreExact)
{
    for (LANDeviceType type : kAllLANDeviceTypes) EXPECT_EQ(lanDeviceTypeFromRaw(rawValue(type)), type);
    EXPECT_EQ(rawValue(LANDeviceType::smartHome), QStringLiteral("smartHome"));
    EXPECT_EQ(lanDeviceTypeFromRaw(QStringLiteral("unknown")), LANDeviceType::unknown);
    for (const char* bad : {"Router", "", "smarthome", " tv"})
        EXPECT_EQ(lanDeviceTypeFromRaw(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(LANDeviceRecord, EmptyDiscoveryIsOneSharedValue)
{
    const LANDiscoveryData& first = LANDiscoveryData::empty();
    EXPECT_TRUE(first.devices.empty());
    EXPECT_FALSE(first.localIP);
    EXPECT_FALSE(first.gatewayIP);
    EXPECT_EQ(&first, &LANDiscoveryData::empty());
    EXPECT_EQ(first.timestamp, LANDiscoveryData::empty().timestamp);
}

// --- The built-in table ---

struct VendorRow {
    const char* vendor;
    LANDeviceType type;
    int count;
    const char* first;
};

const VendorRow kVendorRows[] = {
    {"Apple", LANDeviceType::apple, 594, "00:03:93"},
    {"Samsung", LANDeviceType::mobile, 124, "00:00:f0"},
    {"Google", LANDeviceType::smartHome, 22, "00:1a:11"},
    {"Google/Nest", LANDeviceType::smartHome, 1, "18:d6:c7"},
    {"Amazon", LANDeviceType::smartHome, 37, "00:fc:8b"},
    {"Ring", LANDeviceType::smartHome, 4, "4c:61:92"},
    {"Sonos", LANDeviceType::smartHome, 15, "00:0e:58"},
    {"Roku", LANDeviceType::tv, 9, "08:05:81"},
    {"Sony", LANDeviceType::tv, 8, "00:04:1f"},
    {"Sony", LANDeviceType::gaming, 5, "00:eb:2d"},
    {"LG", LANDeviceType::tv, 49, "00:1c:62"},
    {"Microsoft", LANDeviceType::pc, 9, "00:03:ff"},
    {"Microsoft", LANDeviceType::gaming, 6, "28:18:78"},
    {"Nintendo", LANDeviceType::gaming, 48, "00:09:bf"},
    {"TP-Link", LANDeviceType::router, 46, "00:1d:0f"},
    {"Netgear", LANDeviceType::router, 42, "00:09:5b"},
    {"Linksys", LANDeviceType::router, 20, "00:04:5a"},
    {"Cisco", LANDeviceType::router, 22, "00:00:0c"},
    {"ASUS", LANDeviceType::router, 53, "00:0c:6e"},
    {"HP", LANDeviceType::printer, 46, "00:00:63"},
    {"Canon", LANDeviceType::printer, 11, "00:00:85"},
    {"Epson", LANDeviceType::printer, 14, "00:00:48"},
    {"Brother", LANDeviceType::printer, 9, "00:00:ba"},
    {"Espressif (IoT)", LANDeviceType::smartHome, 80, "08:3a:f2"},
    {"Philips Hue", LANDeviceType::smartHome, 2, "00:17:88"},
    {"Raspberry Pi", LANDeviceType::pc, 3, "b8:27:eb"},
    {"Intel", LANDeviceType::pc, 46, "00:02:b3"},
    {"Dell", LANDeviceType::pc, 68, "00:06:5b"},
    {"Huawei", LANDeviceType::mobile, 45, "00:0f:e2"},
    {"Xiaomi", LANDeviceType::mobile, 48, "00:9e:c8"},
    {"OnePlus", LANDeviceType::mobile, 2, "c0:ee:fb"},
    {"Vizio", LANDeviceType::tv, 1, "00:25:9f"},
    {"TCL", LANDeviceType::tv, 4, "00:c1:b1"},
    {"AVM Fritz!Box", LANDeviceType::router, 16, "00:04:0e"},
    {"Telekom Speedport", LANDeviceType::router, 18, "00:1a:2a"},
    {"Arris", LANDeviceType::router, 16, "00:00:ca"},
    {"Ubiquiti", LANDeviceType::router, 14, "00:27:22"},
    {"Hisense", LANDeviceType::tv, 8, "00:20:5d"},
};

int shortfallOf(const QString& vendor, LANDeviceType type)
{
    for (const auto& s : builtInOUIShortfalls())
        if (s.vendor == vendor && s.type == type) return s.missing;
    return 0;
}

TEST(BuiltInOUITable, RowsFollowTheVendorListInOrder)
{
    const std::vector<BuiltInOUIRow> rows = builtInOUIRows();
    size_t at = 0;
    for (const VendorRow& expected : kVendorRows) {
        const QString vendor = QString::fromUtf8(expected.vendor);
        const int count = expected.count - shortfallOf(vendor, expected.type);
        ASSERT_LT(at, rows.size()) << expected.vendor;
        EXPECT_EQ(rows[at].prefix, QString::fromLatin1(expected.first)) << expected.vendor;
        for (int i = 0; i < count; ++i, ++at) {
            ASSERT_LT(at, rows.size());
            EXPECT_EQ(rows[at].vendor, vendor);
            EXPECT_EQ(rows[at].type, expected.type) << rows[at].prefix.toStdString();
        }
    }
    EXPECT_EQ(at, rows.size());
}

TEST(BuiltInOUITable, KeysAreUniqueAndWellFormed)
{
    const std::vector<BuiltInOUIRow> rows = builtInOUIRows();
    std::set<QString> keys;
    std::set<std::pair<QString, LANDeviceType>> pairs;
    std::set<QString> vendors;
    std::map<LANDeviceType, int> perType;
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{2}:[0-9a-f]{2}:[0-9a-f]{2}$"));
    for (const BuiltInOUIRow& row : rows) {
        EXPECT_TRUE(keys.insert(row.prefix).second) << "repeated " << row.prefix.toStdString();
        EXPECT_TRUE(form.match(row.prefix).hasMatch()) << row.prefix.toStdString();
        EXPECT_NE(row.type, LANDeviceType::unknown);
        pairs.insert({row.vendor, row.type});
        vendors.insert(row.vendor);
        ++perType[row.type];
    }
    EXPECT_EQ(builtInOUITable().size(), rows.size());
    EXPECT_EQ(vendors.size(), 36u);
    EXPECT_EQ(pairs.size(), 38u);

    int shortTotal = 0;
    std::map<LANDeviceType, int> shortPerType;
    for (const auto& s : builtInOUIShortfalls()) {
        shortPerType[s.type] += s.missing;
        shortTotal += s.missing;
    }
    EXPECT_EQ(int(rows.size()) + shortTotal, 1565);
    const std::map<LANDeviceType, int> expected{{LANDeviceType::apple, 594},  {LANDeviceType::router, 247},
                                                {LANDeviceType::mobile, 219}, {LANDeviceType::smartHome, 161},
                                                {LANDeviceType::pc, 126},     {LANDeviceType::printer, 80},
                                                {LANDeviceType::tv, 79},      {LANDeviceType::gaming, 59}};
    for (const auto& [type, total] : expected)
        EXPECT_EQ(perType[type] + shortPerType[type], total) << rawValue(type).toStdString();
    EXPECT_FALSE(builtInOUIRegistryVersion().isEmpty());
}

TEST(BuiltInOUITable, ReferenceRowsAndExactKeys)
{
    struct Case {
        const char* key;
        const char* vendor;  // nullptr: not in the table
        LANDeviceType type;
    };
    const Case cases[] = {
        {"00:03:93", "Apple", LANDeviceType::apple},
        {"00:04:1f", "Sony", LANDeviceType::tv},
        {"00:eb:2d", "Sony", LANDeviceType::gaming},
        {"00:03:ff", "Microsoft", LANDeviceType::pc},
        {"28:18:78", "Microsoft", LANDeviceType::gaming},
        {"b8:27:eb", "Raspberry Pi", LANDeviceType::pc},
        {"00:17:88", "Philips Hue", LANDeviceType::smartHome},
        {"24:0a:c4", "Espressif (IoT)", LANDeviceType::smartHome},
        {"00:04:0e", "AVM Fritz!Box", LANDeviceType::router},
        {"00:1a:2a", "Telekom Speedport", LANDeviceType::router},
        {"00:1B:63", nullptr, LANDeviceType::unknown},  // upper case is not normalised by the map
        {"0:3:93", nullptr, LANDeviceType::unknown},    // nor is an unpadded key
        {"00:03:93:00", nullptr, LANDeviceType::unknown},
        {"00:00:00", nullptr, LANDeviceType::unknown},  // a registry prefix of no listed maker
    };
    const BuiltInOUITable& table = builtInOUITable();
    for (const Case& c : cases) {
        const auto it = table.find(QString::fromLatin1(c.key));
        if (!c.vendor) {
            EXPECT_EQ(it, table.end()) << c.key;
            continue;
        }
        ASSERT_NE(it, table.end()) << c.key;
        EXPECT_EQ(it->second.vendor, QString::fromUtf8(c.vendor));
        EXPECT_EQ(it->second.type, c.type) << c.key;
    }
}

// --- Naming and type resolution ---

class FixedConnector : public TcpProbeConnector {
public:
    std::set<quint16> open;
    std::function<void()> start(const QString&, quint16 port, double,
                                std::function<void(TcpProbeEvent)> onEvent) override
    {
        onEvent(open.count(port) ? TcpProbeEvent::ready : TcpProbeEvent::waiting);
        return [] {};
    }
};

class Naming : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeviceTypeRules rules;
        rules.version = QStringLiteral("t");
        rules.ouiTypes = QHash<QString, QString>{{QStringLiteral("a1b2c3"), QStringLiteral("printer")},
                                                 {QStringLiteral("A1B2C4"), QStringLiteral("tv")}};
        rules.vendorRules =
            std::vector<DeviceTypeRules::VendorRule>{{QStringLiteral("gaming"), {QStringLiteral("acme games")}}};
        rules.hostnameRules = std::vector<DeviceTypeRules::HostnameRule>{
            {QStringLiteral("pc"), QStringList{QStringLiteral("nas")}, std::nullopt, QStringLiteral("Storage")},
            {QStringLiteral("tv"), std::nullopt, QStringList{QStringLiteral("-tv")}, std::nullopt}};
        db.replaceRules(rules);
        db.replaceVendors({{QStringLiteral("a1b2c3"), QStringLiteral("Acme Printers")},
                           {QStringLiteral("d4e5f6"), QStringLiteral("Acme Games Ltd")},
                           {QStringLiteral("000393"), QStringLiteral("Imported Name")}});
    }

    LANDevice device(const char* ip, const char* mac)
    {
        LANDevice d;
        d.ipAddress = QString::fromLatin1(ip);
        d.macAddress = QString::fromLatin1(mac);
        return d;
    }

    QString name(const LANDevice& d) { return displayNameOf(d, {db, scanner.get()}); }
    LANDeviceType type(const LANDevice& d) { return resolvedTypeOf(d, {db, scanner.get()}); }

    DeviceDB db;
    std::shared_ptr<FixedConnector> connector = std::make_shared<FixedConnector>();
    std::unique_ptr<PortScanner> scanner = std::make_unique<PortScanner>(connector);
};

TEST_F(Naming, VendorLookupPrefersTheBuiltInTable)
{
    EXPECT_EQ(lookupOUIVendor(QStringLiteral("0:3:93:1:2:3"), db),
              (OUIVendor{QStringLiteral("Apple"), LANDeviceType::apple}));
    EXPECT_EQ(lookupOUIVendor(QStringLiteral("00:1B:63:84:45:E6"), db),
              (OUIVendor{QStringLiteral("Apple"), LANDeviceType::apple}));
    EXPECT_EQ(lookupOUIVendor(QStringLiteral("A1:B2:C3:00:00:01"), db),
              (OUIVendor{QStringLiteral("Acme Printers"), std::nullopt}));
    EXPECT_EQ(lookupOUIVendor(QStringLiteral("ab:cd"), db), std::nullopt);
    EXPECT_EQ(lookupOUIVendor(QStringLiteral("12:34:56:00:00:01"), db), std::nullopt);
}

TEST_F(Naming, DisplayNameTakesTheFirstKnownName)
{
    LANDevice d = device("10.0.0.11", "0:3:93:1:2:3");
    EXPECT_EQ(name(d), QStringLiteral("Apple Device"));
    d.resolvedHostname = QString();
    EXPECT_EQ(name(d), QString());  // an empty resolved name still counts as present
    d.hostname = QStringLiteral("nas");
    EXPECT_EQ(name(d), QStringLiteral("Storage"));  // hostname rule with a name
    d.hostname = QStringLiteral("living-room-tv");
    EXPECT_EQ(name(d), QStringLiteral("living-room-tv"));  // rule without a name
    d.bonjourName = QString();
    EXPECT_EQ(name(d), QStringLiteral("living-room-tv"));  // an empty Bonjour name does not count
    d.bonjourName = QStringLiteral("Kitchen");
    EXPECT_EQ(name(d), QStringLiteral("Kitchen"));

    EXPECT_EQ(name(device("192.168.1.1", "12:34:56:00:00:01")), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(name(device("10.0.0.3", "a1:b2:c3:00:00:01")), QStringLiteral("Acme Printers Device"));
}

TEST_F(Naming, TypeResolutionOrder)
{
    // Built-in table.
    EXPECT_EQ(type(device("10.0.0.11", "0:3:93:1:2:3")), LANDeviceType::apple);
    // Database OUI types, asked with the address's own letter case.
    EXPECT_EQ(type(device("10.0.0.11", "a1:b2:c3:00:00:01")), LANDeviceType::printer);
    EXPECT_EQ(type(device("10.0.0.11", "A1:B2:C4:00:00:01")), LANDeviceType::tv);
    EXPECT_EQ(type(device("10.0.0.11", "a1:b2:c4:00:00:01")), LANDeviceType::unknown);
    // Vendor rules on the imported vendor.
    EXPECT_EQ(type(device("10.0.0.11", "d4:e5:f6:00:00:01")), LANDeviceType::gaming);
    // ".1" means router; elsewhere nothing is known.
    EXPECT_EQ(type(device("192.168.1.1", "12:34:56:00:00:01")), LANDeviceType::router);
    EXPECT_EQ(type(device("10.0.0.11", "12:34:56:00:00:01")), LANDeviceType::unknown);
    // Hostname rules see the first present of hostname, resolved name and Bonjour name.
    LANDevice named = device("10.0.0.11", "12:34:56:00:00:01");
    named.bonjourName = QStringLiteral("Big-TV");
    EXPECT_EQ(type(named), LANDeviceType::tv);
    named.resolvedHostname = QStringLiteral("box.lan");
    EXPECT_EQ(type(named), LANDeviceType::unknown);

    // Bonjour first, then the port guess, both ahead of the built-in table.
    LANDevice apple = device("10.0.0.12", "0:3:93:1:2:3");
    connector->open = {9100};
    scanner->probeHost({apple.ipAddress}, 0.5);
    ASSERT_TRUE(test::waitFor([&] { return scanner->openPorts(apple.ipAddress).has_value(); }));
    EXPECT_EQ(type(apple), LANDeviceType::printer);
    apple.bonjourType = LANDeviceType::tv;
    EXPECT_EQ(type(apple), LANDeviceType::tv);
}

}  // namespace
