#pragma once

// Helpers shared by the storage stores that keep one compact JSON document per user-defaults key as a data
// value, with dates as seconds since 2001-01-01T00:00:00Z.

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace tc {

class Clock;
class UserDefaults;

namespace storage_json {

// A date as a JSON number of seconds since 2001-01-01T00:00:00Z (with the millisecond fraction QDateTime holds).
QJsonValue fromDate(const QDateTime& date);
// A JSON number read back as a date; nullopt for anything else or a number no QDateTime can hold.
std::optional<QDateTime> toDate(const QJsonValue& value);

// Compact UTF-8 JSON of an object or array; nullopt when it holds a non-finite number.
std::optional<QByteArray> encodeCompact(const QJsonValue& root);

// Before a write replaces the value stored under key: when a value is stored there that is not a data value
// or whose bytes `decodes` refuses, copies it unchanged to "<key>.unreadable-<unix seconds>" (with "-2", "-3"...
// appended when that key is taken, so no earlier backup is overwritten) and logs WARNING in scan with the key.
// A byte value is copied as its bytes (a large one lives in a side file that only its own key may refer to).
// Does nothing when the key is absent or its value decodes. Returns false when a backup was needed but could
// not be stored: the caller must then leave the value as it is.
[[nodiscard]] bool preserveUnreadable(UserDefaults& defaults, const Clock& clock, const QString& key,
                                      const std::function<bool(const QByteArray&)>& decodes);

}  // namespace storage_json
}  // namespace tc
