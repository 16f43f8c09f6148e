#include "network/geo/maxmind_db_reader.h"
#include "tests/network/mmdb_builder.h"
#include "tests/support/peak_memory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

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
// reached through 20,000 pointers; containers that claim a million items): opening refuses the crafted
// metadata and a lookup that meets a crafted record gives nothing and reports damage, each quickly and
// within a few megabytes. (The timing bound here is loose on purpose; bench_mmdb_lookup prints the figures.)
TEST(MaxMindDBReaderTest, CraftedFilesStayWithinTheDecodeBudget)
{
    namespace crafted = mm::crafted;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool inMetadata;
    };
    const std::vector<Case> cases = {
        {"pointer bomb in the metadata", crafted::pointerBomb(true), true},
        {"pointer bomb in a record", crafted::pointerBomb(false), false},
        {"huge array count in the metadata", crafted::hugeCount(11, true), true},
        {"huge array count in a record", crafted::hugeCount(11, false), false},
        {"huge map count in a record", crafted::hugeCount(7, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<MMDBError> openFailure;
        MaxMindDBReader::Lookup lookup;
        const auto start = std::chrono::steady_clock::now();
        const auto growth = test::peakResidentGrowth([&] {
            auto r = MaxMindDBReader::open(c.bytes);
            if (auto* e = std::get_if<MMDBError>(&r))
                openFailure = *e;
            else
                lookup = std::get<0>(r)->lookupChecked("1.2.3.4");
        });
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (c.inMetadata) {
            EXPECT_EQ(openFailure, MMDBError{MMDBError::Kind::invalidMetadata});
        } else {
            EXPECT_FALSE(openFailure);
            EXPECT_FALSE(lookup.value);
            EXPECT_TRUE(lookup.damaged);
        }
        EXPECT_LT(elapsed, std::chrono::milliseconds(500));
        if (growth)
            EXPECT_LT(*growth, 64 << 20);
        else
            std::printf("peak memory not measured: /proc/self/clear_refs cannot be written\n");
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
