#pragma once

// Strict JSON coding of records.
//
// Rules shared by every coded record:
//  - every JSON key is the field name;
//  - an absent optional field is left out when writing, and reads as absent when the key is missing or null;
//  - a missing required member, a member of the wrong type (an optional one included) or an unknown enumeration
//    label makes the whole record unreadable; other members are ignored;
//  - dates are ISO 8601 text in UTC with whole seconds and "Z"; UUIDs are upper-case text;
//  - a double that is not finite makes the encode fail (Qt would silently write null).
//
// A record typically reads and writes itself like this:
//
//   static std::optional<Foo> fromJson(const QJsonObject& o) {
//       json::Reader r(o);
//       Foo f{r.string("name"), r.int64("size"), r.optDate("when"), r.enumeration("kind", kFooKinds)};
//       return r.finish(std::move(f));
//   }
//   QJsonObject toJson() const {
//       return json::Writer().set("name", name).set("size", size).set("when", when)
//                            .setEnum("kind", kFooKinds, kind).object();
//   }

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <concepts>
#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tc::json {

// ---------------------------------------------------------------------------------------------------------------
// Enumerations stored by label. A table is any range of EnumLabel<E>, e.g. a constexpr std::array or C array.

template <class E> struct EnumLabel {
    E value;
    const char* label;
};

template <class Table> using EnumOf = std::remove_cvref_t<decltype(std::begin(std::declval<const Table&>())->value)>;

// The label of `value` in `table`; an empty string when the table has no row for it.
template <class Table> QString labelOf(const Table& table, EnumOf<Table> value)
{
    for (const auto& row : table) {
        if (row.value == value) return QString::fromUtf8(row.label);
    }
    return {};
}

// The value whose label is exactly `label` (case-sensitive); none for an unknown label.
template <class Table> std::optional<EnumOf<Table>> valueOf(const Table& table, const QString& label)
{
    for (const auto& row : table) {
        if (label == QLatin1StringView(row.label)) return row.value;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------------
// Value decoders: each gives none when the value has another type or an invalid form.

std::optional<QString> toString(const QJsonValue& v);
std::optional<bool> toBool(const QJsonValue& v);
// A whole number representable exactly as a 64-bit integer (1.0 counts, 1.5 and 1e30 do not).
std::optional<qint64> toInt64(const QJsonValue& v);
// As toInt64, within the 32-bit range.
std::optional<int> toInt32(const QJsonValue& v);
// Any JSON number (integers included).
std::optional<double> toDouble(const QJsonValue& v);
// Strict "YYYY-MM-DDTHH:MM:SSZ" text; fractional seconds or a missing zone are refused.
std::optional<QDateTime> toDate(const QJsonValue& v);
// The 36-character hyphenated form, either case, without braces.
std::optional<QUuid> toUuid(const QJsonValue& v);
// A finite number of seconds since 2001-01-01T00:00:00Z as a UTC date; none for a number no QDateTime can hold.
std::optional<QDateTime> toReferenceDate(const QJsonValue& v);
std::optional<QJsonObject> toObject(const QJsonValue& v);
std::optional<QJsonArray> toArray(const QJsonValue& v);

// A nested record through T::fromJson(const QJsonObject&).
template <class T> std::optional<T> toRecord(const QJsonValue& v)
{
    if (!v.isObject()) return std::nullopt;
    return T::fromJson(v.toObject());
}

// An array whose every element decodes with `decode` (QJsonValue -> std::optional<T>); none if any element fails.
template <class F>
auto toList(const QJsonValue& v, F decode)
    -> std::optional<std::vector<typename std::invoke_result_t<F, const QJsonValue&>::value_type>>
{
    using T = typename std::invoke_result_t<F, const QJsonValue&>::value_type;
    if (!v.isArray()) return std::nullopt;
    const QJsonArray array = v.toArray();
    std::vector<T> out;
    out.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue& element : array) {
        auto decoded = decode(element);
        if (!decoded) return std::nullopt;
        out.push_back(std::move(*decoded));
    }
    return out;
}

// An object whose every member decodes with `decode`; none if any member fails.
template <class F>
auto toMap(const QJsonValue& v, F decode)
    -> std::optional<std::map<QString, typename std::invoke_result_t<F, const QJsonValue&>::value_type>>
{
    using T = typename std::invoke_result_t<F, const QJsonValue&>::value_type;
    if (!v.isObject()) return std::nullopt;
    const QJsonObject object = v.toObject();
    std::map<QString, T> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto decoded = decode(it.value());
        if (!decoded) return std::nullopt;
        out.emplace(it.key(), std::move(*decoded));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Value encoders.

// ISO text of a date (whole seconds, UTC, "Z"). An invalid date encodes as null, which a strict reader refuses.
QJsonValue fromDate(const QDateTime& date);
// Upper-case 36-character text.
QJsonValue fromUuid(const QUuid& uuid);
// A date as a JSON number of seconds since 2001-01-01T00:00:00Z (the millisecond fraction kept). An invalid date
// gives NaN, which encode() refuses.
QJsonValue fromReferenceDate(const QDateTime& date);
QJsonArray fromStrings(const std::vector<QString>& strings);

// ---------------------------------------------------------------------------------------------------------------
// Reader: reads the members of one object, remembering the first failure. The typed getters return a default
// value on failure so a record can be built in one expression; finish() then gives the record or none.

class Reader {
public:
    explicit Reader(QJsonObject object) : object_(std::move(object)) {}

    // True while every read so far succeeded.
    bool ok() const { return ok_; }
    // The key of the first failed read (empty while ok()).
    const QString& failedKey() const { return failedKey_; }

    // The record when every read succeeded, else none.
    template <class T> std::optional<T> finish(T value) const
    {
        if (!ok()) return std::nullopt;
        return std::optional<T>(std::move(value));
    }

    // Required members.
    QString string(const QString& key) { return req(key, toString); }
    bool boolean(const QString& key) { return req(key, toBool); }
    qint64 int64(const QString& key) { return req(key, toInt64); }
    int int32(const QString& key) { return req(key, toInt32); }
    double number(const QString& key) { return req(key, toDouble); }
    QDateTime date(const QString& key) { return req(key, toDate); }
    QUuid uuid(const QString& key) { return req(key, toUuid); }
    QJsonObject object(const QString& key) { return req(key, toObject); }
    QJsonArray array(const QString& key) { return req(key, toArray); }
    std::vector<QString> strings(const QString& key)
    {
        return req(key, [](const QJsonValue& v) { return toList(v, toString); });
    }
    template <class Table> EnumOf<Table> enumeration(const QString& key, const Table& table)
    {
        return req(key, [&table](const QJsonValue& v) { return enumValue(v, table); });
    }
    template <class T> T record(const QString& key) { return req(key, toRecord<T>); }
    template <class T> std::vector<T> records(const QString& key)
    {
        return req(key, [](const QJsonValue& v) { return toList(v, toRecord<T>); });
    }
    // Any member with a custom decoder (QJsonValue -> std::optional<T>).
    template <class F> auto value(const QString& key, F decode) { return req(key, decode); }

    // Optional members: none when missing or null; a present value of the wrong type fails the record.
    std::optional<QString> optString(const QString& key) { return opt(key, toString); }
    std::optional<bool> optBoolean(const QString& key) { return opt(key, toBool); }
    std::optional<qint64> optInt64(const QString& key) { return opt(key, toInt64); }
    std::optional<int> optInt32(const QString& key) { return opt(key, toInt32); }
    std::optional<double> optNumber(const QString& key) { return opt(key, toDouble); }
    std::optional<QDateTime> optDate(const QString& key) { return opt(key, toDate); }
    std::optional<QUuid> optUuid(const QString& key) { return opt(key, toUuid); }
    std::optional<QJsonObject> optObject(const QString& key) { return opt(key, toObject); }
    std::optional<QJsonArray> optArray(const QString& key) { return opt(key, toArray); }
    template <class Table> std::optional<EnumOf<Table>> optEnumeration(const QString& key, const Table& table)
    {
        return opt(key, [&table](const QJsonValue& v) { return enumValue(v, table); });
    }
    template <class T> std::optional<T> optRecord(const QString& key) { return opt(key, toRecord<T>); }
    template <class F> auto optValue(const QString& key, F decode) { return opt(key, decode); }

private:
    template <class Table> static std::optional<EnumOf<Table>> enumValue(const QJsonValue& v, const Table& table)
    {
        if (!v.isString()) return std::nullopt;
        return valueOf(table, v.toString());
    }

    void fail(const QString& key)
    {
        if (ok_) failedKey_ = key;
        ok_ = false;
    }

    template <class F> using Decoded = typename std::invoke_result_t<F, const QJsonValue&>::value_type;

    template <class F> Decoded<F> req(const QString& key, F decode)
    {
        using T = Decoded<F>;
        const QJsonValue v = object_.value(key);
        if (v.isUndefined()) {
            fail(key);
            return T{};
        }
        auto decoded = decode(v);
        if (!decoded) {
            fail(key);
            return T{};
        }
        return std::move(*decoded);
    }

    template <class F> std::optional<Decoded<F>> opt(const QString& key, F decode)
    {
        using T = Decoded<F>;
        const QJsonValue v = object_.value(key);
        if (v.isUndefined() || v.isNull()) return std::optional<T>();
        auto decoded = decode(v);
        if (!decoded) fail(key);
        return decoded;
    }

    QJsonObject object_;
    QString failedKey_;
    bool ok_ = true;
};

// ---------------------------------------------------------------------------------------------------------------
// Writer: builds one object. Absent optionals are left out. Doubles are stored as given; a non-finite one makes
// encode() below fail, so a record holding NaN or infinity is never written.

class Writer {
public:
    Writer& set(const QString& key, const QString& v) { return put(key, v); }
    Writer& set(const QString& key, const char* v) { return put(key, QString::fromUtf8(v)); }
    Writer& set(const QString& key, bool v) { return put(key, v); }
    template <std::integral I>
    requires(!std::same_as<I, bool>) Writer& set(const QString& key, I v)
    {
        static_assert(std::is_signed_v<I> || sizeof(I) < sizeof(qint64),
                      "unsigned 64-bit values must be range-checked and cast to qint64 by the caller");
        return put(key, static_cast<qint64>(v));
    }
    Writer& set(const QString& key, double v) { return put(key, v); }
    Writer& set(const QString& key, const QDateTime& v) { return put(key, fromDate(v)); }
    Writer& set(const QString& key, const QUuid& v) { return put(key, fromUuid(v)); }
    Writer& set(const QString& key, const QJsonObject& v) { return put(key, v); }
    Writer& set(const QString& key, const QJsonArray& v) { return put(key, v); }
    Writer& set(const QString& key, const QJsonValue& v) { return put(key, v); }
    Writer& set(const QString& key, const std::vector<QString>& v) { return put(key, fromStrings(v)); }
    Writer& set(const QString& key, const QStringList& v) { return put(key, QJsonArray::fromStringList(v)); }

    // Leaves the key out when the value is absent.
    template <class T> Writer& set(const QString& key, const std::optional<T>& v)
    {
        if (v) set(key, *v);
        return *this;
    }

    // An enumeration by its label.
    template <class Table> Writer& setEnum(const QString& key, const Table& table, EnumOf<Table> v)
    {
        return put(key, labelOf(table, v));
    }
    template <class Table>
    Writer& setEnum(const QString& key, const Table& table, const std::optional<EnumOf<Table>>& v)
    {
        if (v) setEnum(key, table, *v);
        return *this;
    }

    // A nested record through T::toJson().
    template <class T> Writer& setRecord(const QString& key, const T& v) { return put(key, v.toJson()); }
    template <class T> Writer& setRecord(const QString& key, const std::optional<T>& v)
    {
        if (v) put(key, v->toJson());
        return *this;
    }
    // An array of records through T::toJson().
    template <class T> Writer& setRecords(const QString& key, const std::vector<T>& v)
    {
        QJsonArray array;
        for (const T& element : v) array.append(element.toJson());
        return put(key, array);
    }
    // An object from a map, each value through `encode` (T -> QJsonValue).
    template <class T, class F> Writer& setMap(const QString& key, const std::map<QString, T>& v, F encode)
    {
        QJsonObject object;
        for (const auto& [k, value] : v) object.insert(k, encode(value));
        return put(key, object);
    }

    const QJsonObject& object() const { return object_; }

private:
    Writer& put(const QString& key, const QJsonValue& v)
    {
        object_.insert(key, v);
        return *this;
    }

    QJsonObject object_;
};

// ---------------------------------------------------------------------------------------------------------------
// Documents.

enum class Layout { pretty, compact };

// True when no number anywhere inside `v` is NaN or infinite.
bool allFinite(const QJsonValue& v);

// UTF-8 JSON text of an object or array (keys sorted; pretty = indented, one member per line). None when `root`
// is neither an object nor an array, or when it holds a non-finite double.
std::optional<QByteArray> encode(const QJsonValue& root, Layout layout = Layout::pretty);

// Parses JSON text whose top level is an object or array. None on any syntax error.
std::optional<QJsonValue> decode(const QByteArray& bytes);

}  // namespace tc::json
