#pragma once

// The two location databases that ship beside the program, made at build time from the files of two
// registry packages (see third_party/location-db/README.md):
// - the country database: DB-IP's free country database in MaxMind DB form, whose records hold only
//   {"country_code": CC}. Its tree is copied unchanged; each record becomes the form the GeoIP service reads,
//   {"country": {"iso_code": CC, "names": {"en": name}}}, with the names of Debian's iso-codes data.
// - the ASN database: made from CSV ranges (first address, last address, AS number, organisation) into
//   {"autonomous_system_number": n, "autonomous_system_organization": text} records.

#include "network/geo/shipped/mmdb_writer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

class MaxMindDBReader;

namespace shipped {

// The database types the two files carry (the service assigns and credits files by their type).
inline constexpr const char* kCountryType = "DBIP-Country-Lite";
inline constexpr const char* kAsnType = "RouteViews-NRO-DBIP-ASN";

struct AsnRange {
    MMDBAddress first{};
    MMDBAddress last{};
    std::uint32_t number = 0;
    std::string organisation;
};

// The rows of one CSV file of the ASN package: "first,last,number,organisation", the organisation in double
// quotes when it holds a comma or a quote (a quote inside written twice). IPv4 files give addresses at
// ::a.b.c.d. A row that does not parse fails the whole file, with `error` naming its line.
std::optional<std::vector<AsnRange>> parseAsnCsv(std::string_view text, bool ipv6, std::string& error);

// The ASN database of the ranges (later ranges win where they overlap), IPv4 also reachable as
// ::ffff:a.b.c.d. Nothing when the tree does not fit in a file.
std::optional<std::string> buildAsnDatabase(const std::vector<AsnRange>& ranges, const std::string& version,
                                            std::uint64_t buildEpoch);

// ISO 3166-1 alpha-2 code -> the country's common name where iso-codes gives one, else its name, from
// iso-codes' iso_3166-1.json. Empty when the text is not that file.
std::map<std::string, std::string> countryNames(std::string_view isoCodesJson);

// The country database in the service's form: the source's tree unchanged, every record rewritten. Nothing
// (and `error` says why) when a record does not decode or has no country code.
std::optional<std::string> convertCountryDatabase(const MaxMindDBReader& source,
                                                  const std::map<std::string, std::string>& names,
                                                  const std::string& version, std::string& error);

// The time stamp at the end of a package version ("2.3.2026061719": 2026-06-17 19:00 UTC) in Unix seconds;
// 0 when the version ends otherwise.
std::uint64_t versionEpoch(std::string_view version);

}  // namespace shipped
}  // namespace tc
