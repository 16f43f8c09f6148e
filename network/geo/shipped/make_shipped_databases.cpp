// Build step: makes the location databases that ship beside the program, then reads each back with our reader
// and with libmaxminddb and compares the answers with its source before the file takes its final name.
//
//   tc_geo_data country <dbip-country.mmdb> <iso_3166-1.json> <package version> <out.mmdb>
//   tc_geo_data asn <asn-ipv4.csv> <asn-ipv6.csv> <package version> <out.mmdb>
//
// Fails (exit 1, message on stderr, no output file) on an unreadable or malformed input or any disagreement.

#include "network/geo/maxmind_db_reader.h"
#include "network/geo/shipped/shipped_databases.h"

#include <maxminddb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <arpa/inet.h>

namespace {

using namespace tc;

int fail(const std::string& message)
{
    std::fprintf(stderr, "tc_geo_data: %s\n", message.c_str());
    return 1;
}

std::optional<std::string> readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}

std::string addressText(const MMDBAddress& a)
{
    char buf[INET6_ADDRSTRLEN] = {};
    bool v4 = true;
    for (int i = 0; i < 12; ++i) v4 = v4 && a[std::size_t(i)] == 0;
    if (v4) {
        inet_ntop(AF_INET, a.data() + 12, buf, sizeof buf);
    } else {
        inet_ntop(AF_INET6, a.data(), buf, sizeof buf);
    }
    return buf;
}

// A string at `path` in libmaxminddb's answer for the address; "" when absent, "(none)" when not found.
std::string theirString(MMDB_s& db, const std::string& address, const char* const* path)
{
    int gai = 0, err = 0;
    MMDB_lookup_result_s res = MMDB_lookup_string(&db, address.c_str(), &gai, &err);
    if (gai != 0 || err != MMDB_SUCCESS || !res.found_entry) return "(none)";
    MMDB_entry_data_s data;
    if (MMDB_aget_value(&res.entry, &data, path) != MMDB_SUCCESS || !data.has_data) return "";
    if (data.type == MMDB_DATA_TYPE_UTF8_STRING) return std::string(data.utf8_string, data.data_size);
    if (data.type == MMDB_DATA_TYPE_UINT32) return std::to_string(data.uint32);
    return "?";
}

std::string ourString(const MaxMindDBReader& reader, const std::string& address,
                      std::initializer_list<std::string_view> path)
{
    const auto value = reader.lookup(address);
    if (!value) return "(none)";
    const MMDBValue* v = value->path(path);
    if (!v) return "";
    if (v->kind == MMDBValue::Kind::string) return v->text;
    if (v->kind == MMDBValue::Kind::uint) return std::to_string(v->uintValue);
    return "?";
}

std::vector<std::string> sampleAddresses(std::size_t n)
{
    std::vector<std::string> out = {"8.8.8.8", "1.1.1.1", "2001:4860:4860::8888", "2606:4700:4700::1111"};
    std::mt19937_64 rng(49);
    char buf[64];
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t r = rng();
        if (i % 2 == 0)
            std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned(r >> 56), unsigned((r >> 48) & 0xFF),
                          unsigned((r >> 40) & 0xFF), unsigned((r >> 32) & 0xFF));
        else
            std::snprintf(buf, sizeof buf, "%x:%x:%x::%x", 0x2000u | unsigned((r >> 48) & 0x1FFF),
                          unsigned((r >> 32) & 0xFFFF), unsigned((r >> 16) & 0xFFFF), unsigned(r & 0xFFFF));
        out.emplace_back(buf);
    }
    return out;
}

// Writes `bytes` to out + ".tmp", runs `check` on that file and renames it to `out` only when it passes.
int finish(const std::string& out, const std::string& bytes,
           const std::function<std::string(const std::string&)>& check)
{
    const std::string tmp = out + ".tmp";
    if (!writeFile(tmp, bytes)) return fail("cannot write " + tmp);
    const std::string problem = check(tmp);
    if (!problem.empty()) {
        std::remove(tmp.c_str());
        return fail(out + ": " + problem);
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) return fail("cannot rename " + tmp);
    return 0;
}

// Our reader on the bytes, once they open and pass the check the program makes before it trusts a file.
std::shared_ptr<const MaxMindDBReader> openOurs(const std::string& bytes, std::string& problem)
{
    auto opened = MaxMindDBReader::open(std::string_view(bytes));
    if (auto* e = std::get_if<MMDBError>(&opened)) {
        problem = "our reader cannot open it: " + e->description();
        return nullptr;
    }
    const auto& reader = std::get<0>(opened);
    if (const auto check = reader->checkEveryRecord(); !check.ok()) {
        problem = "its data records fail our check (problem " + std::to_string(int(check.problem)) + " at offset " +
                  std::to_string(check.offset) + ")";
        return nullptr;
    }
    return reader;
}

int makeCountry(const char* sourcePath, const char* isoPath, const std::string& version, const std::string& out)
{
    const auto source = readFile(sourcePath);
    const auto iso = readFile(isoPath);
    if (!source || !iso) return fail("cannot read the country database or the iso-codes names");
    std::string problem;
    const auto reader = openOurs(*source, problem);
    if (!reader) return fail(sourcePath + std::string(": ") + problem);
    const auto names = shipped::countryNames(*iso);
    if (names.size() < 200) return fail(std::string(isoPath) + " holds too few country names");
    std::string error;
    const auto converted = shipped::convertCountryDatabase(*reader, names, version, error);
    if (!converted) return fail(error);
    return finish(out, *converted, [&](const std::string& written) -> std::string {
        std::string why;
        const auto ours = openOurs(*converted, why);
        if (!ours) return why;
        MMDB_s theirs, original;
        if (MMDB_open(written.c_str(), MMDB_MODE_MMAP, &theirs) != MMDB_SUCCESS) return "libmaxminddb cannot open it";
        if (MMDB_open(sourcePath, MMDB_MODE_MMAP, &original) != MMDB_SUCCESS) {
            MMDB_close(&theirs);
            return "libmaxminddb cannot open the source";
        }
        static const char* const kCode[] = {"country_code", nullptr};
        static const char* const kIso[] = {"country", "iso_code", nullptr};
        static const char* const kName[] = {"country", "names", "en", nullptr};
        std::string result;
        std::size_t found = 0;
        for (const std::string& a : sampleAddresses(200000)) {
            const std::string want = theirString(original, a, kCode);
            const std::string mine = ourString(*ours, a, {"country", "iso_code"});
            const std::string lib = theirString(theirs, a, kIso);
            if (mine != want || lib != want) {
                result = a + ": source " + want + ", ours " + mine + ", libmaxminddb " + lib;
                break;
            }
            if (want != "(none)") {
                ++found;
                const auto name = names.find(want);
                const std::string wantName = name == names.end() ? "" : name->second;
                if (ourString(*ours, a, {"country", "names", "en"}) != wantName ||
                    theirString(theirs, a, kName) != wantName) {
                    result = a + ": the name of " + want + " is not " + wantName;
                    break;
                }
            }
        }
        MMDB_close(&theirs);
        MMDB_close(&original);
        if (result.empty() && found < 1000) result = "too few sample addresses have a country";
        if (result.empty()) std::printf("tc_geo_data: %s: %zu sample addresses agree\n", out.c_str(), found);
        return result;
    });
}

int makeAsn(const char* v4Path, const char* v6Path, const std::string& version, const std::string& out)
{
    std::vector<shipped::AsnRange> ranges;
    for (const auto& [path, ipv6] : {std::pair{v4Path, false}, std::pair{v6Path, true}}) {
        const auto text = readFile(path);
        if (!text) return fail(std::string("cannot read ") + path);
        std::string error;
        auto rows = shipped::parseAsnCsv(*text, ipv6, error);
        if (!rows) return fail(std::string(path) + ": " + error);
        ranges.insert(ranges.end(), std::make_move_iterator(rows->begin()), std::make_move_iterator(rows->end()));
    }
    const auto built = shipped::buildAsnDatabase(ranges, version, shipped::versionEpoch(version));
    if (!built) return fail("the ASN tree does not fit in a file");

    // The answer for an address: the last range, in file order, that holds it (later ranges win). The
    // files are sorted by first address, so a search over the starts with the running largest end finds it.
    std::vector<std::size_t> order(ranges.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ranges[a].first < ranges[b].first; });
    std::vector<MMDBAddress> maxEnd(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        maxEnd[k] = k == 0 ? ranges[order[k]].last : std::max(maxEnd[k - 1], ranges[order[k]].last);
    auto expected = [&](const MMDBAddress& x) -> const shipped::AsnRange* {
        auto it = std::upper_bound(order.begin(), order.end(), x,
                                   [&](const MMDBAddress& v, std::size_t i) { return v < ranges[i].first; });
        const shipped::AsnRange* best = nullptr;
        std::size_t bestIndex = 0;
        for (std::size_t k = std::size_t(it - order.begin()); k-- > 0;) {
            if (maxEnd[k] < x) break;
            const std::size_t i = order[k];
            if (!(ranges[i].last < x) && (!best || i > bestIndex)) {
                best = &ranges[i];
                bestIndex = i;
            }
        }
        return best;
    };

    return finish(out, *built, [&](const std::string& written) -> std::string {
        std::string why;
        const auto ours = openOurs(*built, why);
        if (!ours) return why;
        MMDB_s theirs;
        if (MMDB_open(written.c_str(), MMDB_MODE_MMAP, &theirs) != MMDB_SUCCESS) return "libmaxminddb cannot open it";
        static const char* const kNumber[] = {"autonomous_system_number", nullptr};
        static const char* const kOrg[] = {"autonomous_system_organization", nullptr};
        std::string result;
        std::size_t checked = 0;
        for (std::size_t i = 0; i < ranges.size() && result.empty(); i += 7) {
            for (const MMDBAddress& x : {ranges[i].first, ranges[i].last}) {
                const shipped::AsnRange* want = expected(x);
                const std::string number = want ? std::to_string(want->number) : "(none)";
                const std::string org = want ? want->organisation : "(none)";
                const std::string text = addressText(x);
                // IPv4 rows are also asked for in their mapped form.
                std::vector<std::string> forms{text};
                if (text.find(':') == std::string::npos) forms.push_back("::ffff:" + text);
                for (const std::string& a : forms) {
                    const std::string mineNumber = ourString(*ours, a, {"autonomous_system_number"});
                    const std::string mineOrg = ourString(*ours, a, {"autonomous_system_organization"});
                    if (mineNumber != number || mineOrg != org || theirString(theirs, a, kNumber) != number ||
                        theirString(theirs, a, kOrg) != org) {
                        result = a + ": expected AS" + number + " " + org + ", ours AS" + mineNumber + " " + mineOrg;
                        break;
                    }
                    ++checked;
                }
                if (!result.empty()) break;
            }
        }
        MMDB_close(&theirs);
        if (result.empty()) std::printf("tc_geo_data: %s: %zu range ends agree\n", out.c_str(), checked);
        return result;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "country") == 0) return makeCountry(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 6 && std::strcmp(argv[1], "asn") == 0) return makeAsn(argv[2], argv[3], argv[4], argv[5]);
    std::fprintf(stderr, "usage: tc_geo_data country <dbip-country.mmdb> <iso_3166-1.json> <version> <out.mmdb>\n"
                         "       tc_geo_data asn <asn-ipv4.csv> <asn-ipv6.csv> <version> <out.mmdb>\n");
    return 2;
}
