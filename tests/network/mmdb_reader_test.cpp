#include "network/geo/maxmind_db_reader.h"
#include "tests/network/mmdb_builder.h"
#include "tests/support/peak_memory.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>

#ifdef TC_HAVE_LIBMAXMINDDB
#include <maxminddb.h>
#endif

namespace tc {
namespace {

namespace mm = test::mmdb;

QString goodDir() { return QStringLiteral(TC_FIXTURES_DIR "/mmdb/good"); }
QString badDir() { return QStringLiteral(TC_FIXTURES_DIR "/mmdb/bad"); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

std::shared_ptr<const MaxMindDBReader> openOk(const QByteArray& bytes)
{
    auto r = MaxMindDBReader::open(bytes);
    if (auto* e = std::get_if<MMDBError>(&r)) {
        ADD_FAILURE() << "open failed: " << e->description();
        return nullptr;
    }
    return std::get<0>(r);
}

std::optional<MMDBError> openError(const QByteArray& bytes)
{
    auto r = MaxMindDBReader::open(bytes);
    if (auto* e = std::get_if<MMDBError>(&r)) return *e;
    return std::nullopt;
}

// One text form of a decoded value, shared with the libmaxminddb side below.
std::string render(const MMDBValue& v)
{
    char buf[64];
    switch (v.kind) {
    case MMDBValue::Kind::map: {
        std::string s = "{";
        for (std::size_t i = 0; i < v.keys.size(); ++i) s += v.keys[i] + ":" + render(v.items[i]) + ",";
        return s + "}";
    }
    case MMDBValue::Kind::array: {
        std::string s = "[";
        for (const auto& item : v.items) s += render(item) + ",";
        return s + "]";
    }
    case MMDBValue::Kind::string: return "s:" + v.text;
    case MMDBValue::Kind::double_: std::snprintf(buf, sizeof buf, "d:%a", v.doubleValue); return buf;
    case MMDBValue::Kind::float_: std::snprintf(buf, sizeof buf, "f:%a", double(v.floatValue)); return buf;
    case MMDBValue::Kind::bytes: {
        std::string s = "b:";
        for (unsigned char c : v.text) {
            std::snprintf(buf, sizeof buf, "%02x", c);
            s += buf;
        }
        return s;
    }
    case MMDBValue::Kind::uint: return "u:" + std::to_string(v.uintValue);
    case MMDBValue::Kind::int_: return "i:" + std::to_string(v.intValue);
    case MMDBValue::Kind::boolean: return v.boolValue ? "t" : "f";
    }
    return "?";
}

TEST(MaxMindDBReaderTest, OpensTheFormatTestFilesAndReadsMetadata)
{
    const auto reader = openOk(readAll(goodDir() + "/GeoIP2-Country-Test.mmdb"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->metadata().databaseType, "GeoIP2-Country");
    EXPECT_EQ(reader->metadata().ipVersion, 6);
    EXPECT_EQ(reader->metadata().recordSize, 28u);
    EXPECT_GT(reader->metadata().buildEpoch, 0u);
    EXPECT_EQ(reader->nodeBytes(), 7);
    EXPECT_EQ(reader->dataSectionStart(), reader->searchTreeSize() + 16);

    auto v = reader->lookup("2.125.160.216");
    ASSERT_TRUE(v);
    const MMDBValue* iso = v->path({"country", "iso_code"});
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->text, "GB");
}

TEST(MaxMindDBReaderTest, DecodesEveryDataType)
{
    const auto reader = openOk(readAll(goodDir() + "/MaxMind-DB-test-decoder.mmdb"));
    ASSERT_TRUE(reader);
    auto v = reader->lookup("1.1.1.1");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->find("utf8_string")->text, "unicode! \u262F - \u266B");
    EXPECT_EQ(v->find("int32")->intValue, -268435456);
    EXPECT_EQ(v->find("uint64")->uintValue, 1152921504606846976ull);
    EXPECT_EQ(v->find("uint128")->kind, MMDBValue::Kind::bytes);
    EXPECT_EQ(v->find("uint128")->text.size(), 16u);
    EXPECT_DOUBLE_EQ(v->find("double")->doubleValue, 42.123456);
    EXPECT_FLOAT_EQ(v->find("float")->floatValue, 1.1f);
    EXPECT_TRUE(v->find("boolean")->boolValue);
    EXPECT_EQ(v->path({"map", "mapX", "utf8_stringX"})->text, "hello");
    EXPECT_EQ(v->find("array")->items.size(), 3u);
}

TEST(MaxMindDBReaderTest, AddressTexts)
{
    // IPv4 tree: IPv6 texts (the mapped form too) and malformed IPv4 texts give nothing.
    const auto v4 = openOk(readAll(goodDir() + "/MaxMind-DB-test-ipv4-24.mmdb"));
    ASSERT_TRUE(v4);
    EXPECT_TRUE(v4->lookup("1.1.1.1"));
    for (const char* text : {"::ffff:1.1.1.1", "::1.1.1.1", "1.1.1", "1.1.1.256", "1..1.1", "1.1.1.1.1", "a.b.c.d", "",
                             "1.1.1.-1", "1.1.1.0001x"})
        EXPECT_FALSE(v4->lookup(text)) << text;
    // Empty pieces are dropped: a trailing dot still leaves four pieces.
    EXPECT_TRUE(v4->lookup("1.1.1.1."));

    // IPv6 tree: an IPv4 text walks 96 zero bits (::a.b.c.d), not the mapped subtree.
    const auto v6 = openOk(readAll(goodDir() + "/MaxMind-DB-test-mixed-24.mmdb"));
    ASSERT_TRUE(v6);
    auto plain = v6->lookup("1.1.1.1");
    auto compat = v6->lookup("::1.1.1.1");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(compat);
    EXPECT_EQ(render(*plain), render(*compat));
    EXPECT_FALSE(v6->lookup("2001:db8::zz"));
}

// Hand-made files for the metadata rules and the decoder's corner cases.
TEST(MaxMindDBReaderTest, MetadataRules)
{
    const QByteArray data = mm::map({mm::str("k"), mm::str("v")});
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<MMDBError> error;
    };
    const std::vector<Case> cases = {
        {"no marker", QByteArray(100, 'x'), MMDBError{MMDBError::Kind::metadataNotFound}},
        {"shorter than marker", QByteArray("abc"), MMDBError{MMDBError::Kind::metadataNotFound}},
        {"metadata is an array", mm::file(data, mm::ctrl(11, 1) + mm::u32(1)),
         MMDBError{MMDBError::Kind::invalidMetadata}},
        {"no ip_version",
         mm::file(data, mm::map({mm::str("node_count"), mm::u32(1), mm::str("record_size"), mm::u32(24)})),
         MMDBError{MMDBError::Kind::invalidMetadata}},
        {"record size 16", mm::file(data, mm::metadata(1, 16)), MMDBError{MMDBError::Kind::unsupportedRecordSize, 16}},
        {"negative node count",
         mm::file(data, mm::map({mm::str("node_count"), mm::uintItem(8, 0xFFFFFFFF, 4), mm::str("record_size"),
                                 mm::u32(24), mm::str("ip_version"), mm::u32(4)})),
         MMDBError{MMDBError::Kind::invalidMetadata}},
        {"string node count",
         mm::file(data, mm::map({mm::str("node_count"), mm::str("1"), mm::str("record_size"), mm::u32(24),
                                 mm::str("ip_version"), mm::u32(4)})),
         MMDBError{MMDBError::Kind::invalidMetadata}},
        {"tree larger than file", mm::file(data, mm::metadata(100000)), MMDBError{MMDBError::Kind::invalidMetadata}},
        {"node count beyond 32 bits",
         mm::file(data, mm::map({mm::str("node_count"), mm::uintItem(9, 1ull << 40, 8), mm::str("record_size"),
                                 mm::u32(24), mm::str("ip_version"), mm::u32(4)})),
         MMDBError{MMDBError::Kind::invalidMetadata}},
    };
    for (const auto& c : cases) EXPECT_EQ(openError(c.bytes), c.error) << c.name;

    // Missing database_type reads "unknown"; a negative signed build_epoch reads 0.
    const auto r = openOk(mm::file(
        data, mm::map({mm::str("node_count"), mm::u32(1), mm::str("record_size"), mm::u32(24), mm::str("ip_version"),
                       mm::u32(4), mm::str("build_epoch"), mm::uintItem(8, 0xFFFFFFFF, 4)})));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->metadata().databaseType, "unknown");
    EXPECT_EQ(r->metadata().buildEpoch, 0u);

    // The marker twice: the later one is read.
    QByteArray twice = mm::file(data, mm::metadata(1, 24, 4, "First"));
    twice += mm::kMarker + mm::metadata(1, 24, 4, "Second");
    const auto t = openOk(twice);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->metadata().databaseType, "Second");
}

TEST(MaxMindDBReaderTest, DecoderCornerCases)
{
    // int32 of four FF bytes is -1, of two FF bytes 65535; a double whose size says 4 still takes 8 bytes;
    // a map entry with an unsigned key is dropped; a repeated key keeps the later value.
    const QByteArray data = mm::map({
        mm::str("neg"),
        mm::uintItem(8, 0xFFFFFFFF, 4),
        mm::str("short"),
        mm::uintItem(8, 0xFFFF, 2),
        mm::str("dbl"),
        mm::ctrl(3, 4) + mm::raw({0x40, 0x45, 0, 0, 0, 0, 0, 0}),
        mm::str("after"),
        mm::str("ok"),
        mm::u32(7),
        mm::str("dropped"),
        mm::str("dup"),
        mm::str("first"),
        mm::str("dup"),
        mm::str("second"),
    });
    const auto r = openOk(mm::file(data));
    ASSERT_TRUE(r);
    auto v = r->lookup("1.2.3.4");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->find("neg")->intValue, -1);
    EXPECT_EQ(v->find("short")->intValue, 65535);
    EXPECT_DOUBLE_EQ(v->find("dbl")->doubleValue, 42.0);
    EXPECT_EQ(v->find("after")->text, "ok");
    EXPECT_EQ(v->keys.size(), 5u);
    EXPECT_EQ(v->find("dup")->text, "second");
    // The right half of the tree has no data.
    EXPECT_FALSE(r->lookup("200.0.0.1"));
}

TEST(MaxMindDBReaderTest, InvalidUtf8IsReplaced)
{
    const QByteArray data = mm::map({mm::str("s"), mm::ctrl(2, 4) + mm::raw({'a', 0xFF, 0xC3, 'b'})});
    const auto r = openOk(mm::file(data));
    ASSERT_TRUE(r);
    auto v = r->lookup("1.2.3.4");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->find("s")->text, "a\xEF\xBF\xBD\xEF\xBF\xBD"
                                  "b");
}

// Damaged files: an error at opening or nothing from lookups; never a crash, a hang or an out-of-bounds
// read (the sanitizer tree checks the last).
std::vector<std::string> probeAddresses()
{
    std::vector<std::string> out = {"1.1.1.1",    "1.1.1.3",        "2.125.160.216",   "81.2.69.160", "::1.1.1.1",
                                    "2001:218::", "::ffff:1.1.1.1", "255.255.255.255", "0.0.0.0",     "::"};
    std::mt19937 rng(21);
    for (int i = 0; i < 40; ++i) {
        char buf[32];
        const unsigned a = rng() % 256, b = rng() % 256, c = rng() % 256, d = rng() % 256;
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", d, c, b, a);
        out.push_back(buf);
    }
    return out;
}

TEST(MaxMindDBReaderTest, DamagedFilesFailCleanly)
{
    const auto probes = probeAddresses();
    QStringList files = QDir(badDir()).entryList({"*.mmdb"}, QDir::Files);
    for (const QString& name :
         QStringList{"GeoIP2-City-Test-Broken-Double-Format.mmdb", "GeoIP2-City-Test-Invalid-Node-Count.mmdb",
                     "MaxMind-DB-test-broken-pointers-24.mmdb", "MaxMind-DB-test-broken-search-tree-24.mmdb"})
        files << QStringLiteral("../good/") + name;
    ASSERT_EQ(files.size(), 25);
    for (const QString& name : files) {
        const QByteArray bytes = readAll(badDir() + "/" + name);
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        const auto start = std::chrono::steady_clock::now();
        auto r = MaxMindDBReader::open(bytes);
        if (auto* reader = std::get_if<0>(&r))
            for (const auto& a : probes) (void)(*reader)->lookup(a);
        // The cyclic file must not loop: its lookups end through the depth and hop limits.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name.toStdString();
    }
}

// Small files crafted to make an unbudgeted decoder expand them into hundreds of megabytes (one string
// reached through 20,000 pointers; containers that claim a million items) or spend minutes (30,000 pointers to
// one integer of a megabyte; 40,000 to one of 16 MB): opening refuses the crafted metadata, a lookup that meets
// a crafted record gives nothing and reports damage, and the check of every record refuses the file, within a
// few megabytes. A crafted record that only some addresses reach is found by the check all the same.
// (bench_mmdb_lookup prints how long each takes.)
TEST(MaxMindDBReaderTest, CraftedFilesStayWithinTheDecodeBudget)
{
    namespace crafted = mm::crafted;
    using crafted::Where;
    struct Case {
        const char* name;
        QByteArray bytes;
        Where where;
    };
    const std::vector<Case> cases = {
        {"pointer bomb in the metadata", crafted::pointerBomb(true), Where::metadata},
        {"pointer bomb in a record", crafted::pointerBomb(false), Where::record},
        {"huge array count in the metadata", crafted::hugeCount(11, true), Where::metadata},
        {"huge array count in a record", crafted::hugeCount(11, false), Where::record},
        {"huge map count in a record", crafted::hugeCount(7, false), Where::record},
        {"integer bomb in the metadata", crafted::integerBomb(Where::metadata), Where::metadata},
        {"integer bomb in a record", crafted::integerBomb(Where::record), Where::record},
        {"integer bomb hidden from most addresses", crafted::integerBomb(Where::hidden), Where::hidden},
        {"16 MB integer bomb in the metadata", crafted::integerBomb(Where::metadata, 40000, 16u << 20),
         Where::metadata},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<MMDBError> openFailure;
        MaxMindDBReader::Lookup low, high;
        MaxMindDBReader::RecordCheck check;
        const auto growth = test::peakResidentGrowth([&] {
            auto r = MaxMindDBReader::open(c.bytes);
            if (auto* e = std::get_if<MMDBError>(&r)) {
                openFailure = *e;
                return;
            }
            const auto& reader = std::get<0>(r);
            low = reader->lookupChecked("1.2.3.4");
            high = reader->lookupChecked("200.1.2.3");
            check = reader->checkEveryRecord();
        });
        if (c.where == Where::metadata) {
            EXPECT_EQ(openFailure, MMDBError{MMDBError::Kind::invalidMetadata});
        } else {
            ASSERT_FALSE(openFailure);
            const auto& bombed = c.where == Where::record ? low : high;
            EXPECT_FALSE(bombed.value);
            EXPECT_TRUE(bombed.damaged);
            if (c.where == Where::hidden) {
                EXPECT_TRUE(low.value && !low.damaged);
            }
            EXPECT_EQ(check.problem, MaxMindDBReader::RecordCheck::Problem::record);
        }
        if (growth)
            EXPECT_LT(*growth, 64 << 20);
        else
            std::printf("peak memory not measured: /proc/self/clear_refs cannot be written\n");
    }
}

// The format allows an integer no longer than its type: 2 bytes for uint16, 4 for uint32 and int32, 8 for
// uint64, 16 for uint128. A longer one is damage, in a record and in the metadata alike.
TEST(MaxMindDBReaderTest, IntegersLongerThanTheirTypeAreDamage)
{
    for (const auto& [type, width] : {std::pair{5u, 2}, {6u, 4}, {8u, 4}, {9u, 8}, {10u, 16}}) {
        for (const int size : {width, width + 1}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << size << " bytes");
            const bool fits = size <= width;
            const QByteArray item = mm::ctrl(type, std::size_t(size)) + QByteArray(size, char(0x01));
            const auto reader = openOk(mm::file(mm::map({mm::str("n"), item})));
            ASSERT_TRUE(reader);
            const auto found = reader->lookupChecked("1.2.3.4");
            EXPECT_EQ(found.value.has_value(), fits);
            EXPECT_EQ(found.damaged, !fits);
            EXPECT_EQ(reader->checkEveryRecord().ok(), fits);
            const QByteArray meta = mm::map({mm::str("node_count"), mm::u32(1), mm::str("record_size"), mm::u32(24),
                                             mm::str("ip_version"), mm::u32(4), mm::str("extra"), item});
            EXPECT_EQ(openError(mm::file(mm::map({mm::str("k"), mm::str("v")}), meta)),
                      fits ? std::nullopt : std::optional(MMDBError{MMDBError::Kind::invalidMetadata}));
        }
    }
}

// One decode has a budget of work as well as of items and memory: a pointer costs a unit, a payload byte a
// unit. A record of pointer chains that stays within the items and the memory but not within the work is
// damage; the same record with fewer elements decodes.
TEST(MaxMindDBReaderTest, WorkIsBudgetedApartFromItemsAndMemory)
{
    // Elements of 16 chained pointers each, ending in one uint32 of four bytes: 21 units per element.
    const std::size_t perElement = 16 + 1 + 4;
    const std::size_t over = MaxMindDBReader::kMaxWork / perElement + 1;
    ASSERT_LT(over * sizeof(MMDBValue), MaxMindDBReader::kMaxDecodedBytes);
    ASSERT_LT(over, MaxMindDBReader::kMaxItems);
    for (const auto& [count, fits] : {std::pair{over, false}, {over / 2, true}}) {
        const auto reader = openOk(mm::crafted::pointerChains(count, 16));
        ASSERT_TRUE(reader);
        const auto found = reader->lookupChecked("1.2.3.4");
        EXPECT_EQ(found.damaged, !fits) << count;
        if (fits) {
            ASSERT_TRUE(found.value);
            EXPECT_EQ(found.value->items.size(), count);
            EXPECT_EQ(found.value->items.back().uintValue, 7u);
        }
        EXPECT_EQ(reader->checkEveryRecord().ok(), fits) << count;
    }
}

// Lookups and the check of the whole tree tell damage from addresses that simply have no data.
TEST(MaxMindDBReaderTest, LookupsTellDamageFromMissingData)
{
    const auto reader = openOk(mm::file(mm::map({mm::str("k"), mm::str("v")})));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->treeIsSound());
    const auto found = reader->lookupChecked("1.2.3.4");
    EXPECT_TRUE(found.value);
    EXPECT_FALSE(found.damaged);
    const auto none = reader->lookupChecked("200.0.0.1");  // the right record holds no data
    EXPECT_FALSE(none.value);
    EXPECT_FALSE(none.damaged);
    EXPECT_FALSE(reader->lookupChecked("not an address").damaged);

    // A record that leads into the separator, and one past the data section.
    for (std::uint32_t record : {1u + 5u, 1u + 16u + 4096u}) {
        QByteArray bytes = mm::file(mm::map({mm::str("k"), mm::str("v")}));
        bytes[0] = char(record >> 16);
        bytes[1] = char((record >> 8) & 0xFF);
        bytes[2] = char(record & 0xFF);
        const auto r = openOk(bytes);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->treeIsSound()) << record;
        const auto damaged = r->lookupChecked("1.2.3.4");
        EXPECT_FALSE(damaged.value) << record;
        EXPECT_TRUE(damaged.damaged) << record;
    }
}

// The check of every record agrees with decoding record by record: a file passes exactly when every data record
// its tree leads to decodes, and a failure names a record that does not. Items reached through pointers are
// decoded once and their cost charged again; that must change no verdict (the format's test files share
// items through pointers; damaged and mutated copies of them fail at every kind of place).
TEST(MaxMindDBReaderTest, RecordCheckAgreesWithDecoding)
{
    std::vector<QByteArray> files;
    for (const QString& dir : {goodDir(), badDir()})
        for (const QString& name : QDir(dir).entryList({"*.mmdb"}, QDir::Files))
            files.push_back(readAll(dir + "/" + name));
    std::mt19937 rng(60);
    const std::size_t originals = files.size();
    for (std::size_t f = 0; f < originals; ++f) {
        for (int round = 0; round < 12; ++round) {
            QByteArray bytes = files[f];
            for (int i = 0, flips = 1 + int(rng() % 4); i < flips; ++i)
                bytes[qsizetype(rng() % quint32(bytes.size()))] = char(rng() & 0xFF);
            files.push_back(bytes);
        }
    }
    files.push_back(mm::crafted::pointerBomb(false));
    files.push_back(mm::crafted::integerBomb(mm::crafted::Where::hidden, 300, 4096));
    int passed = 0, failed = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        auto r = MaxMindDBReader::open(files[f]);
        auto* reader = std::get_if<0>(&r);
        if (!reader || !(*reader)->treeIsSound()) continue;
        const std::uint32_t nodeCount = (*reader)->metadata().nodeCount;
        std::set<std::uint32_t> records, undecodable;
        for (std::uint32_t node = 0; node < nodeCount; ++node)
            for (const bool right : {false, true})
                if (const std::uint32_t record = (*reader)->readRecord(node, right); record > nodeCount)
                    records.insert(record);
        for (const std::uint32_t record : records)
            if (!(*reader)->recordData(record)) undecodable.insert(record - nodeCount - 16);
        const auto check = (*reader)->checkEveryRecord();
        ASSERT_NE(check.problem, MaxMindDBReader::RecordCheck::Problem::tooMuchWork) << f;
        EXPECT_EQ(check.ok(), undecodable.empty()) << f;
        if (check.ok()) {
            EXPECT_EQ(check.records, records.size()) << f;
        } else {
            EXPECT_TRUE(undecodable.count(std::uint32_t(check.offset))) << f << " " << check.offset;
        }
        ++(check.ok() ? passed : failed);
    }
    // Both verdicts occur often enough for the comparison to mean something.
    EXPECT_GT(passed, 20);
    EXPECT_GT(failed, 20);
}

// A crafted database whose records overlap everywhere: chains of 60 nested one-item arrays around a small string,
// one after another, with a tree record at every byte of the data (two per node; nodes no address reaches count
// as much as the others). Each record stays within a lookup's budget, but checking each on its own would walk the
// rest of its chain again: tens of units of work per byte, growing with the file. The check walks the data section
// at most once and refuses such a file as too costly after a few overlapping records, so its work is the same for
// 12 MB of data as for 72 MB and far below one lookup's budget.
QByteArray chainsWithARecordAtEveryByte(std::size_t dataBytes)
{
    QByteArray chain;
    for (int i = 0; i < 60; ++i) chain += mm::ctrl(11, 1);
    chain += mm::str("x");
    const std::uint32_t nodes = std::uint32_t((dataBytes + 1) / 2);
    const QByteArray meta = mm::metadata(nodes, 32, 6);
    // Made in place, at its final size: the 72 MB case is a file of 360 MB.
    QByteArray out;
    out.reserve(qsizetype(nodes) * 8 + 16 + qsizetype(dataBytes) + mm::kMarker.size() + meta.size());
    out.resize(qsizetype(nodes) * 8);
    auto* words = reinterpret_cast<std::uint32_t*>(out.data());
    const std::uint32_t last = std::uint32_t(dataBytes - 1);
    for (std::uint32_t node = 0; node < nodes; ++node) {
        words[2 * node] = qToBigEndian(nodes + 16 + std::min(2 * node, last));
        words[2 * node + 1] = qToBigEndian(nodes + 16 + std::min(2 * node + 1, last));
    }
    out += QByteArray(16, '\0');
    const qsizetype dataEnd = out.size() + qsizetype(dataBytes);
    while (out.size() < dataEnd) out += chain;
    out.truncate(dataEnd);
    out += mm::kMarker;
    out += meta;
    return out;
}

TEST(MaxMindDBReaderTest, OverlappingChainsAreRefusedWithinABoundThatDoesNotGrowWithTheFile)
{
    std::uint64_t firstWork = 0;
    for (const std::size_t megabytes : {12u, 72u}) {
        SCOPED_TRACE(megabytes);
        std::uint64_t work = 0;
        {
            const auto reader = openOk(chainsWithARecordAtEveryByte(megabytes << 20));
            ASSERT_TRUE(reader);
            EXPECT_TRUE(reader->lookupChecked("::").value);  // each record on its own is sound
            const auto check = reader->checkEveryRecord();
            EXPECT_EQ(check.problem, MaxMindDBReader::RecordCheck::Problem::tooMuchWork);
            EXPECT_GT(check.overlaps, MaxMindDBReader::kMaxOverlappingItems);
            work = check.work;
        }
        EXPECT_LT(work, 100'000u);
        if (firstWork == 0) firstWork = work;
        EXPECT_EQ(work, firstWork);  // the same records are met before the refusal, whatever follows them
    }
}

// The check does work in proportion to the data, however the records overlap: a hundred records that each
// begin one level deeper inside one nest of arrays around a 200 KB string each stay within a lookup's budget,
// but checking them all would read the string a hundred times. Such a file fails the check; the same nest
// reached by one record passes it. Sharing through pointers is what real files do, and costs the check nothing:
// a hundred records that all point to one 200 KB string pass.
TEST(MaxMindDBReaderTest, RecordCheckWorkIsBoundedByTheData)
{
    {
        QByteArray shared = mm::str(std::string(200000, 's'));
        std::vector<std::uint32_t> records;
        for (std::uint32_t i = 0; i < 100; ++i) {
            records.push_back(std::uint32_t(shared.size()));
            shared += mm::map({mm::str("n"), mm::u32(i), mm::str("s"), mm::pointer(0)});
        }
        const auto reader = openOk(mm::fileWithChain(shared, records));
        ASSERT_TRUE(reader);
        const auto found = reader->lookupChecked("fffe::");  // 15 one bits, then a zero: record 15
        ASSERT_TRUE(found.value);
        EXPECT_EQ(found.value->find("n")->uintValue, 15u);
        const auto check = reader->checkEveryRecord();
        EXPECT_TRUE(check.ok());
        EXPECT_EQ(check.records, 100u);
        EXPECT_LT(check.work, 2 * 200000u);
    }

    QByteArray nest;
    for (int i = 0; i < 100; ++i) nest += mm::ctrl(11, 1);
    nest += mm::str(std::string(200000, 's'));
    std::vector<std::uint32_t> overlapping;
    for (std::uint32_t i = 0; i < 100; ++i) overlapping.push_back(i);
    const auto many = openOk(mm::fileWithChain(nest, overlapping));
    ASSERT_TRUE(many);
    EXPECT_FALSE(many->lookupChecked("::").damaged);   // the outermost array
    EXPECT_TRUE(many->lookupChecked("8000::").value);  // one level in
    EXPECT_EQ(many->checkEveryRecord().problem, MaxMindDBReader::RecordCheck::Problem::tooMuchWork);

    const auto one = openOk(mm::fileWithChain(nest, {0, mm::kNoData}));
    ASSERT_TRUE(one);
    const auto check = one->checkEveryRecord();
    EXPECT_TRUE(check.ok());
    EXPECT_EQ(check.records, 1u);
}

TEST(MaxMindDBReaderTest, MutatedFilesNeverCrash)
{
    const auto probes = probeAddresses();
    std::mt19937 rng(2121);
    for (const char* name : {"GeoIP2-Country-Test.mmdb", "MaxMind-DB-test-decoder.mmdb", "MaxMind-DB-test-nested.mmdb",
                             "MaxMind-DB-test-metadata-pointers.mmdb", "GeoLite2-ASN-Test.mmdb"}) {
        const QByteArray original = readAll(goodDir() + "/" + name);
        ASSERT_FALSE(original.isEmpty()) << name;
        for (int round = 0; round < 60; ++round) {
            QByteArray bytes = original;
            const int flips = 1 + int(rng() % 8);
            for (int i = 0; i < flips; ++i) {
                // Damage the data and metadata more than the tree: that is where the decoder works.
                const auto pos = qsizetype(rng() % quint32(bytes.size()));
                bytes[pos] = char(rng() & 0xFF);
            }
            if (round % 10 == 0) bytes.truncate(qsizetype(rng() % quint32(bytes.size())));
            auto r = MaxMindDBReader::open(bytes);
            if (auto* reader = std::get_if<0>(&r))
                for (const auto& a : probes) (void)(*reader)->lookup(a);
        }
    }
}

#ifdef TC_HAVE_LIBMAXMINDDB
std::string renderList(MMDB_entry_data_list_s*& node)
{
    char buf[64];
    MMDB_entry_data_s& d = node->entry_data;
    node = node->next;
    switch (d.type) {
    case MMDB_DATA_TYPE_MAP: {
        std::string s = "{";
        for (uint32_t i = 0; i < d.data_size; ++i) {
            MMDB_entry_data_s& key = node->entry_data;
            std::string k(key.utf8_string, key.data_size);
            node = node->next;
            s += k + ":" + renderList(node) + ",";
        }
        return s + "}";
    }
    case MMDB_DATA_TYPE_ARRAY: {
        std::string s = "[";
        for (uint32_t i = 0; i < d.data_size; ++i) s += renderList(node) + ",";
        return s + "]";
    }
    case MMDB_DATA_TYPE_UTF8_STRING: return "s:" + std::string(d.utf8_string, d.data_size);
    case MMDB_DATA_TYPE_DOUBLE: std::snprintf(buf, sizeof buf, "d:%a", d.double_value); return buf;
    case MMDB_DATA_TYPE_FLOAT: std::snprintf(buf, sizeof buf, "f:%a", double(d.float_value)); return buf;
    case MMDB_DATA_TYPE_BYTES: {
        std::string s = "b:";
        for (uint32_t i = 0; i < d.data_size; ++i) {
            std::snprintf(buf, sizeof buf, "%02x", d.bytes[i]);
            s += buf;
        }
        return s;
    }
    case MMDB_DATA_TYPE_UINT128: {
        // Our reader keeps the stored bytes, which carry no leading zero bytes.
        std::string s = "b:";
        unsigned __int128 v = d.uint128;
        int top = 15;
        while (top >= 0 && ((v >> (8 * top)) & 0xFF) == 0) --top;
        for (int i = top; i >= 0; --i) {
            std::snprintf(buf, sizeof buf, "%02x", unsigned((v >> (8 * i)) & 0xFF));
            s += buf;
        }
        return s;
    }
    case MMDB_DATA_TYPE_UINT16: return "u:" + std::to_string(d.uint16);
    case MMDB_DATA_TYPE_UINT32: return "u:" + std::to_string(d.uint32);
    case MMDB_DATA_TYPE_UINT64: return "u:" + std::to_string(d.uint64);
    case MMDB_DATA_TYPE_INT32: return "i:" + std::to_string(d.int32);
    case MMDB_DATA_TYPE_BOOLEAN: return d.boolean ? "t" : "f";
    default: return "?";
    }
}

// Every well-formed test file answers like the independent reader, address by address.
TEST(MaxMindDBReaderTest, AgreesWithLibmaxminddb)
{
    std::vector<std::string> addresses = probeAddresses();
    for (int i = 0; i < 256; i += 3) {
        addresses.push_back("1.1.1." + std::to_string(i));
        addresses.push_back("2001:218::" + std::to_string(i));
        addresses.push_back("::1:ffff:ff" + std::to_string(i % 100));
        addresses.push_back("89.160.20." + std::to_string(i));
        addresses.push_back("216.160.83." + std::to_string(i));
        addresses.push_back("2a02:cf40::" + std::to_string(i));
    }
    int compared = 0;
    for (const QString& name : QDir(goodDir()).entryList({"*.mmdb"}, QDir::Files)) {
        if (name.contains("Broken") || name.contains("broken") || name.contains("Invalid")) continue;
        const QString path = goodDir() + "/" + name;
        MMDB_s mmdb;
        if (MMDB_open(path.toLocal8Bit().constData(), MMDB_MODE_MMAP, &mmdb) != MMDB_SUCCESS) continue;
        auto ours = MaxMindDBReader::open(readAll(path));
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const MaxMindDBReader>>(ours)) << name.toStdString();
        const auto& reader = std::get<0>(ours);
        EXPECT_EQ(reader->metadata().nodeCount, mmdb.metadata.node_count) << name.toStdString();
        for (const auto& a : addresses) {
            int gai = 0, err = 0;
            MMDB_lookup_result_s res = MMDB_lookup_string(&mmdb, a.c_str(), &gai, &err);
            std::string theirs = "none";
            if (gai == 0 && err == MMDB_SUCCESS && res.found_entry) {
                MMDB_entry_data_list_s* list = nullptr;
                if (MMDB_get_entry_data_list(&res.entry, &list) == MMDB_SUCCESS && list) {
                    MMDB_entry_data_list_s* node = list;
                    theirs = renderList(node);
                }
                MMDB_free_entry_data_list(list);
            }
            auto v = reader->lookup(a);
            EXPECT_EQ(v ? render(*v) : std::string("none"), theirs) << name.toStdString() << " " << a;
            ++compared;
        }
        MMDB_close(&mmdb);
    }
    EXPECT_GT(compared, 1000);
}
#endif

}  // namespace
}  // namespace tc
