#include "network/geo/shipped/shipped_databases.h"

#include "network/geo/maxmind_db_reader.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <arpa/inet.h>

#include <unordered_map>

namespace tc::shipped {

namespace {

// Splits one CSV line into fields (RFC 4180 quoting); nothing when a quote is left open.
std::optional<std::vector<std::string>> csvFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    fields.back().push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                fields.back().push_back(c);
            }
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    if (quoted) return std::nullopt;
    return fields;
}

std::optional<MMDBAddress> parseAddress(const std::string& text, bool ipv6)
{
    MMDBAddress a{};
    if (ipv6) {
        if (inet_pton(AF_INET6, text.c_str(), a.data()) != 1) return std::nullopt;
        return a;
    }
    std::uint8_t v4[4];
    if (inet_pton(AF_INET, text.c_str(), v4) != 1) return std::nullopt;
    return ipv4InIPv6((std::uint32_t(v4[0]) << 24) | (std::uint32_t(v4[1]) << 16) | (std::uint32_t(v4[2]) << 8) |
                      v4[3]);
}

bool inIPv4Space(const MMDBAddress& a)
{
    // ::/96 and ::ffff:0:0/96 hold IPv4 addresses in the tree; an IPv6 row there would clash with them.
    for (int i = 0; i < 10; ++i)
        if (a[std::size_t(i)] != 0) return false;
    return (a[10] == 0 && a[11] == 0) || (a[10] == 0xFF && a[11] == 0xFF);
}

MMDBWriter::Metadata metadataOf(const char* type, const std::string& description, const std::string& version,
                                std::uint64_t buildEpoch)
{
    MMDBWriter::Metadata metadata;
    metadata.databaseType = type;
    metadata.languages = {"en"};
    metadata.description = {{"en", description + " (" + version + ")"}};
    metadata.buildEpoch = buildEpoch;
    return metadata;
}

}  // namespace

std::optional<std::vector<AsnRange>> parseAsnCsv(std::string_view text, bool ipv6, std::string& error)
{
    std::vector<AsnRange> out;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        auto fail = [&](const char* why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        const auto fields = csvFields(line);
        if (!fields || fields->size() != 4) return fail("not four fields");
        AsnRange range;
        const auto first = parseAddress((*fields)[0], ipv6);
        const auto last = parseAddress((*fields)[1], ipv6);
        if (!first || !last) return fail("not an address");
        if (*last < *first) return fail("the range ends before it starts");
        if (ipv6 && (inIPv4Space(*first) || inIPv4Space(*last))) return fail("an IPv6 range in IPv4 space");
        const std::string& number = (*fields)[2];
        if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos)
            return fail("not an AS number");
        const unsigned long long n = std::stoull(number);
        if (n > 0xFFFFFFFFull) return fail("AS number beyond 32 bits");
        range.first = *first;
        range.last = *last;
        range.number = std::uint32_t(n);
        range.organisation = (*fields)[3];
        out.push_back(std::move(range));
    }
    return out;
}

std::optional<std::string> buildAsnDatabase(const std::vector<AsnRange>& ranges, const std::string& version,
                                            std::uint64_t buildEpoch)
{
    MMDBWriter writer(6);
    std::map<std::pair<std::uint32_t, std::string>, MMDBWriter::Data> records;
    for (const AsnRange& r : ranges) {
        auto [it, fresh] = records.try_emplace({r.number, r.organisation}, 0);
        if (fresh) {
            std::vector<std::pair<std::string, MMDBItem>> entries{
                {"autonomous_system_number", MMDBItem::uint32(r.number)}};
            if (!r.organisation.empty())
                entries.emplace_back("autonomous_system_organization", MMDBItem::string(r.organisation));
            it->second = writer.addData(MMDBItem::map(std::move(entries)));
        }
        writer.insertRange(r.first, r.last, it->second);
    }
    writer.aliasIPv4Mapped();
    return writer.write(
        metadataOf(kAsnType,
                   "IP to AS number by RouteViews (routeviews.org), the NRO's RIR statistics (nro.net) "
                   "and DB-IP's IP to ASN Lite (db-ip.com), CC BY 4.0, as merged by ip-location-db asn; "
                   "made into this file from its CSV ranges",
                   version, buildEpoch));
}

std::map<std::string, std::string> countryNames(std::string_view isoCodesJson)
{
    std::map<std::string, std::string> out;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(isoCodesJson.data(), qsizetype(isoCodesJson.size())));
    for (const QJsonValue& entry : doc.object().value(QStringLiteral("3166-1")).toArray()) {
        const QJsonObject o = entry.toObject();
        const QString code = o.value(QStringLiteral("alpha_2")).toString();
        QString name = o.value(QStringLiteral("common_name")).toString();
        if (name.isEmpty()) name = o.value(QStringLiteral("name")).toString();
        if (code.size() == 2 && !name.isEmpty()) out[code.toStdString()] = name.toStdString();
    }
    return out;
}

std::optional<std::string> convertCountryDatabase(const MaxMindDBReader& source,
                                                  const std::map<std::string, std::string>& names,
                                                  const std::string& version, std::string& error)
{
    const auto& meta = source.metadata();
    MMDBWriter writer(meta.ipVersion == 6 ? 6 : 4);
    for (std::uint32_t i = 0; i < meta.nodeCount; ++i) writer.addNode();
    std::unordered_map<std::uint32_t, MMDBWriter::Data> byRecord;  // source record -> new data
    std::map<std::string, MMDBWriter::Data> byCode;
    for (std::uint32_t i = 0; i < meta.nodeCount; ++i) {
        for (const bool right : {false, true}) {
            const std::uint32_t record = source.readRecord(i, right);
            MMDBWriter::Record out;
            if (record < meta.nodeCount) {
                out = {MMDBWriter::Record::Kind::node, record};
            } else if (record == meta.nodeCount) {
                out = {MMDBWriter::Record::Kind::empty, 0};
            } else {
                auto known = byRecord.find(record);
                if (known == byRecord.end()) {
                    const auto value = source.recordData(record);
                    const MMDBValue* code = value ? value->find("country_code") : nullptr;
                    if (!code || code->kind != MMDBValue::Kind::string || code->text.empty()) {
                        error = "record " + std::to_string(record) + " has no country code";
                        return std::nullopt;
                    }
                    auto [it, fresh] = byCode.try_emplace(code->text, 0);
                    if (fresh) {
                        std::vector<std::pair<std::string, MMDBItem>> country{
                            {"iso_code", MMDBItem::string(code->text)}};
                        if (auto name = names.find(code->text); name != names.end())
                            country.emplace_back("names", MMDBItem::map({{"en", MMDBItem::string(name->second)}}));
                        it->second = writer.addData(MMDBItem::map({{"country", MMDBItem::map(std::move(country))}}));
                    }
                    known = byRecord.emplace(record, it->second).first;
                }
                out = {MMDBWriter::Record::Kind::data, known->second};
            }
            writer.setRecord(i, right, out);
        }
    }
    auto file =
        writer.write(metadataOf(kCountryType,
                                "IP to Country Lite by DB-IP (db-ip.com), CC BY 4.0, from ip-location-db "
                                "dbip-country-mmdb; records rewritten with ISO 3166-1 names from Debian's iso-codes",
                                version, meta.buildEpoch));
    if (!file) error = "the tree does not fit in a file";
    return file;
}

std::uint64_t versionEpoch(std::string_view version)
{
    const std::size_t dot = version.rfind('.');
    const std::string_view stamp = dot == std::string_view::npos ? version : version.substr(dot + 1);
    if (stamp.size() != 10 || stamp.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    auto number = [&](std::size_t at, std::size_t n) { return std::stoi(std::string(stamp.substr(at, n))); };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const int hour = number(8, 2);
    if (!date.isValid() || hour > 23) return 0;
    return std::uint64_t(QDateTime(date, QTime(hour, 0), Qt::UTC).toSecsSinceEpoch());
}

}  // namespace tc::shipped
