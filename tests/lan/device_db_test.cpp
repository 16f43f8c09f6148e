#include "lan/device_db.h"
#include "lan/oui/oui_csv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using namespace tc;

namespace {

TEST(IEEECSVConversion, Lines)
{
    struct Case {
        const char* line;
        const char* entry;  // nullptr: skipped
    };
    const Case cases[] = {
        {"MA-L,A1B2C3,Acme Widgets Inc.,1 Main St", "a1b2c3\tAcme Widgets Inc."},
        {"MA-L,A1B2C3,\"Acme, Widgets Inc.\",\"1 Main St\"", "a1b2c3\tAcme, Widgets Inc."},
        {"MA-L, a1b2c3 ,Acme,addr", "a1b2c3\tAcme"},
        {"MA-L,\ta1b2c3\t,Acme,addr", "a1b2c3\tAcme"},
        {"MA-L,A1B2C,Acme,addr", nullptr},
        {"MA-L,A1B2C3D,Acme,addr", nullptr},
        {"MA-L,zzzzzz,Not Hex,addr", "zzzzzz\tNot Hex"},
        {"MA-L A1B2C3 Acme", nullptr},
        {"MA-L,A1B2C3 Acme", nullptr},
        {"MA-L,A1B2C3,,addr", nullptr},
        {"MA-L,A1B2C3,   ,addr", nullptr},
        {"MA-L,A1B2C3,Acme   Widgets \t  Inc", "a1b2c3\tAcme Widgets Inc"},
        {"MA-L,A1B2C3,Acme", "a1b2c3\tAcme"},    // no address column
        {"MA-L,A1B2C3,\"Acme", "a1b2c3\tAcme"},  // no closing quote: the whole rest
        // The name is cut at the next quote before doubled quotes are made single, on purpose.
        {"MA-L,A1B2C3,\"Say \"\"Hi\"\" Co\",addr", "a1b2c3\tSay"},
        {"MA-L,A1B2C3,Say \"\"Hi\"\" Co,addr", "a1b2c3\tSay \"Hi\" Co"},
        // 60 characters: the first 40, then trailing blanks trimmed.
        {"MA-L,A1B2C3,012345678901234567890123456789012345678 ABCDEFGHIJKLMNOPQRST,x",
         "a1b2c3\t012345678901234567890123456789012345678"},
        {"MA-L,A1B2C3,0123456789012345678901234567890123456789ABCDEFGHIJKLMNOPQRST,x",
         "a1b2c3\t0123456789012345678901234567890123456789"},
    };
    for (const Case& c : cases) {
        const auto entry = convertIEEEOUICSVLine(QString::fromUtf8(c.line));
        if (!c.entry)
            EXPECT_EQ(entry, std::nullopt) << c.line;
        else
            EXPECT_EQ(entry, QString::fromUtf8(c.entry)) << c.line;
    }
}

TEST(IEEECSVConversion, WholeFileSkipsTheFirstLineAndSorts)
{
    const QString csv = QStringLiteral("MA-L,FFFFFF,Header Looks Like Data,x\r\n"
                                       "MA-L,00000B,Second,x\r\n"
                                       "MA-L,00000A,First,x\n"
                                       "garbage\n");
    EXPECT_EQ(convertIEEEOUICSV(csv), QStringLiteral("00000a\tFirst\n00000b\tSecond"));
    EXPECT_EQ(convertIEEEOUICSV(QString()), QString());
}

TEST(IEEECSVConversion, ShippedListEqualsAnImportOfTheSameRegistry)
{
    QFile csv(QStringLiteral(TC_IEEE_OUI_CSV));
    QFile shipped(QStringLiteral(TC_SHIPPED_OUI_TXT));
    QFile resource(QStringLiteral(":/devicedb/oui.txt"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray converted = convertIEEEOUICSV(QString::fromUtf8(csv.readAll())).toUtf8();
    const QByteArray shippedBytes = shipped.readAll();
    EXPECT_TRUE(converted == shippedBytes);
    EXPECT_TRUE(resource.readAll() == shippedBytes);
    EXPECT_GT(parseVendorList(QString::fromUtf8(shippedBytes)).size(), 30000);
}

TEST(VendorList, EntryLines)
{
    const QString text = QStringLiteral("a1b2c3\tAcme\r\n"
                                        "A1B2C4\tUpper\tWith Tab\r"
                                        "abcde\tFive\n"
                                        "abcdefg\tSeven\n"
                                        "ffffff\t\n"
                                        "no tab here\n"
                                        "a1b2c3\tAcme Later\n"
                                        " 12345\t Padded ");
    const OUIVendorMap map = parseVendorList(text);
    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(map.value(QStringLiteral("a1b2c3")), QStringLiteral("Acme Later"));
    EXPECT_EQ(map.value(QStringLiteral("A1B2C4")), QStringLiteral("Upper\tWith Tab"));
    EXPECT_EQ(map.value(QStringLiteral(" 12345")), QStringLiteral(" Padded "));
}

TEST(DeviceTypeRulesFile, DecodesStrictly)
{
    const auto full = DeviceTypeRules::decode(R"({"version":"3","updated":"2026-01-01","extra":1,
        "ouiTypes":{"a1b2c3":"tv"},
        "vendorRules":[{"type":"tv","match":["lg"]}],
        "hostnameRules":[{"type":"pc","prefix":["nas"],"name":"Storage"},{"type":"tv","contains":["-tv"]}]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->version, QStringLiteral("3"));
    EXPECT_EQ(full->updated, QStringLiteral("2026-01-01"));
    EXPECT_EQ(full->ouiTypes->value(QStringLiteral("a1b2c3")), QStringLiteral("tv"));
    ASSERT_EQ(full->hostnameRules->size(), 2u);
    EXPECT_EQ((*full->hostnameRules)[0].name, QStringLiteral("Storage"));
    EXPECT_FALSE((*full->hostnameRules)[1].prefix);

    const char* broken[] = {
        R"({})",
        R"({"version":3})",
        R"({"version":"1","ouiTypes":{"a1b2c3":1}})",
        R"({"version":"1","vendorRules":[{"type":"tv"}]})",
        R"({"version":"1","vendorRules":[{"type":"tv","match":"lg"}]})",
        R"({"version":"1","hostnameRules":[{"prefix":["x"]}]})",
        R"({"version":"1","hostnameRules":[{"type":"tv","name":5}]})",
        R"([1,2])",
        R"({"version":"1",)",
    };
    for (const char* json : broken) EXPECT_FALSE(DeviceTypeRules::decode(json)) << json;
}

TEST(DeviceTypeRulesFile, ShippedRulesAreValid)
{
    QFile file(QStringLiteral(":/devicedb/device-types.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto rules = DeviceTypeRules::decode(file.readAll());
    ASSERT_TRUE(rules);
    const QRegularExpression key(QStringLiteral("^[0-9a-f]{6}$"));
    for (auto it = rules->ouiTypes->cbegin(); it != rules->ouiTypes->cend(); ++it) {
        EXPECT_TRUE(key.match(it.key()).hasMatch()) << it.key().toStdString();
        EXPECT_TRUE(lanDeviceTypeFromRaw(it.value())) << it.value().toStdString();
    }
    auto lower = [](const QStringList& texts) {
        for (const QString& t : texts)
            if (t != t.toLower()) return false;
        return true;
    };
    for (const auto& rule : *rules->vendorRules) {
        EXPECT_TRUE(lanDeviceTypeFromRaw(rule.type));
        EXPECT_TRUE(lower(rule.match));
    }
    for (const auto& rule : *rules->hostnameRules) {
        EXPECT_TRUE(lanDeviceTypeFromRaw(rule.type));
        EXPECT_TRUE(lower(rule.prefix.value_or(QStringList())));
        EXPECT_TRUE(lower(rule.contains.value_or(QStringList())));
    }
}

class Rules : public ::testing::Test {
protected:
    void set(const char* json)
    {
        auto rules = DeviceTypeRules::decode(json);
        ASSERT_TRUE(rules) << json;
        db.replaceRules(*rules);
    }
    DeviceDB db;
};

TEST_F(Rules, EmptyDatabaseKnowsNothing)
{
    EXPECT_EQ(db.rules().version, QStringLiteral("0"));
    EXPECT_EQ(db.typeForOUI(QStringLiteral("a1b2c3")), std::nullopt);
    EXPECT_EQ(db.typeForVendor(QStringLiteral("LG")), std::nullopt);
    EXPECT_EQ(db.matchHostnameRule(QStringLiteral("nas")), std::nullopt);
    EXPECT_EQ(db.vendorForKey(QStringLiteral("a1b2c3")), std::nullopt);
}

TEST_F(Rules, OUITypes)
{
    set(R"({"version":"1","ouiTypes":{"a1b2c3":"tv","a1b2c4":"TV"}})");
    EXPECT_EQ(db.typeForOUI(QStringLiteral("a1b2c3")), LANDeviceType::tv);
    EXPECT_EQ(db.typeForOUI(QStringLiteral("A1B2C3")), std::nullopt);
    EXPECT_EQ(db.typeForOUI(QStringLiteral("a1b2c4")), std::nullopt);
}

TEST_F(Rules, VendorRulesFirstMatchDecides)
{
    set(R"({"version":"1","vendorRules":[{"type":"tv","match":["lg"]},{"type":"mobile","match":["lg electronics"]}]})");
    EXPECT_EQ(db.typeForVendor(QStringLiteral("LG Electronics")), LANDeviceType::tv);
    EXPECT_EQ(db.typeForVendor(std::nullopt), std::nullopt);
    EXPECT_EQ(db.typeForVendor(QStringLiteral("Acme")), std::nullopt);
    // An invalid type still ends the search.
    set(R"({"version":"1","vendorRules":[{"type":"TV","match":["lg"]},{"type":"mobile","match":["lg electronics"]}]})");
    EXPECT_EQ(db.typeForVendor(QStringLiteral("LG Electronics")), std::nullopt);
    // Texts with upper-case letters never match.
    set(R"({"version":"1","vendorRules":[{"type":"tv","match":["LG"]}]})");
    EXPECT_EQ(db.typeForVendor(QStringLiteral("LG Electronics")), std::nullopt);
}

TEST_F(Rules, HostnameRules)
{
    set(R"({"version":"1","hostnameRules":[
        {"type":"Printer","prefix":["living"]},
        {"type":"tv","prefix":["Living"],"name":"Never"},
        {"type":"tv","prefix":["living"],"name":"Living TV"},
        {"type":"pc","contains":["nas"]}]})");
    EXPECT_EQ(db.matchHostnameRule(QStringLiteral("Living-Room-TV")),
              (HostnameRuleMatch{LANDeviceType::tv, QStringLiteral("Living TV")}));
    EXPECT_EQ(db.matchHostnameRule(QStringLiteral("my-NAS")), (HostnameRuleMatch{LANDeviceType::pc, std::nullopt}));
    EXPECT_EQ(db.matchHostnameRule(QStringLiteral("box")), std::nullopt);
    EXPECT_EQ(db.matchHostnameRule(QString()), std::nullopt);
    EXPECT_EQ(db.matchHostnameRule(std::nullopt), std::nullopt);
    // An empty prefix matches every name.
    set(R"({"version":"1","hostnameRules":[{"type":"router","prefix":[""]}]})");
    EXPECT_EQ(db.matchHostnameRule(QStringLiteral("anything")),
              (HostnameRuleMatch{LANDeviceType::router, std::nullopt}));
}

}  // namespace
