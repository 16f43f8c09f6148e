#pragma once

// Keeping a stored value aside before a save replaces it. A byte value is kept as its bytes: a large one is
// stored as a reference to a side file that only its own key may use, so copying the stored form would give
// a backup that cannot be read back.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tc {

class UserDefaults;

struct KeptStoredValue {
    std::optional<QByteArray> bytes;  // set when the stored value is a byte value
    QJsonValue raw;                   // the stored form otherwise
};

// The value stored under `key` now; nullopt when the key is missing.
std::optional<KeptStoredValue> keepStoredValue(const UserDefaults& defaults, const QString& key);

// Writes `kept` under `backupKey` and reads it back. False when the store does not hold it afterwards (the
// caller must then leave the value it meant to replace as it is).
[[nodiscard]] bool writeKeptValue(UserDefaults& defaults, const QString& backupKey, const KeptStoredValue& kept);

}  // namespace tc
