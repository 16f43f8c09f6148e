#include "lan/device_db.h"

#include "lan/oui/oui_csv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace tc {

namespace {

// Each reader returns false when the value has the wrong JSON type.
bool readString(const QJsonValue& v, QString& out)
{
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

bool readStringList(const QJsonValue& v, QStringList& out)
{
    if (!v.isArray()) return false;
    out.clear();
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString()) return false;
        out.append(item.toString());
    }
    return true;
}

// An optional key: absent or null leaves `out` empty; a present value must have the right type.
template <class T, class Read>
bool readOptional(const QJsonObject& o, const char* key, std::optional<T>& out, Read read)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return true;
    T value;
    if (!read(v, value)) return false;
    out = std::move(value);
    return true;
}

bool readVendorRule(const QJsonValue& v, DeviceTypeRules::VendorRule& rule)
{
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    return readString(o.value(QLatin1String("type")), rule.type) &&
           readStringList(o.value(QLatin1String("match")), rule.match);
}

bool readHostnameRule(const QJsonValue& v, DeviceTypeRules::HostnameRule& rule)
{
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    return readString(o.value(QLatin1String("type")), rule.type) &&
           readOptional(o, "prefix", rule.prefix, readStringList) &&
           readOptional(o, "contains", rule.contains, readStringList) && readOptional(o, "name", rule.name, readString);
}

template <class Rule, class Read> bool readRuleList(const QJsonValue& v, std::vector<Rule>& out, Read read)
{
    if (!v.isArray()) return false;
    for (const QJsonValue& item : v.toArray()) {
        Rule rule;
        if (!read(item, rule)) return false;
        out.push_back(std::move(rule));
    }
    return true;
}

bool readTypeMap(const QJsonValue& v, QHash<QString, QString>& out)
{
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString()) return false;
        out.insert(it.key(), it.value().toString());
    }
    return true;
}

}  // namespace

std::optional<DeviceTypeRules> DeviceTypeRules::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    DeviceTypeRules rules;
    const bool ok =
        readString(o.value(QLatin1String("version")), rules.version) &&
        readOptional(o, "updated", rules.updated, readString) &&
        readOptional(o, "ouiTypes", rules.ouiTypes, readTypeMap) &&
        readOptional(
            o, "vendorRules", rules.vendorRules,
            [](const QJsonValue& v, std::vector<VendorRule>& out) { return readRuleList(v, out, readVendorRule); }) &&
        readOptional(o, "hostnameRules", rules.hostnameRules, [](const QJsonValue& v, std::vector<HostnameRule>& out) {
            return readRuleList(v, out, readHostnameRule);
        });
    if (!ok) return std::nullopt;
    return rules;
}

OUIVendorMap parseVendorList(QStringView text)
{
    OUIVendorMap map;
    map.reserve(40000);
    forEachLine(text, [&map](QStringView line) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab != 6 || line.size() <= tab + 1) return;
        map.insert(line.left(6).toString(), line.mid(tab + 1).toString());
    });
    return map;
}

DeviceDB& DeviceDB::shared()
{
    static DeviceDB* instance = new DeviceDB();
    return *instance;
}

std::optional<LANDeviceType> DeviceDB::typeForOUI(const QString& key) const
{
    std::lock_guard guard(lock_);
    if (!rules_.ouiTypes || rules_.ouiTypes->isEmpty()) return std::nullopt;
    const auto it = rules_.ouiTypes->constFind(key);
    if (it == rules_.ouiTypes->cend()) return std::nullopt;
    return lanDeviceTypeFromRaw(it.value());
}

std::optional<LANDeviceType> DeviceDB::typeForVendor(const std::optional<QString>& vendor) const
{
    if (!vendor) return std::nullopt;
    const QString lower = vendor->toLower();
    std::vector<DeviceTypeRules::VendorRule> rules;
    {
        std::lock_guard guard(lock_);
        if (rules_.vendorRules) rules = *rules_.vendorRules;
    }
    for (const auto& rule : rules)
        for (const QString& text : rule.match)
            if (lower.contains(text)) return lanDeviceTypeFromRaw(rule.type);
    return std::nullopt;
}

std::optional<HostnameRuleMatch> DeviceDB::matchHostnameRule(const std::optional<QString>& hostName) const
{
    if (!hostName) return std::nullopt;
    const QString lower = hostName->toLower();
    if (lower.isEmpty()) return std::nullopt;
    std::vector<DeviceTypeRules::HostnameRule> rules;
    {
        std::lock_guard guard(lock_);
        if (rules_.hostnameRules) rules = *rules_.hostnameRules;
    }
    for (const auto& rule : rules) {
        bool matched = false;
        if (rule.prefix)
            for (const QString& text : *rule.prefix)
                if (lower.startsWith(text)) {
                    matched = true;
                    break;
                }
        if (!matched && rule.contains)
            for (const QString& text : *rule.contains)
                if (lower.contains(text)) {
                    matched = true;
                    break;
                }
        if (!matched) continue;
        if (const auto type = lanDeviceTypeFromRaw(rule.type)) return HostnameRuleMatch{*type, rule.name};
    }
    return std::nullopt;
}

std::optional<QString> DeviceDB::vendorForKey(const QString& key) const
{
    std::lock_guard guard(lock_);
    const auto it = ouiVendors_.constFind(key);
    if (it == ouiVendors_.cend()) return std::nullopt;
    return it.value();
}

OUIVendorMap DeviceDB::ouiVendors() const
{
    std::lock_guard guard(lock_);
    return ouiVendors_;
}

DeviceTypeRules DeviceDB::rules() const
{
    std::lock_guard guard(lock_);
    return rules_;
}

void DeviceDB::replaceVendors(OUIVendorMap vendors)
{
    OUIVendorMap old;
    {
        std::lock_guard guard(lock_);
        old.swap(ouiVendors_);
        ouiVendors_.swap(vendors);
    }
    // The old map is freed here, outside the lock.
}

void DeviceDB::replaceRules(DeviceTypeRules rules)
{
    std::lock_guard guard(lock_);
    std::swap(rules_, rules);
}

}  // namespace tc
