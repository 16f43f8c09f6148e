// Lookups per second of our MaxMind DB reader against libmaxminddb, one thread each, on the same file and the
// same fixed-seed list of IPv4 and IPv6 address texts; both decode the whole record found.
//
// File: the shipped country database (<bin>/geoip/geo-whois-asn-country.mmdb) when it was built, else the
// largest well-formed format test file. TC_BENCH_SMOKE=1 uses 20,000 addresses, checks that both readers find
// the same addresses, and prints no verdict on speed (CI runs it as a test).
//
//   build/release/bin/bench_mmdb_lookup            prints both rates and the ratio (target: ratio >= 1.0)

#include "network/geo/maxmind_db_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <maxminddb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

bool smoke()
{
    const char* v = std::getenv("TC_BENCH_SMOKE");
    return v && *v && *v != '0';
}

QString pickFile()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const QString shipped = QString::fromStdString(exe.parent_path().string()) + "/geoip/geo-whois-asn-country.mmdb";
    if (QFileInfo::exists(shipped)) return shipped;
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
    return best;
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

template <class F>
double bestRate(const std::vector<std::string>& list, int rounds, F&& lookupAll)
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

int main()
{
    const QString path = pickFile();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no database file found\n");
        return 1;
    }
    const QByteArray bytes = f.readAll();
    auto opened = tc::MaxMindDBReader::open(bytes);
    if (!std::holds_alternative<std::shared_ptr<const tc::MaxMindDBReader>>(opened)) {
        std::fprintf(stderr, "our reader cannot open %s\n", qPrintable(path));
        return 1;
    }
    const auto reader = std::get<0>(opened);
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
    std::printf("file: %s\naddresses: %zu (half IPv4, half IPv6), best of %d rounds\n", qPrintable(path), list.size(),
                rounds);
    std::printf("libmaxminddb: %.0f lookups/s (%zu found)\n", theirsRate, theirsFound);
    std::printf("ours:         %.0f lookups/s (%zu found)\n", oursRate, oursFound);
    std::printf("ratio ours/libmaxminddb: %.2f (target >= 1.0)\n", oursRate / theirsRate);
    return 0;
}
