#pragma once

// The stored form of user-defaults values (internal to UserDefaults; the tests use it directly).
//
// defaults.json is one JSON object, key -> stored value. Booleans, integers, strings and arrays are stored as
// plain JSON. The other types use a one-member object whose name starts with "$":
//   double   {"$double": 1.5}      Qt's JSON reader turns every whole number into an integer (and its writer
//                                  prints 1.0 as "1"), so a plain number cannot keep "1.0 is a double". An
//                                  explicitly typed wrapper does; a plain number that is not whole (0.5,
//                                  1e300) still reads as a double. Non-finite doubles are never stored.
//   bytes    {"$base64": "..."}    up to kInlineDataLimit bytes
//   bytes    {"$datafile": {"name": "<file>", "size": N}}  larger values, in <defaults.json>.d/<file>
//   date     {"$date": seconds since 2001-01-01 00:00:00 UTC, millisecond precision}
//   object   plain, unless it has exactly one member whose name starts with "$": then {"$object": {...}},
//            so a stored object can never be mistaken for one of the forms above.
// Integers are 64-bit and exact. Inside arrays and objects numbers are whatever QJsonValue holds.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tc::defaults_codec {

inline constexpr qsizetype kInlineDataLimit = 64 * 1024;

inline const QLatin1String kDoubleTag{"$double"};
inline const QLatin1String kBase64Tag{"$base64"};
inline const QLatin1String kDataFileTag{"$datafile"};
inline const QLatin1String kDateTag{"$date"};
inline const QLatin1String kObjectTag{"$object"};

// Stored forms. encodeDouble answers nullopt for NaN/inf, encodeDate for an invalid date.
std::optional<QJsonValue> encodeDouble(double v);
std::optional<QJsonValue> encodeDate(const QDateTime& d);
QJsonValue encodeInt(qint64 v);
QJsonValue encodeInlineData(const QByteArray& bytes);
QJsonValue encodeDataFileRef(const QString& fileName, qint64 size);
QJsonValue encodeObject(const QJsonObject& o);

// Readers of stored forms: nullopt when `v` is missing or holds another type.
std::optional<bool> decodeBool(const QJsonValue& v);
std::optional<qint64> decodeInt(const QJsonValue& v);     // plain integers only, exact
std::optional<double> decodeDouble(const QJsonValue& v);  // $double, plain numbers (integers converted)
std::optional<QString> decodeString(const QJsonValue& v);
std::optional<QByteArray> decodeInlineData(const QJsonValue& v);  // $base64 with valid Base64 only
std::optional<QDateTime> decodeDate(const QJsonValue& v);         // UTC; nullopt beyond +/- 1e14 seconds
std::optional<QJsonArray> decodeArray(const QJsonValue& v);
std::optional<QJsonObject> decodeObject(const QJsonValue& v);  // plain or $object; not the tagged types

struct DataFileRef {
    QString name;
    qint64 size = 0;
};
// The $datafile reference, without checking the name (see isSideFileNameFor).
std::optional<DataFileRef> decodeDataFileRef(const QJsonValue& v);

// A byte-exact form of a stored value for change detection (QJsonValue's == compares numbers as doubles,
// so it calls 2^62 and 2^62+1 equal). Undefined gives an empty array.
QByteArray canonical(const QJsonValue& v);

// Side-file names. The key is percent-encoded to [A-Za-z0-9_-] (long keys are cut and given a hash), so a
// name never contains "/" or starts with "."; the result is "v-<encoded>.<16 hex>.bin".
QString sideFileBase(const QString& key);
QString newSideFileName(const QString& key);  // a fresh random name for `key`
bool isSideFileNameFor(const QString& key, const QString& name);

}  // namespace tc::defaults_codec
