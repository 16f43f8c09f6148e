#include "diagnosis/profiles/checked_defaults.h"

#include "core/logger.h"
#include "platform/defaults.h"

namespace tc {

namespace {

bool report(bool stored, const QString& key)
{
    if (!stored) {
        TesmirLogger::shared().error(LogCategory::profile, QStringLiteral("Failed to write user defaults"),
                                     std::nullopt, LogMetadata{{QStringLiteral("key"), key}});
    }
    return stored;
}

}  // namespace

bool storeCheckedString(UserDefaults& defaults, const QString& key, const QString& value)
{
    defaults.setString(key, value);
    return report(defaults.stringValue(key) == value, key);
}

bool storeCheckedData(UserDefaults& defaults, const QString& key, const QByteArray& value)
{
    defaults.setData(key, value);
    return report(defaults.dataValue(key) == value, key);
}

bool storeCheckedArray(UserDefaults& defaults, const QString& key, const QJsonArray& value)
{
    defaults.setArray(key, value);
    return report(defaults.arrayValue(key) == value, key);
}

}  // namespace tc
