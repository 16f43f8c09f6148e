// Lookups per second of our MaxMind DB reader against libmaxminddb, one thread each, on the same file and the
// same fixed-seed list of IPv4 and IPv6 address texts; both decode the whole record found; and what a start
// costs for each file (opening and the check of every record). First the time and the peak memory our reader
// takes to refuse the crafted files of the reader's tests (pointer bombs, huge array and map counts, integer
// bombs), and what a lookup costs at most.
//
// Files: the shipped databases (<bin>/geoip/dbip-country-lite.mmdb and dbip-asn-lite.mmdb, dense: most
// addresses have data) when the build made them, else the largest well-formed format test file.
// TC_BENCH_SMOKE=1 uses 20,000 addresses, checks that both readers find the same addresses, and prints no
// verdict on speed (CI runs it as a test).
//
//   build/release/bin/bench_mmdb_lookup            prints both rates, hits and the ratio (target: ratio >= 1.0)

#include "network/geo/maxmind_db_reader.h"
#include "tests/network/mmdb_builder.h"
#include "tests/support/peak_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <maxminddb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

bool smoke()
{
    const char* v = std::getenv("TC_BENCH_SMOKE");
    return v && *v && *v != '0';
}

QStringList pickFiles()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const QString shipped = QString::fromStdString(exe.parent_path().string()) + "/geoip/";
    QStringList out;
    for (const char* name : {"dbip-country-lite.mmdb", "dbip-asn-lite.mmdb"})
        if (QFileInfo::exists(shipped + name)) out << shipped + name;
    if (!out.isEmpty()) return out;
    QString best;
    qint64 size = -1;
    for (const QFileInfo& f : QDir(QStringLiteral(TC_MMDB_FIXTURES_DIR)).entryInfoList({"*.mmdb"}, QDir::Files)) {
        if (f.fileName().contains("Broken") || f.fileName().contains("Invalid") || f.fileName().contains("broken"))
            continue;
        if (f.size() > size) {
            size = f.size();
            best = f.filePath();
        }
    }
    if (!best.isEmpty()) out << best;
    return out;
}

std::vector<std::string> addresses(std::size_t n)
{
    std::mt19937_64 rng(20261216);
    std::vector<std::string> out;
    out.reserve(n);
    char buf[64];
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t r = rng();
        if (i % 2 == 0) {
            std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned(r >> 56), unsigned((r >> 48) & 0xFF),
                          unsigned((r >> 40) & 0xFF), unsigned((r >> 32) & 0xFF));
        } else {
            const std::uint64_t s = rng();
            // Mostly global unicast (2000::/3) so that lookups reach data, some anywhere.
            const unsigned first = (i % 8 == 1) ? unsigned(r >> 48) : 0x2000u | unsigned((r >> 48) & 0x1FFF);
            std::snprintf(buf, sizeof buf, "%x:%x:%x:%x:%x:%x:%x:%x", first, unsigned((r >> 32) & 0xFFFF),
                          unsigned((r >> 16) & 0xFFFF), unsigned(r & 0xFFFF), unsigned(s >> 48),
                          unsigned((s >> 32) & 0xFFFF), unsigned((s >> 16) & 0xFFFF), unsigned(s & 0xFFFF));
        }
        out.emplace_back(buf);
    }
    return out;
}

template <class F> double bestRate(const std::vector<std::string>& list, int rounds, F&& lookupAll)
{
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        lookupAll();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, double(list.size()) / s);
    }
    return best;
}

}  // namespace

// A record at the edge of the lookup's budget: an array of `count` uint32 items, each reached through a chain of
// pointers, as many as the items, the memory and the work allow. What one lookup can cost at most.
QByteArray budgetEdge()
{
    using R = tc::MaxMindDBReader;
    const std::size_t perElement = 1 + 4 + 4;  // the item, four pointers, four payload bytes
    std::size_t count = std::min({R::kMaxWork / perElement, R::kMaxItems, R::kMaxDecodedBytes / sizeof(tc::MMDBValue)});
    count -= count / 100;
    return tc::test::mmdb::crafted::pointerChains(count, 4);
}

// Records that together point to more distinct items than the check of every record remembers the cost of
// (kMaxRememberedItems): sixty records of 10,000 pointers each, every pointer to a string of 20 bytes of its own
// (shorter ones are not remembered). What that check costs at most in memory, and in time for a file of this size.
QByteArray manySharedItems()
{
    namespace mm = tc::test::mmdb;
    const std::size_t records = 60, perRecord = 10000;
    QByteArray strings;
    std::vector<std::uint32_t> at;
    for (std::size_t i = 0; i < records * perRecord; ++i) {
        at.push_back(std::uint32_t(strings.size()));
        char text[32];
        std::snprintf(text, sizeof text, "item %015zu", i);
        strings += mm::str(text);
    }
    QByteArray data = strings;
    std::vector<std::uint32_t> starts;
    for (std::size_t r = 0; r < records; ++r) {
        starts.push_back(std::uint32_t(data.size()));
        data += mm::array(perRecord, QByteArray());
        for (std::size_t i = 0; i < perRecord; ++i) data += mm::pointer(at[r * perRecord + i]);
    }
    return mm::fileWithChain(data, starts);
}

// Our reader on the crafted files: how long opening takes, then the check a file goes through before the program
// uses it (refused or not), then one lookup of the address that meets the crafted record (best of 200), and the
// peak memory growth of all three.
int craftedFigures()
{
    namespace crafted = tc::test::mmdb::crafted;
    using crafted::Where;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* address;
    };
    const std::vector<Case> cases = {
        {"pointer bomb in the metadata", crafted::pointerBomb(true), "1.2.3.4"},
        {"pointer bomb in a record", crafted::pointerBomb(false), "1.2.3.4"},
        {"huge array count in the metadata", crafted::hugeCount(11, true), "1.2.3.4"},
        {"huge array count in a record", crafted::hugeCount(11, false), "1.2.3.4"},
        {"huge map count in a record", crafted::hugeCount(7, false), "1.2.3.4"},
        {"integer bomb in the metadata", crafted::integerBomb(Where::metadata), "1.2.3.4"},
        {"integer bomb in a record", crafted::integerBomb(Where::record), "1.2.3.4"},
        {"integer bomb at a few addresses", crafted::integerBomb(Where::hidden), "200.1.2.3"},
        {"16 MB integer bomb in the metadata", crafted::integerBomb(Where::metadata, 40000, 16u << 20), "1.2.3.4"},
        {"a record at the edge of the budget", budgetEdge(), "1.2.3.4"},
        {"more shared items than the check remembers", manySharedItems(), "::"},
    };
    std::printf("crafted files: open, check of every record, one lookup of the crafted record (best of 5 rounds; "
                "lookup best of 200)\n");
    int bad = 0;
    for (const Case& c : cases) {
        double open = 1e9, check = 1e9, lookup = 1e9;
        long long peak = -1;
        std::string verdict;
        bool refused = false;
        for (int round = 0; round < 5; ++round) {
            const auto growth = tc::test::peakResidentGrowth([&] {
                auto t0 = std::chrono::steady_clock::now();
                auto r = tc::MaxMindDBReader::open(c.bytes);
                auto ms = [](auto from) {
                    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
                };
                open = std::min(open, ms(t0));
                if (std::holds_alternative<tc::MMDBError>(r)) {
                    refused = true;
                    verdict = "refused at opening";
                    check = lookup = 0;
                    return;
                }
                const auto& reader = std::get<0>(r);
                t0 = std::chrono::steady_clock::now();
                const auto result = reader->checkEveryRecord();
                check = std::min(check, ms(t0));
                refused = !result.ok();
                verdict = refused ? "refused by the check" : "passes the check";
                for (int i = 0; i < 200; ++i) {
                    t0 = std::chrono::steady_clock::now();
                    (void)reader->lookupChecked(c.address);
                    lookup = std::min(lookup, ms(t0));
                }
            });
            peak = std::max(peak, growth ? (long long)*growth : -1LL);
        }
        std::printf("  %-36s %8.0f KB  %-20s open %7.2f ms, check %6.2f ms, lookup %6.3f ms, peak growth %.1f MiB\n",
                    c.name, c.bytes.size() / 1024.0, verdict.c_str(), open, check, lookup,
                    peak < 0 ? -1.0 : double(peak) / (1 << 20));
        // Every crafted file is refused; the last two are sound, only costly.
        const bool sound = std::string(c.name).find("edge") != std::string::npos ||
                           std::string(c.name).find("remembers") != std::string::npos;
        if (refused == sound) ++bad;
    }
    std::printf("\n");
    return bad;
}

// What a start costs for one database: reading is left out; opening and the check of every record.
void startFigures(const QString& path, const QByteArray& bytes)
{
    double open = 1e9, check = 1e9;
    tc::MaxMindDBReader::RecordCheck result;
    for (int round = 0; round < 3; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = tc::MaxMindDBReader::open(bytes);
        open = std::min(open, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (!std::holds_alternative<std::shared_ptr<const tc::MaxMindDBReader>>(r)) return;
        t0 = std::chrono::steady_clock::now();
        result = std::get<0>(r)->checkEveryRecord();
        check =
            std::min(check, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("start: %s: open %.2f ms, check of every record %.1f ms (%s; %llu distinct records, %llu units of "
                "work)\n",
                qPrintable(QFileInfo(path).fileName()), open, check, result.ok() ? "passes" : "FAILS",
                (unsigned long long)result.records, (unsigned long long)result.work);
}

int benchFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = f.readAll();
    auto opened = tc::MaxMindDBReader::open(bytes);
    if (!std::holds_alternative<std::shared_ptr<const tc::MaxMindDBReader>>(opened)) {
        std::fprintf(stderr, "our reader cannot open %s\n", qPrintable(path));
        return 1;
    }
    const auto reader = std::get<0>(opened);
    if (!smoke()) startFigures(path, bytes);
    MMDB_s mmdb;
    if (MMDB_open(QFile::encodeName(path).constData(), MMDB_MODE_MMAP, &mmdb) != MMDB_SUCCESS) {
        std::fprintf(stderr, "libmaxminddb cannot open %s\n", qPrintable(path));
        return 1;
    }

    const std::vector<std::string> list = addresses(smoke() ? 20000 : 1000000);
    std::size_t oursFound = 0, theirsFound = 0;
    std::size_t mismatches = 0;

    auto ours = [&] {
        oursFound = 0;
        for (const auto& a : list)
            if (reader->lookup(a)) ++oursFound;
    };
    auto theirs = [&] {
        theirsFound = 0;
        for (const auto& a : list) {
            int gai = 0, err = 0;
            MMDB_lookup_result_s res = MMDB_lookup_string(&mmdb, a.c_str(), &gai, &err);
            if (gai == 0 && err == MMDB_SUCCESS && res.found_entry) {
                MMDB_entry_data_list_s* data = nullptr;
                if (MMDB_get_entry_data_list(&res.entry, &data) == MMDB_SUCCESS) ++theirsFound;
                MMDB_free_entry_data_list(data);
            }
        }
    };

    if (smoke()) {
        for (const auto& a : list) {
            int gai = 0, err = 0;
            MMDB_lookup_result_s res = MMDB_lookup_string(&mmdb, a.c_str(), &gai, &err);
            const bool t = gai == 0 && err == MMDB_SUCCESS && res.found_entry;
            if (t != reader->lookup(a).has_value()) ++mismatches;
        }
        MMDB_close(&mmdb);
        std::printf("file %s: %zu addresses, %zu disagreements\n", qPrintable(path), list.size(), mismatches);
        return mismatches == 0 ? 0 : 1;
    }

    const int rounds = 3;
    const double theirsRate = bestRate(list, rounds, theirs);
    const double oursRate = bestRate(list, rounds, ours);
    MMDB_close(&mmdb);
    const double share = 100.0 * double(oursFound) / double(list.size());
    std::printf("file: %s (%.1f MB, %s)\naddresses: %zu (half IPv4, half IPv6), best of %d rounds\n", qPrintable(path),
                double(bytes.size()) / 1e6, reader->metadata().databaseType.c_str(), list.size(), rounds);
    std::printf("libmaxminddb: %.0f lookups/s (%zu found)\n", theirsRate, theirsFound);
    std::printf("ours:         %.0f lookups/s (%zu found, %.1f %% hits)\n", oursRate, oursFound, share);
    std::printf("ratio ours/libmaxminddb: %.2f (target >= 1.0)\n\n", oursRate / theirsRate);
    return oursFound == theirsFound ? 0 : 1;
}

int main()
{
    const QStringList files = pickFiles();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no database file found\n");
        return 1;
    }
    int failures = 0;
    // The crafted files first, while the heap holds little that a decode could reuse.
    if (!smoke()) failures += craftedFigures();
    for (const QString& path : files) failures += benchFile(path);
    return failures == 0 ? 0 : 1;
}
