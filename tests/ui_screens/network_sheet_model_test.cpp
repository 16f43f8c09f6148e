#include "ui/screens/network/network_sheet_model.h"

#include "core/l10n.h"

#include <gtest/gtest.h>

#include <limits>

namespace tc {
namespace {

using namespace netsheet;

TEST(NetworkSheetModel, TypeLabels)
{
    const std::vector<std::pair<LANDeviceType, QString>> cases{
        {LANDeviceType::router, "Router"},        {LANDeviceType::apple, "Apple Device"},
        {LANDeviceType::smartHome, "Smart Home"}, {LANDeviceType::gaming, "Gaming"},
        {LANDeviceType::tv, "TV/Streaming"},      {LANDeviceType::printer, "Printer"},
        {LANDeviceType::mobile, "Mobile"},        {LANDeviceType::pc, "Computer"},
        {LANDeviceType::unknown, "Device"}};
    for (const auto& [type, label] : cases) EXPECT_EQ(typeLabel(type), label);
}

TEST(NetworkSheetModel, OpenPortsAndPortTexts)
{
    EXPECT_EQ(openPortsText(std::set<quint16>{443, 22, 80}), QStringLiteral("22, 80, 443"));
    EXPECT_EQ(openPortsText(std::set<quint16>{}), std::nullopt);
    EXPECT_EQ(openPortsText(std::nullopt), std::nullopt);
    const std::vector<std::pair<qint64, std::optional<QString>>> ports{{443, QStringLiteral(":443")},
                                                                       {1, QStringLiteral(":1")},
                                                                       {0, std::nullopt},
                                                                       {-5, std::nullopt},
                                                                       {65535, QStringLiteral(":65535")}};
    for (const auto& [port, text] : ports) EXPECT_EQ(portText(port), text) << port;
}

TEST(NetworkSheetModel, DestinationSubtitlesAndFlags)
{
    GeoInfo full;
    full.countryCode = QStringLiteral("DE");
    full.countryName = QStringLiteral("Germany");
    full.asnOrg = QStringLiteral("Example Networks");
    GeoInfo countryOnly;
    countryOnly.countryName = QStringLiteral("Japan");
    GeoInfo codeOnly;
    codeOnly.countryCode = QStringLiteral("FR");
    GeoInfo ownerOnly;
    ownerOnly.asnOrg = QStringLiteral("Owner");

    const std::map<QString, GeoInfo> answers{
        {"192.0.2.1", full}, {"192.0.2.2", countryOnly}, {"192.0.2.3", codeOnly}, {"192.0.2.4", ownerOnly}};
    auto lookup = [&](const QString& host) -> std::optional<GeoInfo> {
        auto it = answers.find(host);
        return it == answers.end() ? std::nullopt : std::optional<GeoInfo>(it->second);
    };
    auto dest = [](const char* host, qint64 port) {
        NetworkDestination d;
        d.host = QString::fromLatin1(host);
        d.port = port;
        return d;
    };
    const auto rows = destinationRows({dest("192.0.2.1", 443), dest("example.org", 80), dest("192.0.2.2", 0),
                                       dest("192.0.2.3", 53), dest("192.0.2.4", 1)},
                                      lookup);
    const std::vector<DestinationRow> expected{
        {"192.0.2.1", "Germany · Example Networks", QStringLiteral("🇩🇪"), ":443"},
        {"example.org", "", std::nullopt, ":80"},
        {"192.0.2.2", "Japan", std::nullopt, std::nullopt},
        {"192.0.2.3", "", std::nullopt, ":53"},  // a flag only with a subtitle
        {"192.0.2.4", "Owner", std::nullopt, ":1"}};
    EXPECT_EQ(rows, expected);
}

TEST(NetworkSheetModel, ChartValuesSumBothDirectionsAndRefuseOverflow)
{
    AppTrafficPoint p;
    p.bytesIn = 1000;
    p.bytesOut = 500;
    EXPECT_EQ(chartValue(p), 1500.0);
    p.bytesIn = std::numeric_limits<qint64>::max();
    EXPECT_EQ(chartValue(p), std::nullopt);
}

TEST(NetworkSheetModel, DeviceRowsLeaveOutWhatIsUnknown)
{
    LANDevice device;
    device.ipAddress = QStringLiteral("192.168.1.20");
    device.macAddress = QStringLiteral("aa:bb:cc:dd:ee:ff");
    device.bonjourName = QStringLiteral("Office Printer");
    device.ipv6Addresses = {QStringLiteral("fe80::1"), QStringLiteral("fd00::2")};
    DeviceLookups lookups;
    lookups.displayName = [](const LANDevice& d) { return *d.bonjourName; };
    lookups.type = [](const LANDevice&) { return LANDeviceType::tv; };
    lookups.vendor = [](const QString&) { return std::optional<QString>(); };
    lookups.openPorts = [](const QString&) { return std::optional<std::set<quint16>>(); };
    const QLocale english(QLocale::English, QLocale::UnitedStates);

    DeviceSheetModel bare = deviceSheetModel(device, lookups, std::nullopt, english);
    EXPECT_EQ(bare.title, "Office Printer");
    EXPECT_EQ(bare.rows, (std::vector<InfoRow>{{L10n::string(QStringLiteral("net.drill.type")), "TV/Streaming"},
                                               {"IP", "192.168.1.20"},
                                               {"MAC", "aa:bb:cc:dd:ee:ff"}}));
    EXPECT_EQ(bare.ipv6, (QStringList{"fe80::1", "fd00::2"}));
    EXPECT_TRUE(bare.lateRows.empty());

    lookups.vendor = [](const QString&) { return std::optional<QString>(QStringLiteral("Acme")); };
    lookups.openPorts = [](const QString&) { return std::optional<std::set<quint16>>({631, 80}); };
    PresenceRecord presence{QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC),
                            QDateTime(QDate(2025, 3, 4), QTime(14, 0), Qt::UTC), QStringLiteral("192.168.1.20")};
    DeviceSheetModel full = deviceSheetModel(device, lookups, presence, english);
    ASSERT_EQ(full.rows.size(), 4u);
    EXPECT_EQ(full.rows[3].value, "Acme");
    ASSERT_EQ(full.lateRows.size(), 3u);
    EXPECT_EQ(full.lateRows[0].value, "80, 631");
    EXPECT_TRUE(full.lateRows[1].value.startsWith(QStringLiteral("Mar 1, 2025")))
        << full.lateRows[1].value.toStdString();
    EXPECT_EQ(full.lateRows[2].label, L10n::string(QStringLiteral("net.drill.lastSeen")));
}

}  // namespace
}  // namespace tc
