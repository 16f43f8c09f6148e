// The MaxMind DB writer and the build step of the shipped databases, each file read back with our reader and,
// where the library is present, with libmaxminddb.

#include "network/geo/maxmind_db_reader.h"
#include "network/geo/shipped/mmdb_writer.h"
#include "network/geo/shipped/shipped_databases.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#ifdef TC_HAVE_LIBMAXMINDDB
#include <maxminddb.h>
#endif

namespace tc {
namespace {

MMDBAddress v6(const char* text)
{
    MMDBAddress a{};
    EXPECT_EQ(inet_pton(AF_INET6, text, a.data()), 1) << text;
    return a;
}

MMDBAddress v4(const char* text)
{
    std::uint8_t b[4];
    EXPECT_EQ(inet_pton(AF_INET, text, b), 1) << text;
    return ipv4InIPv6((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3]);
}

// The first four bytes hold an IPv4 tree's address.
MMDBAddress v4Tree(const char* text)
{
    const MMDBAddress mapped = v4(text);
    MMDBAddress a{};
    std::copy(mapped.begin() + 12, mapped.end(), a.begin());
    return a;
}

std::shared_ptr<const MaxMindDBReader> openBytes(const std::string& bytes)
{
    auto r = MaxMindDBReader::open(std::string_view(bytes));
    if (auto* e = std::get_if<MMDBError>(&r)) {
        ADD_FAILURE() << e->description();
        return nullptr;
    }
    return std::get<0>(r);
}

// What a lookup answers, as text: the "n" entry's number, "-" for no data.
std::string ours(const MaxMindDBReader& r, const std::string& address)
{
    const auto v = r.lookup(address);
    if (!v) return "-";
    const MMDBValue* n = v->find("n");
    return n && n->kind == MMDBValue::Kind::uint ? std::to_string(n->uintValue) : "?";
}

#ifdef TC_HAVE_LIBMAXMINDDB
std::string theirs(MMDB_s& db, const std::string& address)
{
    int gai = 0, err = 0;
    MMDB_lookup_result_s res = MMDB_lookup_string(&db, address.c_str(), &gai, &err);
    if (gai != 0 || err != MMDB_SUCCESS || !res.found_entry) return "-";
    MMDB_entry_data_s data;
    if (MMDB_get_value(&res.entry, &data, "n", nullptr) != MMDB_SUCCESS || !data.has_data) return "?";
    return std::to_string(data.uint32);
}
#endif

MMDBItem record(std::uint32_t n, const std::string& label)
{
    return MMDBItem::map({{"n", MMDBItem::uint32(n)}, {"label", MMDBItem::string(label)}});
}

// One tree of each kind and record size: ranges split into prefixes, an overlap that the later range wins,
// IPv4 reachable at ::a.b.c.d and (IPv6 trees) ::ffff:a.b.c.d, and no data outside the ranges.
TEST(MMDBWriterTest, TreesReadBackAsWritten)
{
    test::TempDir dir;
    for (const int ipVersion : {6, 4}) {
        for (const int recordSize : {24, 28, 32}) {
            SCOPED_TRACE("IPv" + std::to_string(ipVersion) + " tree, " + std::to_string(recordSize) + "-bit records");
            MMDBWriter w(ipVersion);
            const auto a = w.addData(record(1, "one"));
            const auto b = w.addData(record(2, "two"));
            const auto c = w.addData(record(3, "one"));  // the label again: written as a pointer
            const bool six = ipVersion == 6;
            auto addr = [&](const char* text) { return six ? v4(text) : v4Tree(text); };
            w.insertRange(addr("10.0.0.5"), addr("10.0.1.200"), a);
            w.insertRange(addr("10.0.1.0"), addr("10.0.1.9"), b);  // later: wins over a
            w.insertRange(addr("192.0.2.0"), addr("192.0.2.255"), c);
            if (six) {
                w.insertRange(v6("2001:db8::"), v6("2001:db8::ffff"), b);
                w.aliasIPv4Mapped();
            }
            MMDBWriter::Metadata meta;
            meta.databaseType = "Test-Writer";
            meta.languages = {"en"};
            meta.description = {{"en", "test"}};
            meta.buildEpoch = 1700000000;
            meta.recordSize = recordSize;
            const auto file = w.write(meta);
            ASSERT_TRUE(file);
            const auto reader = openBytes(*file);
            ASSERT_TRUE(reader);
            EXPECT_EQ(reader->metadata().recordSize, std::uint32_t(recordSize));
            EXPECT_EQ(reader->metadata().ipVersion, ipVersion);
            EXPECT_EQ(reader->metadata().databaseType, "Test-Writer");
            EXPECT_EQ(reader->metadata().buildEpoch, 1700000000u);

            struct Probe {
                std::string address;
                std::string want;
            };
            std::vector<Probe> probes = {{"10.0.0.4", "-"},       {"10.0.0.5", "1"},   {"10.0.0.255", "1"},
                                         {"10.0.1.0", "2"},       {"10.0.1.9", "2"},   {"10.0.1.10", "1"},
                                         {"10.0.1.200", "1"},     {"10.0.1.201", "-"}, {"192.0.2.0", "3"},
                                         {"192.0.2.255", "3"},    {"192.0.3.0", "-"},  {"0.0.0.0", "-"},
                                         {"255.255.255.255", "-"}};
            if (six) {
                for (const Probe& p : std::vector<Probe>(probes)) probes.push_back({"::ffff:" + p.address, p.want});
                probes.insert(probes.end(), {{"2001:db8::", "2"},
                                             {"2001:db8::ffff", "2"},
                                             {"2001:db8::1:0", "-"},
                                             {"::1", "-"},
                                             {"2002::", "-"}});
            }
            const QString path = dir.file(QStringLiteral("w%1-%2.mmdb").arg(ipVersion).arg(recordSize));
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(file->data(), qint64(file->size()));
            }
#ifdef TC_HAVE_LIBMAXMINDDB
            MMDB_s db;
            ASSERT_EQ(MMDB_open(QFile::encodeName(path).constData(), MMDB_MODE_MMAP, &db), MMDB_SUCCESS);
#endif
            for (const Probe& p : probes) {
                EXPECT_EQ(ours(*reader, p.address), p.want) << p.address;
#ifdef TC_HAVE_LIBMAXMINDDB
                EXPECT_EQ(theirs(db, p.address), p.want) << p.address;
#endif
            }
            const auto first = reader->lookup("192.0.2.1");
            ASSERT_TRUE(first);
            EXPECT_EQ(first->find("label")->text, "one");
#ifdef TC_HAVE_LIBMAXMINDDB
            MMDB_close(&db);
#endif
        }
    }
}

TEST(MMDBWriterTest, RecordSizeFollowsTheLargestRecordAndFoldsEqualHalves)
{
    // A range that fills a whole /24 with one item folds into one record: the tree stays small.
    MMDBWriter small(4);
    small.insertRange(v4Tree("10.0.0.0"), v4Tree("10.0.0.255"), small.addData(record(1, "x")));
    const auto file = small.write({});
    ASSERT_TRUE(file);
    const auto reader = openBytes(*file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->metadata().recordSize, 24u);
    EXPECT_EQ(reader->metadata().nodeCount, 24u);

    // Data past 2^24 bytes needs 28-bit records; asking for 24 then fails.
    MMDBWriter big(4);
    MMDBItem blob;
    blob.type = MMDBItem::Type::bytes;
    blob.text.assign((1u << 24) + 10, 'b');
    const auto bulk = big.addData(MMDBItem::map({{"blob", blob}}));
    const auto last = big.addData(record(9, "after the blob"));
    big.insert(v4Tree("128.0.0.0"), 1, last);
    big.insert(v4Tree("0.0.0.0"), 1, bulk);
    const auto wide = big.write({});
    ASSERT_TRUE(wide);
    const auto wideReader = openBytes(*wide);
    ASSERT_TRUE(wideReader);
    EXPECT_EQ(wideReader->metadata().recordSize, 28u);
    EXPECT_EQ(ours(*wideReader, "200.1.2.3"), "9");
    MMDBWriter::Metadata narrow;
    narrow.recordSize = 24;
    EXPECT_FALSE(big.write(narrow));
}

TEST(ShippedDatabasesTest, AsnCsvRows)
{
    std::string error;
    const auto rows = shipped::parseAsnCsv("1.0.0.0,1.0.0.255,13335,\"Cloudflare, Inc.\"\r\n"
                                           "2.26.200.0,2.26.215.255,201907,\"LLC \"\"SPUTNIK\"\"\"\n"
                                           "\n"
                                           "3.0.0.0,3.0.0.0,4294967295,\n",
                                           false, error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].organisation, "Cloudflare, Inc.");
    EXPECT_EQ((*rows)[0].first, v4("1.0.0.0"));
    EXPECT_EQ((*rows)[0].last, v4("1.0.0.255"));
    EXPECT_EQ((*rows)[1].organisation, "LLC \"SPUTNIK\"");
    EXPECT_EQ((*rows)[2].number, 4294967295u);
    EXPECT_EQ((*rows)[2].organisation, "");

    struct Bad {
        const char* text;
        bool ipv6;
        const char* error;
    };
    for (const Bad& b : {Bad{"1.0.0.0,1.0.0.255,13335\n", false, "line 1: not four fields"},
                         Bad{"1.0.0.0,1.0.0.255,1,a\n1.0.0.x,1.0.1.0,2,b\n", false, "line 2: not an address"},
                         Bad{"1.0.1.0,1.0.0.255,1,a\n", false, "line 1: the range ends before it starts"},
                         Bad{"1.0.0.0,1.0.0.255,4294967296,a\n", false, "line 1: AS number beyond 32 bits"},
                         Bad{"1.0.0.0,1.0.0.255,-1,a\n", false, "line 1: not an AS number"},
                         Bad{"1.0.0.0,1.0.0.255,1,\"open\n", false, "line 1: not four fields"},
                         Bad{"::ffff:1.0.0.0,::ffff:1.0.0.255,1,a\n", true, "line 1: an IPv6 range in IPv4 space"},
                         Bad{"2001:db8::,1.2.3.4,1,a\n", true, "line 1: not an address"}}) {
        error.clear();
        EXPECT_FALSE(shipped::parseAsnCsv(b.text, b.ipv6, error)) << b.text;
        EXPECT_EQ(error, b.error) << b.text;
    }
}

TEST(ShippedDatabasesTest, AsnDatabaseAnswersPerRange)
{
    std::string error;
    auto ranges = *shipped::parseAsnCsv("8.8.8.0,8.8.8.255,15169,Google LLC\n"
                                        "1.1.1.0,1.1.1.255,13335,\"Cloudflare, Inc.\"\n",
                                        false, error);
    auto six =
        *shipped::parseAsnCsv("2001:4860::,2001:4860:ffff:ffff:ffff:ffff:ffff:ffff,15169,Google LLC\n", true, error);
    ranges.insert(ranges.end(), six.begin(), six.end());
    const auto file = shipped::buildAsnDatabase(ranges, "@ip-location-db/asn 2.3.2026061719", 1781722800);
    ASSERT_TRUE(file);
    const auto reader = openBytes(*file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->metadata().databaseType, shipped::kAsnType);
    for (const auto& [address, number, org] :
         {std::tuple{"8.8.8.8", 15169u, "Google LLC"}, std::tuple{"::ffff:8.8.8.8", 15169u, "Google LLC"},
          std::tuple{"1.1.1.1", 13335u, "Cloudflare, Inc."},
          std::tuple{"2001:4860:4860::8888", 15169u, "Google LLC"}}) {
        const auto v = reader->lookup(address);
        ASSERT_TRUE(v) << address;
        EXPECT_EQ(v->find("autonomous_system_number")->uintValue, number) << address;
        EXPECT_EQ(v->find("autonomous_system_organization")->text, org) << address;
    }
    EXPECT_FALSE(reader->lookup("9.9.9.9"));
}

TEST(ShippedDatabasesTest, CountryDatabaseGetsNamesAndKeepsItsTree)
{
    const std::map<std::string, std::string> names = shipped::countryNames(R"({"3166-1": [
        {"alpha_2": "US", "alpha_3": "USA", "name": "United States", "numeric": "840"},
        {"alpha_2": "KR", "common_name": "South Korea", "name": "Korea, Republic of"},
        {"alpha_2": "", "name": "nameless"}]})");
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"KR", "South Korea"}, {"US", "United States"}}));
    EXPECT_TRUE(shipped::countryNames("not json").empty());

    // A source in the package's form: {"country_code": CC} records in an IPv6 tree with IPv4 at ::/96 and
    // aliased at ::ffff:0:0/96 (so the copied tree shares a subtree).
    MMDBWriter source(6);
    auto code = [&](const char* cc) { return source.addData(MMDBItem::map({{"country_code", MMDBItem::string(cc)}})); };
    source.insertRange(v4("8.8.8.0"), v4("8.8.8.255"), code("US"));
    source.insertRange(v4("1.0.0.0"), v4("1.0.0.255"), code("KR"));
    source.insertRange(v6("2001:db8::"), v6("2001:db8::ff"), code("ZZ"));
    source.aliasIPv4Mapped();
    MMDBWriter::Metadata meta;
    meta.databaseType = "country ipvAll";
    meta.buildEpoch = 1780345978;
    const auto sourceFile = source.write(meta);
    ASSERT_TRUE(sourceFile);
    const auto sourceReader = openBytes(*sourceFile);
    ASSERT_TRUE(sourceReader);

    std::string error;
    const auto converted = shipped::convertCountryDatabase(*sourceReader, names, "v1", error);
    ASSERT_TRUE(converted) << error;
    const auto reader = openBytes(*converted);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->metadata().databaseType, shipped::kCountryType);
    EXPECT_EQ(reader->metadata().buildEpoch, 1780345978u);
    EXPECT_EQ(reader->metadata().nodeCount, sourceReader->metadata().nodeCount);
    for (const auto& [address, cc, name] :
         {std::tuple{"8.8.8.8", "US", "United States"}, std::tuple{"::ffff:8.8.8.8", "US", "United States"},
          std::tuple{"1.0.0.1", "KR", "South Korea"}, std::tuple{"2001:db8::1", "ZZ", ""}}) {
        const auto v = reader->lookup(address);
        ASSERT_TRUE(v) << address;
        EXPECT_EQ(v->path({"country", "iso_code"})->text, cc) << address;
        const MMDBValue* en = v->path({"country", "names", "en"});
        EXPECT_EQ(en ? en->text : std::string(), name) << address;
    }
    EXPECT_FALSE(reader->lookup("9.9.9.9"));

    // A record without a country code stops the conversion.
    MMDBWriter odd(4);
    odd.insert(v4Tree("0.0.0.0"), 1, odd.addData(MMDBItem::map({{"city", MMDBItem::string("x")}})));
    const auto oddFile = odd.write({});
    ASSERT_TRUE(oddFile);
    const auto oddReader = openBytes(*oddFile);
    ASSERT_TRUE(oddReader);
    EXPECT_FALSE(shipped::convertCountryDatabase(*oddReader, names, "v1", error));
    EXPECT_NE(error.find("no country code"), std::string::npos) << error;
}

TEST(ShippedDatabasesTest, VersionEpochs)
{
    EXPECT_EQ(shipped::versionEpoch("@ip-location-db/asn 2.3.2026061719"), 1781722800u);
    EXPECT_EQ(shipped::versionEpoch("2.3.1970010100"), 0u);
    for (const char* v : {"2.3.0", "2.3.2026061799", "2.3.2026133119", "", "2.3.20260617190"})
        EXPECT_EQ(shipped::versionEpoch(v), 0u) << v;
}

}  // namespace
}  // namespace tc
