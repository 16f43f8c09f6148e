#pragma once

// A small reader of property-list files (XML and binary form) that answers the scalar values of the top-level
// dictionary. It never follows a nested container, so depth and reference cycles cannot arise; every offset and
// count of a binary list is checked against the data before use.

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace tc::plist {

// A top-level value: text, an integer, a real number, a boolean, or something else (date, data, container).
struct Value {
    enum class Kind { text, integer, real, boolean, other };
    Kind kind = Kind::other;
    QString text;
    qint64 integer = 0;
    double real = 0;
    bool boolean = false;

    static Value ofText(QString s) { return {Kind::text, std::move(s), 0, 0, false}; }
    static Value ofInteger(qint64 v) { return {Kind::integer, {}, v, 0, false}; }
    static Value ofReal(double v) { return {Kind::real, {}, 0, v, false}; }
    static Value ofBoolean(bool v) { return {Kind::boolean, {}, 0, 0, v}; }
    static Value other() { return {}; }
};
using Dictionary = std::map<QString, Value>;

// The top-level dictionary of a property list in XML or binary form; none when the bytes are neither, are damaged,
// or the top object is not a dictionary.
std::optional<Dictionary> parseTopDictionary(const QByteArray& bytes);

// The file at `path` read whole (at most 4 MiB; larger or unreadable files give none) and parsed as above.
std::optional<Dictionary> readTopDictionary(const QString& path);

// A key's value as text: a text unchanged, a number in its decimal form (integers without a fraction, reals in
// their shortest form, booleans as 1 or 0); none for anything else or a missing key.
std::optional<QString> stringValue(const Dictionary& dictionary, const QString& key);

}  // namespace tc::plist
