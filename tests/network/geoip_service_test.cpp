#include "network/geo/geoip_service.h"
#include "tests/network/mmdb_builder.h"
#include "tests/support/test_support.h"

#include "core/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

namespace mm = test::mmdb;

QString testFile(const char* name) { return QStringLiteral(TC_FIXTURES_DIR "/mmdb/good/") + QLatin1String(name); }

// A one-node database of `type` whose record (for 0.0.0.0/1) names a city or a country.
QByteArray tinyDatabase(const std::string& type, const std::string& city)
{
    const QByteArray data =
        mm::map({mm::str("city"), mm::map({mm::str("names"), mm::map({mm::str("en"), mm::str(city)})}),
                 mm::str("country"), mm::map({mm::str("iso_code"), mm::str("XX")}), mm::str("location"),
                 mm::map({mm::str("latitude"), mm::ctrl(3, 8) + mm::raw({0x40, 0x45, 0, 0, 0, 0, 0, 0})})});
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

// The check of a database costs what a sound file costs, once: a start after it checks nothing that did not change
// (the same file, the same size, times and content), and checks again exactly the file that did.
TEST_F(GeoIPServiceTest, AStartChecksOnlyWhatChanged)
{
    QDir().mkpath(geo);
    writeFile(geo + "/city.mmdb", tinyDatabase("Test-City", "Springfield"));
    ASSERT_TRUE(QFile::copy(testFile("GeoIP2-Country-Test.mmdb"), data + "/" + GeoIPService::kShippedLocationFile));
    writeFile(data + "/" + GeoIPService::kShippedASNFile, tinyDatabase("Test-ASN", "x"));
    {
        auto first = make();
        EXPECT_EQ(first->fullChecks(), 2u);  // the city database and the shipped ASN one (the country one is not needed)
        EXPECT_EQ(first->locationDBType(), QStringLiteral("Test-City"));
    }
    {
        auto second = make();
        EXPECT_EQ(second->fullChecks(), 0u);
        EXPECT_EQ(second->locationDBType(), QStringLiteral("Test-City"));
        EXPECT_EQ(second->asnDBType(), QStringLiteral("Test-ASN"));
        ASSERT_TRUE(second->lookup(QStringLiteral("1.2.3.4")));
    }
    // The same bytes written again are a new version of the file (its change time moves): checked again, alone.
    writeFile(geo + "/city.mmdb", tinyDatabase("Test-City", "Springfield"));
    {
        auto third = make();
        EXPECT_EQ(third->fullChecks(), 1u);
    }
    // A damaged list of checked files is no list: everything is checked again.
    writeFile(geo + "/.checked.json", "[{\"path\": 1}");
    {
        auto fourth = make();
        EXPECT_EQ(fourth->fullChecks(), 2u);
    }
}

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
    for (const auto& [cityName, countryName] :
         {std::pair{"a-city.mmdb", "b-country.mmdb"}, {"b-city.mmdb", "a-country.mmdb"}}) {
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

// Sources an import must refuse before a byte lands in the Geo folder: files that are not regular (a read
// would hang or never end), a file over the size limit (refused by its size, nothing read), and files that
// open but whose lookups meet damage or a crafted record.
TEST_F(GeoIPServiceTest, ImportRefusesFilesThatAreNotSafeToUse)
{
    auto s = make();
    const QString fifo = dir.file("fifo.mmdb");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.file("zero.mmdb");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.file("huge.mmdb");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(GeoIPService::kMaxDatabaseBytes + 1));  // sparse: no disk used
    }
    const QString bomb = dir.file("bomb.mmdb");
    writeFile(bomb, mm::crafted::pointerBomb(false));
    // Lookups of 1.1.1.1 or 8.8.8.8 find a plain record; addresses from 128.0.0.0 on meet an integer bomb.
    const QString hidden = dir.file("hidden.mmdb");
    writeFile(hidden, mm::crafted::integerBomb(mm::crafted::Where::hidden));
    const QString separator = dir.file("separator.mmdb");
    QByteArray intoSeparator = tinyDatabase("Test-Country", "x");
    intoSeparator[2] = char(1 + 5);  // the left record leads into the 16-byte separator
    writeFile(separator, intoSeparator);

    struct Case {
        QString path;
        MMDBError::Kind kind;
        const char* words;
    };
    for (const Case& c : {Case{fifo, MMDBError::Kind::unreadable, "not a regular file"},
                          Case{zero, MMDBError::Kind::unreadable, "not a regular file"},
                          Case{huge, MMDBError::Kind::unreadable, "larger than 512 MiB"},
                          Case{bomb, MMDBError::Kind::invalidData, "offset 0"},
                          Case{hidden, MMDBError::Kind::invalidData, "is damaged or too costly to decode"},
                          Case{separator, MMDBError::Kind::invalidData, "tree record leads outside the data"}}) {
        SCOPED_TRACE(c.path.toStdString());
        const auto err = s->importDatabase(c.path);
        ASSERT_TRUE(err && err->mmdb);
        EXPECT_EQ(err->mmdb->kind, c.kind);
        EXPECT_TRUE(err->description().contains(QLatin1String(c.words))) << err->description().toStdString();
        EXPECT_TRUE(QDir(geo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    }
}

// The malformed files of the format's test data are refused by an import, but for four that libmaxminddb
// opens too (metadata ending in an empty container, a huge build epoch, a tree whose damage lookups never
// reach): they stay harmless, their lookups give nothing where they meet damage.
TEST_F(GeoIPServiceTest, MalformedFormatFilesAreRefused)
{
    auto s = make();
    const QString bad = QStringLiteral(TC_FIXTURES_DIR "/mmdb/bad/");
    const QStringList opensElsewhereToo = {
        "libmaxminddb-corrupt-search-tree.mmdb", "libmaxminddb-empty-array-last-in-metadata.mmdb",
        "libmaxminddb-empty-map-last-in-metadata.mmdb", "libmaxminddb-uint64-max-epoch.mmdb"};
    const QStringList files = QDir(bad).entryList({"*.mmdb"}, QDir::Files);
    ASSERT_EQ(files.size(), 21);
    for (const QString& name : files) {
        const auto err = s->importDatabase(bad + name);
        EXPECT_EQ(bool(err), !opensElsewhereToo.contains(name)) << name.toStdString();
        s->removeImportedDatabases();
    }
}

// A file that fails its check, whatever the failure, is renamed aside with a logged reason, so the next start
// does not read it again; the good files beside it are loaded. Shipped files too: a damaged or replaced
// installation is set aside where the user may rename it.
TEST_F(GeoIPServiceTest, FailingFilesAreSetAsideOnce)
{
    namespace crafted = mm::crafted;
    QDir().mkpath(geo);
    struct Case {
        QString name;
        const char* reason;
    };
    std::vector<Case> cases;
    auto add = [&](const QString& name, const QByteArray& bytes, const char* reason) {
        writeFile(geo + "/" + name, bytes);
        cases.push_back({name, reason});
    };
    add("junk.mmdb", QByteArray(64, 'j'), "no MaxMind DB metadata found");
    add("bomb.MMDB", crafted::hugeCount(11, true), "invalid MaxMind DB metadata");
    add("int-bomb.mmdb", crafted::integerBomb(crafted::Where::metadata, 2000, 65536), "invalid MaxMind DB metadata");
    add("record-size.mmdb", mm::file(mm::map({mm::str("k"), mm::str("v")}), mm::metadata(1, 16)),
        "unsupported record size 16");
    add("hidden.mmdb", crafted::integerBomb(crafted::Where::hidden, 2000, 65536), "damaged or too costly");
    QByteArray outside = tinyDatabase("Test-Country", "x");
    outside[2] = char(1 + 5);  // into the separator
    add("tree.mmdb", outside, "leads outside the data");
    ASSERT_EQ(::mkfifo(QFile::encodeName(geo + "/pipe.mmdb").constData(), 0600), 0);
    cases.push_back({"pipe.mmdb", "not a regular file"});
    {
        QFile f(geo + "/huge.mmdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(GeoIPService::kMaxDatabaseBytes + 1));  // sparse: no disk used
        cases.push_back({"huge.mmdb", "larger than 512 MiB"});
    }
    writeFile(geo + "/city.mmdb", tinyDatabase("Test-City", "Springfield"));
    // The shipped ASN database replaced by a bomb (nothing in the Geo folder stands in for it).
    writeFile(data + "/" + GeoIPService::kShippedASNFile, crafted::integerBomb(crafted::Where::record, 2000, 65536));
    writeFile(data + "/" + GeoIPService::kShippedLocationFile, tinyDatabase("Test-Country", "x"));

    auto s = make();
    EXPECT_EQ(s->locationDBType(), QStringLiteral("Test-City"));
    EXPECT_FALSE(s->asnDBType());
    QStringList expected{"city.mmdb"};
    for (const Case& c : cases) expected << c.name + ".rejected-<time>";
    expected.sort();
    // A file set aside is named "<name>.rejected-<unix seconds>" ("-2", "-3"... when taken).
    const auto listing = [](const QString& folder) {
        QStringList names;
        for (QString name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            static const QRegularExpression stamp(QStringLiteral("\\.rejected-[0-9]+(-[0-9]+)?$"));
            names << name.replace(stamp, QStringLiteral(".rejected-<time>"));
        }
        names.sort();
        return names;
    };
    EXPECT_EQ(listing(geo), expected);
    EXPECT_EQ(listing(data),
              (QStringList{QString(GeoIPService::kShippedASNFile) + ".rejected-<time>",
                           GeoIPService::kShippedLocationFile}));

    // Each failure is logged once, with its reason.
    const auto setAsideEntries = [&] {
        std::vector<std::pair<QString, QString>> out;  // file, reason
        for (const LogEntry& e : TesmirLogger::shared().recentErrors(100)) {
            if (!e.message.contains(QLatin1String("set aside")) || !e.metadata) continue;
            const auto file = e.metadata->find(QStringLiteral("file"));
            if (file == e.metadata->end() || !file->second.startsWith(dir.path())) continue;
            out.emplace_back(file->second, e.metadata->at(QStringLiteral("reason")));
        }
        return out;
    };
    const auto entries = setAsideEntries();
    std::map<QString, QString> reasons(entries.begin(), entries.end());
    EXPECT_EQ(reasons.size(), entries.size());
    for (const Case& c : cases) {
        const auto it = reasons.find(geo + "/" + c.name);
        ASSERT_NE(it, reasons.end()) << c.name.toStdString();
        EXPECT_TRUE(it->second.contains(QLatin1String(c.reason)))
            << c.name.toStdString() << ": " << it->second.toStdString();
    }
    EXPECT_TRUE(reasons.count(data + "/" + GeoIPService::kShippedASNFile));
    EXPECT_EQ(reasons.size(), cases.size() + 1);

    // The next load finds nothing to set aside and keeps what it had.
    s->reload();
    EXPECT_EQ(listing(geo), expected);
    EXPECT_EQ(s->locationDBType(), QStringLiteral("Test-City"));
    EXPECT_EQ(setAsideEntries(), entries);

    // A second rejected file of the same name, in the same second or later, is set aside beside the first: neither
    // replaces the other.
    for (int round = 0; round < 2; ++round) {
        writeFile(geo + "/junk.mmdb", QByteArray(64 + round, 'k'));
        s->reload();
    }
    const QStringList junk = QDir(geo).entryList({"junk.mmdb.rejected-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(junk.size(), 3) << junk.join(' ').toStdString();
    QList<qint64> sizes;
    for (const QString& name : junk) sizes << QFileInfo(geo + "/" + name).size();
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<qint64>{64, 64, 65}));
}

// The databases the build made from the pinned registry packages: well-known addresses, the credit the
// licences ask for, and an import that still takes precedence.
TEST(ShippedLocationDatabases, AnswerWellKnownAddressesAndCreditTheirSources)
{
    const QString shipped = QStringLiteral(TC_SHIPPED_GEOIP_DIR);
    ASSERT_TRUE(QFileInfo::exists(shipped + "/" + GeoIPService::kShippedLocationFile) &&
                QFileInfo::exists(shipped + "/" + GeoIPService::kShippedASNFile))
        << "the shipped location databases were not built in " << shipped.toStdString()
        << ": run scripts/deps.sh (it fetches the pinned packages), then configure and build again";
    test::TempDir dir;
    GeoIPService s(dir.file("Geo"), shipped);
    s.reload();
    EXPECT_EQ(s.locationDBType(), QStringLiteral("DBIP-Country-Lite"));
    EXPECT_EQ(s.asnDBType(), QStringLiteral("RouteViews-NRO-DBIP-ASN"));

    struct Known {
        const char* address;
        const char* code;
        const char* country;
        quint64 asn;
        const char* org;
    };
    for (const Known& k : {Known{"8.8.8.8", "US", "United States", 15169, "Google LLC"},
                           Known{"1.1.1.1", "AU", "Australia", 13335, "Cloudflare, Inc."}}) {
        const auto info = s.lookup(QLatin1String(k.address));
        ASSERT_TRUE(info) << k.address;
        EXPECT_EQ(info->countryCode, QLatin1String(k.code)) << k.address;
        EXPECT_EQ(info->countryName, QLatin1String(k.country)) << k.address;
        EXPECT_EQ(info->asn, k.asn) << k.address;
        EXPECT_EQ(info->asnOrg, QLatin1String(k.org)) << k.address;
    }
    const auto google6 = s.lookup(QStringLiteral("2001:4860:4860::8888"));
    ASSERT_TRUE(google6);
    EXPECT_TRUE(google6->countryCode);
    EXPECT_EQ(google6->asn, 15169u);
    EXPECT_FALSE(s.lookup(QStringLiteral("10.1.2.3")));  // private space: no owner, no country

    EXPECT_EQ(s.attributionText(),
              QStringLiteral("IP geolocation by DB-IP (db-ip.com, CC BY 4.0) \u00B7 "
                             "NRO (nro.net, CC BY 4.0) \u00B7 RouteViews (routeviews.org, CC BY 4.0)"));

    // An imported location database replaces the shipped one; the shipped ASN database stays.
    EXPECT_FALSE(s.importDatabase(testFile("GeoIP2-Country-Test.mmdb")));
    EXPECT_EQ(s.locationDBType(), QStringLiteral("GeoIP2-Country"));
    EXPECT_EQ(s.asnDBType(), QStringLiteral("RouteViews-NRO-DBIP-ASN"));
    const auto gb = s.lookup(QStringLiteral("2.125.160.216"));
    ASSERT_TRUE(gb);
    EXPECT_EQ(gb->countryCode, QStringLiteral("GB"));
    s.removeImportedDatabases();
    EXPECT_EQ(s.locationDBType(), QStringLiteral("DBIP-Country-Lite"));
}

TEST_F(GeoIPServiceTest, AttributionNamesEverySourceOnce)
{
    struct Case {
        const char* location;
        const char* asn;
        const char* text;
    };
    for (const Case& c : {Case{"DBIP-City-Lite", "DBIP-ASN-Lite", "IP geolocation by DB-IP (db-ip.com, CC BY 4.0)"},
                          Case{"GeoLite2-City", nullptr, "IP geolocation by MaxMind GeoLite2"},
                          Case{"DBIP-Country-Lite", "RouteViews-NRO-DBIP-ASN",
                               "IP geolocation by DB-IP (db-ip.com, CC BY 4.0) \u00B7 NRO (nro.net, CC BY 4.0) \u00B7 "
                               "RouteViews (routeviews.org, CC BY 4.0)"},
                          Case{"Enron-Country", nullptr, ""},  // "nro" inside a word is no source
                          Case{"Test-Country", "Test-ASN", ""}}) {
        QDir(geo).removeRecursively();
        QDir().mkpath(geo);
        writeFile(geo + "/location.mmdb", tinyDatabase(c.location, "x"));
        if (c.asn) writeFile(geo + "/asn.mmdb", tinyDatabase(c.asn, "x"));
        auto s = make();
        EXPECT_EQ(s->attributionText(), QString::fromUtf8(c.text)) << c.location;
    }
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
