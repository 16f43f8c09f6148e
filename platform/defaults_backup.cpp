#include "platform/defaults_backup.h"

#include "platform/defaults.h"
#include "platform/defaults_codec.h"

namespace tc {

std::optional<KeptStoredValue> keepStoredValue(const UserDefaults& defaults, const QString& key)
{
    const QJsonValue raw = defaults.rawValue(key);
    if (raw.isUndefined()) return std::nullopt;
    KeptStoredValue kept;
    kept.bytes = defaults.dataValue(key);
    if (!kept.bytes) kept.raw = raw;
    return kept;
}

bool writeKeptValue(UserDefaults& defaults, const QString& backupKey, const KeptStoredValue& kept)
{
    if (kept.bytes) {
        defaults.setData(backupKey, *kept.bytes);
        return defaults.dataValue(backupKey) == kept.bytes;
    }
    defaults.setRaw(backupKey, kept.raw);
    return defaults_codec::canonical(defaults.rawValue(backupKey)) == defaults_codec::canonical(kept.raw);
}

}  // namespace tc
