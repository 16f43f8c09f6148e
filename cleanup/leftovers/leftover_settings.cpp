#include "cleanup/leftovers/leftover_settings.h"

#include "cleanup/leftovers/orphan_scanner.h"

#include "core/json_fields.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "platform/defaults.h"
#include "storage/defaults_value.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tc {

namespace {

const QString kKey = QString::fromLatin1(LeftoverScanSettings::defaultsKey);

const auto kLeftoverScanSettingsFields = json::fields(
    json::field("excludedPrefixes", &LeftoverScanSettings::excludedPrefixes),
    json::field("helperSuffixes", &LeftoverScanSettings::helperSuffixes),
    json::field("brandVariations", &LeftoverScanSettings::brandVariations),
    json::field("minimumSizeFilter", &LeftoverScanSettings::minimumSizeFilter,
                json::via<MinimumSizeFilter>([](MinimumSizeFilter f) { return QJsonValue(rawValue(f)); },
                                             [](const QJsonValue& v) {
                                                 return v.isString() ? minimumSizeFilterFromRaw(v.toString())
                                                                     : std::nullopt;
                                             })),
    json::field("recencyFilter", &LeftoverScanSettings::recencyFilter,
                json::via<RecencyFilter>([](RecencyFilter f) { return QJsonValue(rawValue(f)); },
                                         [](const QJsonValue& v) {
                                             return v.isString() ? recencyFilterFromRaw(v.toString()) : std::nullopt;
                                         })));

std::optional<QJsonObject> storedObject(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// "+2 excluded prefixes", "-3 …" or "modified …" as the summary shows it; `keys` is the summary's key stem
// ("leftoverSettings.summary.prefixes"), followed by "Added", "Removed" or "Modified".
QString listPart(const QStringList& list, const QStringList& defaults, const char* keys)
{
    if (list == defaults) return {};
    const QString stem = QString::fromLatin1(keys);
    const qint64 diff = qint64(list.size()) - qint64(defaults.size());
    if (diff > 0) return L10n::format(stem + QStringLiteral("Added"), {L10n::arg(diff)});
    if (diff == 0) return L10n::string(stem + QStringLiteral("Modified"));
    return L10n::format(stem + QStringLiteral("Removed"), {L10n::arg(-diff)});
}

QStringList added(const QStringList& list, const QStringList& defaults)
{
    QStringList out;
    for (const QString& s : list)
        if (!defaults.contains(s) && !out.contains(s)) out.push_back(s);
    return out;
}

}  // namespace

const LeftoverScanSettings& LeftoverScanSettings::defaults()
{
    static const LeftoverScanSettings d = [] {
        LeftoverScanSettings s;
        s.excludedPrefixes = OrphanScanner::excludedPrefixes();
        s.helperSuffixes = {".helper",  ".Helper",   ".agent",
                            ".Agent",   ".launcher", ".Launcher",
                            ".updater", ".Updater",  own_components::updaterSuffix};
        s.brandVariations = {{"com.logitech", {"com.logi"}},    {"com.logi", {"com.logitech"}},
                             {"com.microsoft", {"com.ms"}},     {"com.ms", {"com.microsoft"}},
                             {"com.adobe", {"com.macromedia"}}, {"com.macromedia", {"com.adobe"}}};
        s.minimumSizeFilter = MinimumSizeFilter::mb10;
        s.recencyFilter = RecencyFilter::anyTime;
        return s;
    }();
    return d;
}

QJsonObject LeftoverScanSettings::toJson() const { return json::encodeFields(*this, kLeftoverScanSettingsFields); }

LeftoverScanSettings LeftoverScanSettings::fromJson(const QJsonObject& object,
                                                    const std::function<void(const QString&)>& unreadableField)
{
    LeftoverScanSettings s = defaults();
    json::decodeFieldsInto(object, kLeftoverScanSettingsFields, s, [&](const QString& key) {
        if (unreadableField) unreadableField(key);
    });
    return s;
}

LeftoverScanSettings LeftoverScanSettings::load(UserDefaults& store, TesmirLogger& logger)
{
    LeftoverScanSettings s = defaults();
    const auto data = store.dataValue(kKey);
    if (!data) {
        if (store.contains(kKey))
            logger.warning(LogCategory::scan, QStringLiteral("Leftover scan settings unreadable; using defaults"),
                           LogMetadata{{QStringLiteral("key"), kKey}});
        return s;
    }
    const auto object = storedObject(*data);
    if (!object) {
        logger.warning(LogCategory::scan, QStringLiteral("Leftover scan settings unreadable; using defaults"),
                       LogMetadata{{QStringLiteral("key"), kKey}});
        return s;
    }
    return fromJson(*object, [&logger](const QString& field) {
        logger.warning(LogCategory::scan, QStringLiteral("Leftover scan setting unreadable; using its default"),
                       LogMetadata{{QStringLiteral("key"), kKey}, {QStringLiteral("field"), field}});
    });
}

void LeftoverScanSettings::save(UserDefaults& store, const Clock& clock) const
{
    const auto bytes = storage_json::encodeCompact(toJson());
    if (!bytes) return;
    // An unreadable stored value that could not be set aside is kept rather than overwritten.
    if (!storage_json::preserveUnreadable(store, clock, kKey,
                                          [](const QByteArray& b) { return storedObject(b).has_value(); }))
        return;
    store.setData(kKey, *bytes);
}

QString LeftoverScanSettings::statusSummary() const
{
    const LeftoverScanSettings& d = defaults();
    QStringList parts;
    if (QString p = listPart(excludedPrefixes, d.excludedPrefixes, "leftoverSettings.summary.prefixes"); !p.isEmpty())
        parts.push_back(p);
    if (QString p = listPart(helperSuffixes, d.helperSuffixes, "leftoverSettings.summary.suffixes"); !p.isEmpty())
        parts.push_back(p);
    if (brandVariations != d.brandVariations)
        parts.push_back(L10n::string(QStringLiteral("leftoverSettings.summary.brandsModified")));
    if (minimumSizeFilter != MinimumSizeFilter::mb10)
        parts.push_back(
            L10n::format(QStringLiteral("leftoverSettings.summary.size"), {L10n::arg(shownLabel(minimumSizeFilter))}));
    if (recencyFilter != RecencyFilter::anyTime)
        parts.push_back(
            L10n::format(QStringLiteral("leftoverSettings.summary.recency"), {L10n::arg(shownLabel(recencyFilter))}));
    if (parts.isEmpty()) return L10n::string(QStringLiteral("leftoverSettings.usingDefaults"));
    return parts.join(L10n::string(QStringLiteral("receipt.summary.separator")));
}

QStringList LeftoverScanSettings::addedExcludedPrefixes() const
{
    return added(excludedPrefixes, defaults().excludedPrefixes);
}

QStringList LeftoverScanSettings::addedHelperSuffixes() const
{
    return added(helperSuffixes, defaults().helperSuffixes);
}

}  // namespace tc
