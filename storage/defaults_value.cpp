#include "storage/defaults_value.h"

#include "core/json_coding.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"

namespace tc::storage_json {

QJsonValue fromDate(const QDateTime& date) { return json::fromReferenceDate(date); }

std::optional<QDateTime> toDate(const QJsonValue& value) { return json::toReferenceDate(value); }

std::optional<QByteArray> encodeCompact(const QJsonValue& root) { return json::encode(root, json::Layout::compact); }

bool preserveUnreadable(UserDefaults& defaults, const Clock& clock, const QString& key,
                        const std::function<bool(const QByteArray&)>& decodes)
{
    if (!defaults.contains(key)) return true;
    const auto data = defaults.dataValue(key);
    if (data && decodes(*data)) return true;
    const QString stem = key + QStringLiteral(".unreadable-") + QString::number(clock.now().toSecsSinceEpoch());
    QString backupKey = stem;
    for (int n = 2; defaults.contains(backupKey); ++n) backupKey = stem + QLatin1Char('-') + QString::number(n);
    const QJsonValue raw = defaults.rawValue(key);
    if (data) {
        defaults.setData(backupKey, *data);
        if (defaults.dataValue(backupKey) != data) return false;
    } else {
        defaults.setRaw(backupKey, raw);
        if (defaults.rawValue(backupKey) != raw) return false;
    }
    TesmirLogger::shared().warning(LogCategory::scan,
                                   QStringLiteral("Kept unreadable stored value before replacing it"),
                                   LogMetadata{{QStringLiteral("key"), key}, {QStringLiteral("backupKey"), backupKey}});
    return true;
}

}  // namespace tc::storage_json
