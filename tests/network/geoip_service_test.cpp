#include "network/geo/geoip_service.h"
#include "tests/network/mmdb_builder.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tc {
namespace {

namespace mm = test::mmdb;

QString testFile(const char* name) { return QStringLiteral(TC_FIXTURES_DIR "/mmdb/good/") + QLatin1String(name); }

// A one-node database of `type` whose record (for 0.0.0.0/1) names a city or a country.
QByteArray tinyDatabase(const std::string& type, const std::string& city)
{
    const QByteArray data =
        mm::map({mm::str("city"), mm::map({mm::str("names"), mm::map({mm::str("en"), mm::str(city)})}),
                 mm::str("country"), mm::map({mm::str("iso_code"), mm::str("XX")}),
                 mm::str("location"), mm::map({mm::str("latitude"), mm::ctrl(3, 8) + mm::raw({0x40, 0x45, 0, 0, 0, 0, 0, 0})})});
    return mm::file(data, mm::metadata(1, 24, 4, type));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class GeoIPServiceTest : public ::testing::Test {
protected:
    GeoIPServiceTest() : geo(dir.file("Geo")), data(dir.file("data")) { QDir().mkpath(data); }
    std::unique_ptr<GeoIPService> make()
    {
        auto s = std::make_unique<GeoIPService>(geo, data);
        s->reload();
        return s;
    }
    test::TempDir dir;
    QString geo, data;
};

TEST_F(GeoIPServiceTest, LookupAndCache)
{
    ASSERT_TRUE(QFile::copy(testFile("GeoIP2-Country-Test.mmdb"), data + "/" + GeoIPService::kShippedLocationFile));
    auto s = make();
    EXPECT_EQ(s->locationDBType(), QStringLiteral("GeoIP2-Country"));
    EXPECT_FALSE(s->asnDBType());

    const auto gb = s->lookup(QStringLiteral("2.125.160.216"));
    ASSERT_TRUE(gb);
    EXPECT_EQ(gb->countryCode, QStringLiteral("GB"));
    EXPECT_EQ(gb->countryName, QStringLiteral("United Kingdom"));
    EXPECT_FALSE(gb->asn);

    // Names, empty texts and malformed addresses give nothing and are not cached.
    const std::size_t before = s->cacheSize();
    for (const char* text : {"example.com", "", "1.2.3", "1.2.3.4.", "::zz"}) EXPECT_FALSE(s->lookup(text)) << text;
    EXPECT_EQ(s->cacheSize(), before);

    // An address without data is cached as an empty record; two spellings make two entries.
    EXPECT_FALSE(s->lookup(QStringLiteral("10.0.0.1")));
    EXPECT_EQ(s->cacheSize(), before + 1);
    s->lookup(QStringLiteral("2001:db8::1"));
    s->lookup(QStringLiteral("2001:0db8::1"));
    EXPECT_EQ(s->cacheSize(), before + 3);
    EXPECT_EQ(s->lookup(QStringLiteral("2.125.160.216")), gb);
}

TEST_F(GeoIPServiceTest, CityBeatsCountryWhateverTheOrder)
{
    for (const auto& [cityName, countryName] : {std::pair{"a-city.mmdb", "b-country.mmdb"}, {"b-city.mmdb", "a-country.mmdb"}}) {
        QDir(geo).removeRecursively();
        QDir().mkpath(geo);
        writeFile(geo + "/" + cityName, tinyDatabase("Test-City", "Springfield"));
        writeFile(geo + "/" + countryName, tinyDatabase("Test-Country", "Nowhere"));
        auto s = make();
        EXPECT_EQ(s->locationDBType(), QStringLiteral("Test-City")) << cityName;
        const auto info = s->lookup(QStringLiteral("1.2.3.4"));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->city, QStringLiteral("Springfield"));
        EXPECT_EQ(info->latitude, 42.0);
    }
}

TEST_F(GeoIPServiceTest, ImportReplaceRemoveAndAttribution)
{
    auto s = make();
    EXPECT_EQ(s->attributionText(), QString());  // nothing loaded

    // The ASN test database and a location database: ASN numbers and the attribution.
    EXPECT_FALSE(s->importDatabase(testFile("GeoLite2-ASN-Test.mmdb")));
    EXPECT_TRUE(QFileInfo::exists(geo + "/imported-asn.mmdb"));
    const auto asn = s->lookup(QStringLiteral("1.128.0.0"));
    ASSERT_TRUE(asn);
    EXPECT_EQ(asn->asn, 1221u);
    EXPECT_EQ(asn->asnOrg, QStringLiteral("Telstra Pty Ltd"));
    EXPECT_EQ(s->attributionText(), QStringLiteral("IP geolocation by MaxMind GeoLite2"));

    const QString dbip = dir.file("dbip.mmdb");
    writeFile(dbip, tinyDatabase("DBIP-City-Lite", "Graz"));
    EXPECT_FALSE(s->importDatabase(dbip));
    EXPECT_EQ(s->attributionText(),
              QStringLiteral("IP geolocation by DB-IP (db-ip.com, CC BY 4.0) \u00B7 MaxMind GeoLite2"));

    // A second location import replaces the first; importing the file already in place keeps it.
    EXPECT_FALSE(s->importDatabase(testFile("GeoLite2-Country-Test.mmdb")));
    EXPECT_EQ(s->locationDBType(), QStringLiteral("GeoLite2-Country"));
    EXPECT_FALSE(s->importDatabase(geo + "/imported-location.mmdb"));
    EXPECT_EQ(s->locationDBType(), QStringLiteral("GeoLite2-Country"));
    EXPECT_GT(QFileInfo(geo + "/imported-location.mmdb").size(), 0);

    // A type naming neither ASN, city nor country is stored, then dropped by the reload.
    const QString other = dir.file("other.mmdb");
    writeFile(other, tinyDatabase("Test-Anonymous", "x"));
    EXPECT_FALSE(s->importDatabase(other));
    EXPECT_FALSE(s->locationDBType());

    // Failures: the reader's errors, passed on; nothing in place changes.
    writeFile(dir.file("junk.mmdb"), QByteArray(64, 'j'));
    auto err = s->importDatabase(dir.file("junk.mmdb"));
    ASSERT_TRUE(err && err->mmdb);
    EXPECT_EQ(err->mmdb->kind, MMDBError::Kind::metadataNotFound);
    err = s->importDatabase(dir.file("absent.mmdb"));
    ASSERT_TRUE(err && err->mmdb);
    EXPECT_EQ(err->mmdb->kind, MMDBError::Kind::unreadable);
    EXPECT_TRUE(s->asnDBType());

    // Removal empties the Geo folder, a file the user put there too.
    writeFile(geo + "/mine.txt", "x");
    s->removeImportedDatabases();
    EXPECT_TRUE(QDir(geo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(s->asnDBType());
    EXPECT_FALSE(s->lookup(QStringLiteral("1.128.0.0")));
}

TEST_F(GeoIPServiceTest, PerformRunsOnTheQueueAndAnswersOnMain)
{
    auto s = make();
    std::optional<std::optional<GeoImportError>> result;
    s->perform<std::optional<GeoImportError>>(
        [](GeoIPService& g) { return g.importDatabase(testFile("GeoIP2-Country-Test.mmdb")); },
        [&](std::optional<GeoImportError> e) { result = e; });
    ASSERT_TRUE(test::pumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(s->locationDBType(), QStringLiteral("GeoIP2-Country"));
}

}  // namespace
}  // namespace tc
