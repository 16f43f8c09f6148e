#include "ui/screens/network/network_history_model.h"

#include "tests/ui_screens/network_history_fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tc {
namespace {

using namespace nethistory;
using test::destination;
using test::presenceRow;

AppTrafficTotal app(const QString& name, qint64 in, qint64 out) { return {name, in, out}; }

TEST(NetworkHistoryRange, RawValuesLabelsAndPickers)
{
    const std::vector<std::pair<qint64, std::optional<Range>>> cases{
        {24, Range::h24},   {168, Range::d7},    {720, Range::d30}, {0, std::nullopt}, {23, std::nullopt},
        {25, std::nullopt}, {-24, std::nullopt}, {7, std::nullopt}, {30, std::nullopt}};
    for (const auto& [raw, expected] : cases) EXPECT_EQ(rangeFromRaw(raw), expected) << raw;
    QStringList labels;
    for (Range r : allRanges()) labels << rangeLabel(r);
    EXPECT_EQ(labels, (QStringList{"24h", "7d", "30d"}));
    EXPECT_TRUE(hasRangePicker(Entity::apps));
    EXPECT_TRUE(hasRangePicker(Entity::destinations));
    EXPECT_FALSE(hasRangePicker(Entity::devices));
}

TEST(NetworkHistoryLoadPlan, CallsLimitsAndOrderPerEntity)
{
    using Q = LoadCall::Query;
    EXPECT_EQ(loadPlan(Entity::apps, Range::h24), (std::vector<LoadCall>{{Q::topApps, 24, 200}}));
    EXPECT_EQ(loadPlan(Entity::apps, Range::d30), (std::vector<LoadCall>{{Q::topApps, 720, 200}}));
    EXPECT_EQ(
        loadPlan(Entity::destinations, Range::d7),
        (std::vector<LoadCall>{{Q::topDestinations, 168, 500}, {Q::byCountry, 168, {}}, {Q::byCategory, 168, {}}}));
    // Devices have no window.
    EXPECT_EQ(loadPlan(Entity::devices, Range::d30), (std::vector<LoadCall>{{Q::devices, 0, {}}}));
}

TEST(NetworkHistoryBars, EightRowsScaledByTheLargestOfTheWholeArray)
{
    std::vector<AppTrafficTotal> apps;
    for (int i = 0; i < 12; ++i) apps.push_back(app(QStringLiteral("app%1").arg(i), 100 - i, 0));
    apps[10].bytesIn = 400;  // beyond the eighth row, still sets the scale
    const auto rows = appBars(apps);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].key, "app0");
    EXPECT_DOUBLE_EQ(rows[0].fraction, 100.0 / 400.0);
    EXPECT_DOUBLE_EQ(rows[7].fraction, 93.0 / 400.0);

    apps.erase(apps.begin() + 10);
    EXPECT_DOUBLE_EQ(appBars(apps)[0].fraction, 1.0);  // a descending array: the first bar is full
}

TEST(NetworkHistoryBars, ZerosOverflowAndNonFiniteFractionsGiveStubsOrEmptyBars)
{
    const auto zeros = categoryBars({{QStringLiteral("Apple"), 0}, {QStringLiteral("CDN"), 0}});
    ASSERT_EQ(zeros.size(), 2u);
    // The platform vendor's stored word is shown as what it is on this system.
    EXPECT_EQ(zeros[0].key, "Apple");
    EXPECT_EQ(zeros[0].label, "Distro & stores");
    for (const BarRow& r : zeros) {
        EXPECT_EQ(r.fraction, 0.0);
        EXPECT_EQ(historyBarFillWidth(200, r.fraction), kMinBarFill);
        EXPECT_EQ(r.valueText, "0");
    }
    EXPECT_TRUE(categoryBars({}).empty());

    // bytesIn + bytesOut beyond 64 bits: no text, no bar (and no wrapped negative sum).
    const auto huge = appBars(
        {app(QStringLiteral("big"), std::numeric_limits<qint64>::max(), 1), app(QStringLiteral("small"), 10, 0)});
    EXPECT_EQ(huge[0].valueText, "—");
    EXPECT_EQ(huge[0].fraction, 0.0);
    EXPECT_DOUBLE_EQ(huge[1].fraction, 1.0);

    const std::vector<std::pair<double, int>> widths{
        {1.0, 200}, {0.5, 100}, {0.001, 3}, {0.0, 3}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
        {2.0, 200}};
    for (const auto& [fraction, width] : widths) EXPECT_EQ(historyBarFillWidth(200, fraction), width) << fraction;
}

TEST(NetworkHistoryBars, ValueTextsUseTheBinaryByteStyleAndPlainCounts)
{
    const auto apps = appBars({app(QStringLiteral("a"), 1048576, 0)});
    EXPECT_EQ(apps[0].valueText, "1 MB");
    const auto countries =
        countryBars({{QStringLiteral("Germany"), 12345, 3}, {QStringLiteral("Unknown"), 7, 1}}, regionCode);
    EXPECT_EQ(countries[0].valueText, "12345");  // no grouping
    EXPECT_EQ(countries[0].label, QStringLiteral("🇩🇪 Germany"));
    EXPECT_EQ(countries[1].label, QStringLiteral("🌐 Unknown"));
}

TEST(NetworkHistoryCountries, RegionCodesAndFlags)
{
    const std::vector<std::pair<QString, QString>> codes{{"Germany", "DE"}, {"germany", "DE"}, {"UNITED STATES", "US"},
                                                         {"Japan", "JP"},   {"Unknown", ""},   {"", ""},
                                                         {"Atlantis", ""}};
    for (const auto& [name, code] : codes) EXPECT_EQ(regionCode(name), code) << name.toStdString();

    const std::vector<std::pair<QString, std::optional<QString>>> flags{
        {"DE", QStringLiteral("🇩🇪")}, {"de", QStringLiteral("🇩🇪")}, {"D", std::nullopt},   {"DEU", std::nullopt},
        {"D1", std::nullopt},         {"", std::nullopt},           {"419", std::nullopt}, {"ÉU", std::nullopt}};
    for (const auto& [code, flag] : flags) EXPECT_EQ(flagEmoji(code), flag) << code.toStdString();
    EXPECT_EQ(countryFlag(QString()), QStringLiteral("🌐"));
}

TEST(NetworkHistoryCountries, StoredEnglishNamesGetTheirFlagUnderAnotherLanguage)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(regionCode(QStringLiteral("Germany")), "DE");
    EXPECT_EQ(regionCode(QStringLiteral("Allemagne")), "");  // stored names are never localised
    QLocale::setDefault(before);
}

TEST(NetworkHistoryDevices, OnlineMeansSeenLessThanTenMinutesAgo)
{
    const QDateTime now(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC);
    auto seen = [&](qint64 secondsAgo) {
        return presenceRow(QStringLiteral("m%1").arg(secondsAgo), QStringLiteral("d"), std::nullopt, now.addDays(-1),
                           now.addSecs(-secondsAgo));
    };
    EXPECT_EQ(onlineCount({seen(599)}, now), 1);
    EXPECT_EQ(onlineCount({seen(600)}, now), 0);
    EXPECT_EQ(onlineCount({seen(601)}, now), 0);
    std::vector<DevicePresence> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(seen(i < 3 ? 60 * i : 3600 + i));
    EXPECT_EQ(onlineCount(ten, now), 3);
    EXPECT_EQ(onlineCount({}, now), 0);
}

struct SearchCase {
    const char* search;
    std::vector<QString> keys;
};

TEST(NetworkHistorySearch, AppsDestinationsAndDevices)
{
    const std::vector<AppTrafficTotal> apps{app("Firefox", 1, 1), app("Mail Client", 2, 2), app("curl", 3, 3)};
    const std::vector<SearchCase> appCases{{"", {"Firefox", "Mail Client", "curl"}},
                                           {"FIREFOX", {"Firefox"}},
                                           {" ", {"Mail Client"}},  // not trimmed
                                           {"zzz", {}}};
    for (const SearchCase& c : appCases) {
        std::vector<QString> keys;
        for (const auto& a : filteredApps(apps, QString::fromUtf8(c.search))) keys.push_back(a.app);
        EXPECT_EQ(keys, c.keys) << c.search;
    }

    const std::vector<DestinationStat> dests{destination("1.2.3.4", 5, "Germany", "Cloud"),
                                             destination("example.org", 3, std::nullopt, ""),
                                             destination("cdn.test", 2, "Japan", "CDN")};
    const std::vector<SearchCase> destCases{{"germ", {"1.2.3.4"}},  // the country, not the host
                                            {"—", {}},              // the placeholder is never searched
                                            {"cdn", {"cdn.test"}},
                                            {"ORG", {"example.org"}}};
    for (const SearchCase& c : destCases) {
        std::vector<QString> keys;
        for (const auto& d : filteredDests(dests, QString::fromUtf8(c.search))) keys.push_back(d.host);
        EXPECT_EQ(keys, c.keys) << c.search;
    }

    const QDateTime t(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);
    const std::vector<DevicePresence> devices{presenceRow("aa:bb:cc:dd:ee:ff", "Printer", "192.168.1.20", t, t),
                                              presenceRow("11:22:33:44:55:66", "?", std::nullopt, t, t)};
    const std::vector<SearchCase> deviceCases{{"aa:bb", {}},  // MAC never searched
                                              {"?", {"11:22:33:44:55:66"}},
                                              {"168.1.2", {"aa:bb:cc:dd:ee:ff"}},
                                              {"print", {"aa:bb:cc:dd:ee:ff"}}};
    for (const SearchCase& c : deviceCases) {
        std::vector<QString> keys;
        for (const auto& d : filteredDevices(devices, QString::fromUtf8(c.search))) keys.push_back(d.mac);
        EXPECT_EQ(keys, c.keys) << c.search;
    }
}

TEST(NetworkHistoryReport, HeadersAndCellTexts)
{
    EXPECT_EQ(reportHeaders(Entity::apps), (std::array<QString, 4>{"app", "▼ in", "▲ out", "total"}));
    EXPECT_EQ(reportHeaders(Entity::destinations), (std::array<QString, 4>{"host", "conn", "country", "category"}));
    EXPECT_EQ(reportHeaders(Entity::devices), (std::array<QString, 4>{"name", "ip", "first seen", "last seen"}));

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    HistoryArrays arrays;
    arrays.apps = {app("a", 1048576, 0)};
    arrays.dests = {destination("h", 1234, std::nullopt, "")};
    const QDateTime t(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);
    arrays.devices = {presenceRow("m", "?", std::nullopt, t, t)};

    const auto apps = reportRows(Entity::apps, arrays, {}, english);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].cells, (std::array<QString, 4>{"a", "1 MB", "0 bytes", "1 MB"}));
    const auto dests = reportRows(Entity::destinations, arrays, {}, english);
    EXPECT_EQ(dests[0].cells, (std::array<QString, 4>{"h", "1234", "—", ""}));
    const auto devices = reportRows(Entity::devices, arrays, {}, english);
    EXPECT_EQ(devices[0].key, "m");
    EXPECT_EQ(devices[0].cells[0], "?");
    EXPECT_EQ(devices[0].cells[1], "—");
    EXPECT_TRUE(devices[0].cells[2].startsWith(QStringLiteral("Mar 4, 2025, "))) << devices[0].cells[2].toStdString();
    EXPECT_EQ(reportRows(Entity::devices, arrays, QStringLiteral("x"), english).size(), 0u);
}

TEST(NetworkHistoryTexts, DatesAndExportNames)
{
    const QDateTime t(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);
    const QString french = abbreviatedDateTime(t, QLocale(QLocale::French, QLocale::France));
    EXPECT_TRUE(french.startsWith(QStringLiteral("4 mars 2025, "))) << french.toStdString();
    EXPECT_EQ(abbreviatedDateTime(QDateTime(), QLocale::c()), "—");
    EXPECT_EQ(suggestedCsvName(Entity::apps), "tesmir-apps.csv");
    EXPECT_EQ(suggestedCsvName(Entity::destinations), "tesmir-destinations.csv");
    EXPECT_EQ(suggestedCsvName(Entity::devices), "tesmir-devices.csv");
}

}  // namespace
}  // namespace tc
