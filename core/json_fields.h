#pragma once

// Records coded from one list of fields.
//
// A record names each of its JSON fields once, in a table of (key, member, how the value is coded); one encoder and
// one decoder walk that table, so a field cannot be written and forgotten on reading, or the other way round. The
// rules of json_coding.h hold: absent optionals are left out, a missing required member or a value of the wrong
// type makes a strict decode fail, other keys are ignored.
//
//   namespace {
//   const auto kFooFields = json::fields(
//       json::field("name", &Foo::name),                                  // required, coded by its type
//       json::field("when", &Foo::when),                                  // std::optional: left out when absent
//       json::field("kind", &Foo::kind, json::enumeration(kFooKinds)),   // an enumeration by label
//       json::field("tags", &Foo::tags).omitEmpty());                    // written only when not empty
//   }  // namespace
//
//   QJsonObject Foo::toJson() const { return json::encodeFields(*this, kFooFields); }
//   std::optional<Foo> Foo::fromJson(const QJsonObject& o) { return json::decodeFields<Foo>(o, kFooFields); }
//
// The value codecs below turn one C++ value into a JSON value and back. Members of these types need none named:
// QString, bool, integers, double, QDateTime (ISO text), QUuid, QJsonObject, QJsonArray, QStringList, a record with
// toJson()/fromJson(), and std::vector or std::map/QMap (keyed by QString) of any of them. Enumerations name their
// label table; dates stored as seconds since 2001 name referenceDate(); a record nested through its table names
// recordOf<T>(table); anything else names a codec made by via().

#include "core/json_coding.h"
#include "platform/file_identity.h"

#include <QMap>

#include <concepts>
#include <map>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tc::json {

namespace detail {

template <class T> struct IsStdMap : std::false_type {};
template <class K, class V> struct IsStdMap<std::map<K, V>> : std::true_type {};
template <class T> struct IsQMap : std::false_type {};
template <class K, class V> struct IsQMap<QMap<K, V>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class V> struct IsVector<std::vector<V>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class V> struct IsOptional<std::optional<V>> : std::true_type {};

template <class T> struct Unwrapped {
    using type = T;
};
template <class T> struct Unwrapped<std::optional<T>> {
    using type = T;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------------------------------
// Value codecs. Each has `Value`, `QJsonValue encode(const Value&) const` and
// `std::optional<Value> decode(const QJsonValue&) const` (none for a value of another type or form).

// A value written as QJsonValue(v) (integers widened to 64 bits) and read with one of the value decoders.
template <class V, auto Decode> struct ScalarCodec {
    using Value = V;
    QJsonValue encode(const V& v) const
    {
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
            return QJsonValue(static_cast<qint64>(v));
        } else {
            return QJsonValue(v);
        }
    }
    std::optional<V> decode(const QJsonValue& v) const { return Decode(v); }
};

struct DateCodec {
    using Value = QDateTime;
    QJsonValue encode(const QDateTime& v) const { return fromDate(v); }
    std::optional<QDateTime> decode(const QJsonValue& v) const { return toDate(v); }
};

struct ReferenceDateCodec {
    using Value = QDateTime;
    QJsonValue encode(const QDateTime& v) const { return fromReferenceDate(v); }
    std::optional<QDateTime> decode(const QJsonValue& v) const { return toReferenceDate(v); }
};

struct UuidCodec {
    using Value = QUuid;
    QJsonValue encode(const QUuid& v) const { return fromUuid(v); }
    std::optional<QUuid> decode(const QJsonValue& v) const { return toUuid(v); }
};

// A file's identity as its one text ("<device>:<inode>[:<mount id>]", platform/file_identity.h).
struct FileIdentityCodec {
    using Value = FileIdentity;
    QJsonValue encode(const FileIdentity& v) const { return v.toText(); }
    std::optional<FileIdentity> decode(const QJsonValue& v) const
    {
        return v.isString() ? FileIdentity::fromText(v.toString()) : std::nullopt;
    }
};

struct StringListCodec {
    using Value = QStringList;
    QJsonValue encode(const QStringList& v) const { return QJsonArray::fromStringList(v); }
    std::optional<QStringList> decode(const QJsonValue& v) const
    {
        const auto list = toList(v, toString);
        if (!list) return std::nullopt;
        return QStringList(list->begin(), list->end());
    }
};

// A nested record through T::toJson() and T::fromJson(const QJsonObject&).
template <class T> struct RecordCodec {
    using Value = T;
    QJsonValue encode(const T& v) const { return v.toJson(); }
    std::optional<T> decode(const QJsonValue& v) const { return toRecord<T>(v); }
};

// An enumeration by its label in `table` (see EnumLabel).
template <class Table> struct EnumCodec {
    using Value = EnumOf<Table>;
    const Table* table;
    QJsonValue encode(const Value& v) const { return labelOf(*table, v); }
    std::optional<Value> decode(const QJsonValue& v) const
    {
        if (!v.isString()) return std::nullopt;
        return valueOf(*table, v.toString());
    }
};

// An array, each element through `element`; one bad element fails the whole array.
template <class C> struct ListCodec {
    using Value = std::vector<typename C::Value>;
    C element;
    QJsonValue encode(const Value& v) const
    {
        QJsonArray array;
        for (const auto& e : v) array.append(element.encode(e));
        return array;
    }
    std::optional<Value> decode(const QJsonValue& v) const
    {
        return toList(v, [this](const QJsonValue& e) { return element.decode(e); });
    }
};

// An object keyed by text (std::map or QMap), each value through `element`; one bad value fails the whole object.
template <class C, class Map> struct MapCodec {
    using Value = Map;
    C element;
    QJsonValue encode(const Map& v) const
    {
        QJsonObject object;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if constexpr (requires { it.key(); }) {
                object.insert(it.key(), element.encode(it.value()));
            } else {
                object.insert(it->first, element.encode(it->second));
            }
        }
        return object;
    }
    std::optional<Map> decode(const QJsonValue& v) const
    {
        if (!v.isObject()) return std::nullopt;
        const QJsonObject object = v.toObject();
        Map out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto decoded = element.decode(it.value());
            if (!decoded) return std::nullopt;
            if constexpr (detail::IsQMap<Map>::value) {
                out.insert(it.key(), std::move(*decoded));
            } else {
                out.emplace(it.key(), std::move(*decoded));
            }
        }
        return out;
    }
};

// A value with a form of its own: `encode` (V -> QJsonValue) and `decode` (QJsonValue -> std::optional<V>).
template <class V, class E, class D> struct FunctionCodec {
    using Value = V;
    E encoder;
    D decoder;
    QJsonValue encode(const V& v) const { return encoder(v); }
    std::optional<V> decode(const QJsonValue& v) const { return decoder(v); }
};

template <class T>
concept JsonRecord = requires(const T& t, const QJsonObject& o)
{
    {
        t.toJson()
        } -> std::same_as<QJsonObject>;
    {
        T::fromJson(o)
        } -> std::same_as<std::optional<T>>;
};

// The codec a value of type V takes when a field names none.
template <class V> constexpr auto codecFor()
{
    if constexpr (std::is_same_v<V, QString>) {
        return ScalarCodec<QString, toString>{};
    } else if constexpr (std::is_same_v<V, bool>) {
        return ScalarCodec<bool, toBool>{};
    } else if constexpr (std::is_integral_v<V>) {
        static_assert(std::is_signed_v<V> && (sizeof(V) == sizeof(qint64) || sizeof(V) == sizeof(int)),
                      "integer members are int or qint64");
        if constexpr (sizeof(V) == sizeof(qint64)) {
            return ScalarCodec<V, toInt64>{};
        } else {
            return ScalarCodec<V, toInt32>{};
        }
    } else if constexpr (std::is_same_v<V, double>) {
        return ScalarCodec<double, toDouble>{};
    } else if constexpr (std::is_same_v<V, QDateTime>) {
        return DateCodec{};
    } else if constexpr (std::is_same_v<V, QUuid>) {
        return UuidCodec{};
    } else if constexpr (std::is_same_v<V, QJsonObject>) {
        return ScalarCodec<QJsonObject, toObject>{};
    } else if constexpr (std::is_same_v<V, QJsonArray>) {
        return ScalarCodec<QJsonArray, toArray>{};
    } else if constexpr (std::is_same_v<V, FileIdentity>) {
        return FileIdentityCodec{};
    } else if constexpr (std::is_same_v<V, QStringList>) {
        return StringListCodec{};
    } else if constexpr (JsonRecord<V>) {
        return RecordCodec<V>{};
    } else if constexpr (detail::IsVector<V>::value) {
        return ListCodec<decltype(codecFor<typename V::value_type>())>{};
    } else if constexpr ((detail::IsStdMap<V>::value || detail::IsQMap<V>::value) &&
                         std::is_same_v<typename V::key_type, QString>) {
        return MapCodec<decltype(codecFor<typename V::mapped_type>()), V>{};
    } else {
        static_assert(!std::is_enum_v<V>, "an enumeration names its label table: json::enumeration(table)");
        static_assert(std::is_enum_v<V>, "no JSON codec for this type: name one (json::via)");
    }
}

template <class Table> constexpr EnumCodec<Table> enumeration(const Table& table) { return EnumCodec<Table>{&table}; }

template <class C> constexpr ListCodec<C> listOf(C element) { return ListCodec<C>{element}; }

constexpr ReferenceDateCodec referenceDate() { return {}; }

template <class V, class E, class D> constexpr FunctionCodec<V, E, D> via(E encode, D decode)
{
    return FunctionCodec<V, E, D>{encode, decode};
}

// ---------------------------------------------------------------------------------------------------------------
// Fields.

struct NoAbsentValue {};
template <class V> struct AbsentValue {
    V value;
};

// One member of record R, stored under `key` through `codec`. M is the member's type: the codec's Value, or
// std::optional of it. A std::optional member is left out when absent and reads as absent when its key is missing
// or null; any other member is always written and its key is required, unless the field says otherwise.
template <class R, class M, class C, class A = NoAbsentValue> struct Field {
    using Record = R;
    using Value = typename C::Value;
    static constexpr bool isOptional = detail::IsOptional<M>::value;
    static constexpr bool hasAbsentValue = !std::is_same_v<A, NoAbsentValue>;
    static_assert(std::is_same_v<typename detail::Unwrapped<M>::type, Value>,
                  "the codec's value type must be the member's type (or what its std::optional holds)");

    const char* key;
    M R::*member;
    C codec;
    bool keepsWhenMissing = false;
    bool isWriteOnly = false;
    A absent{};

    // A missing or null key leaves the member as it is (in a strict decode: as a fresh record has it). The value is
    // still always written.
    constexpr Field orDefault() const
    {
        Field f = *this;
        f.keepsWhenMissing = true;
        return f;
    }
    // Written, never read (a record that makes the value afresh when it is read back).
    constexpr Field writeOnly() const
    {
        Field f = *this;
        f.isWriteOnly = true;
        return f;
    }
    // A member equal to `value` is left out when writing, and a missing or null key reads as `value`.
    constexpr Field<R, M, C, AbsentValue<Value>> absentAs(Value value) const
    {
        static_assert(!isOptional, "an optional member is already left out when absent");
        return {key, member, codec, keepsWhenMissing, isWriteOnly, AbsentValue<Value>{std::move(value)}};
    }
    // Written only when not empty; a missing or null key reads as empty.
    Field<R, M, C, AbsentValue<Value>> omitEmpty() const { return absentAs(Value{}); }

    void write(const R& record, QJsonObject& out) const
    {
        const M& v = record.*member;
        if constexpr (isOptional) {
            if (v) out.insert(QLatin1String(key), codec.encode(*v));
        } else {
            if constexpr (hasAbsentValue) {
                if (v == absent.value) return;
            }
            out.insert(QLatin1String(key), codec.encode(v));
        }
    }

    // Reads the key into `record`. False, with the member untouched, when the key makes the record unreadable.
    bool read(const QJsonObject& object, R& record) const
    {
        if (isWriteOnly) return true;
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) {
            if constexpr (isOptional) {
                record.*member = std::nullopt;
                return true;
            } else if constexpr (hasAbsentValue) {
                record.*member = absent.value;
                return true;
            } else {
                if (keepsWhenMissing) return true;
                // A required key that is present but null goes to the codec, as json::Reader does.
                if (v.isUndefined()) return false;
            }
        }
        auto decoded = codec.decode(v);
        if (!decoded) return false;
        record.*member = std::move(*decoded);
        return true;
    }
};

// A field coded by the member's type (see codecFor).
template <class R, class M> constexpr auto field(const char* key, M R::*member)
{
    using C = decltype(codecFor<typename detail::Unwrapped<M>::type>());
    return Field<R, M, C>{key, member, C{}};
}

// A field coded by `codec`.
template <class R, class M, class C> constexpr auto field(const char* key, M R::*member, C codec)
{
    return Field<R, M, C>{key, member, codec};
}

// A record's table: its fields in reading order (a strict decode reports the first key that fails).
template <class... F> constexpr std::tuple<F...> fields(F... f) { return std::tuple<F...>{f...}; }

// The object of every field of `record`.
template <class R, class... F> QJsonObject encodeFields(const R& record, const std::tuple<F...>& table)
{
    static_assert((std::is_same_v<typename F::Record, R> && ...), "every field of the table belongs to the record");
    QJsonObject out;
    std::apply([&](const auto&... f) { (f.write(record, out), ...); }, table);
    return out;
}

// Strict decoding: the record, or none when a field fails; `failedKey` (when given) receives that field's key.
template <class R, class... F>
std::optional<R> decodeFields(const QJsonObject& object, const std::tuple<F...>& table, QString* failedKey = nullptr)
{
    static_assert((std::is_same_v<typename F::Record, R> && ...), "every field of the table belongs to the record");
    R record{};
    const char* failed = nullptr;
    std::apply([&](const auto&... f) { ((f.read(object, record) || (failed = f.key, false)) && ...); }, table);
    if (failed) {
        if (failedKey) *failedKey = QString::fromLatin1(failed);
        return std::nullopt;
    }
    return record;
}

// Lenient decoding into `record`: every field that reads replaces its member; a field that fails (a missing key
// included, unless the field says otherwise) keeps the member's current value and is reported to `failed(key)`.
template <class R, class... F, class OnFailure>
void decodeFieldsInto(const QJsonObject& object, const std::tuple<F...>& table, R& record, OnFailure&& failed)
{
    static_assert((std::is_same_v<typename F::Record, R> && ...), "every field of the table belongs to the record");
    std::apply(
        [&](const auto&... f) { ((f.read(object, record) ? void() : void(failed(QString::fromLatin1(f.key)))), ...); },
        table);
}

// A nested record through its own table, for a record whose toJson() is not a plain object.
template <class T, class Table> struct TableCodec {
    using Value = T;
    const Table* table;
    QJsonValue encode(const T& v) const { return encodeFields(v, *table); }
    std::optional<T> decode(const QJsonValue& v) const
    {
        if (!v.isObject()) return std::nullopt;
        return decodeFields<T>(v.toObject(), *table);
    }
};

template <class T, class Table> constexpr TableCodec<T, Table> recordOf(const Table& table)
{
    return TableCodec<T, Table>{&table};
}

}  // namespace tc::json
