#pragma once

// A small reader of property-list files, the other system's settings format (XML and binary form). Here the
// leftover scanner reads an application bundle's identifier with it (in application folders a fixture home gives;
// this system has none), and its Value and Dictionary carry the keys of every startup entry (telemetry/startup).
//
// It answers the values of the top-level dictionary: scalars, and arrays whose elements are all strings. It follows
// at most one level below the top dictionary (the elements of an array) and never a container inside an array, so
// depth is bounded and reference cycles cannot be followed; every offset, reference and count of a binary list is checked against the
// data before use, and the text a binary list may decode (shared strings can be referenced many times) is capped.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

namespace tc::plist {

// A top-level value: text, an integer, a real number, a boolean, an array holding only strings (possibly empty), or
// something else (date, data, dictionary, an array holding anything that is not a string).
struct Value {
    enum class Kind { text, integer, real, boolean, stringArray, other };
    Kind kind = Kind::other;
    QString text;
    qint64 integer = 0;
    double real = 0;
    bool boolean = false;
    QStringList strings;  // the elements of a stringArray, in order

    static Value ofText(QString s)
    {
        Value v;
        v.kind = Kind::text;
        v.text = std::move(s);
        return v;
    }
    static Value ofInteger(qint64 n)
    {
        Value v;
        v.kind = Kind::integer;
        v.integer = n;
        return v;
    }
    static Value ofReal(double d)
    {
        Value v;
        v.kind = Kind::real;
        v.real = d;
        return v;
    }
    static Value ofBoolean(bool b)
    {
        Value v;
        v.kind = Kind::boolean;
        v.boolean = b;
        return v;
    }
    static Value ofStrings(QStringList list)
    {
        Value v;
        v.kind = Kind::stringArray;
        v.strings = std::move(list);
        return v;
    }
    static Value other() { return {}; }
};
using Dictionary = std::map<QString, Value>;

// The top-level dictionary of a property list in XML or binary form; none when the bytes are neither, are damaged,
// or the top object is not a dictionary.
std::optional<Dictionary> parseTopDictionary(const QByteArray& bytes);

// The file at `path` read whole and parsed as above. Only a regular file of at most 4 MiB is read, opened without
// blocking (a FIFO or device at `path` never hangs the caller); anything else, or an unreadable file, gives none.
std::optional<Dictionary> readTopDictionary(const QString& path);

// A key's value as text: a text unchanged, a number in its decimal form (integers without a fraction, reals in
// their shortest form, booleans as 1 or 0); none for anything else (arrays included) or a missing key.
std::optional<QString> stringValue(const Dictionary& dictionary, const QString& key);

// A key's value when it is an array holding only strings (possibly empty); none for anything else or a missing key.
std::optional<QStringList> stringArrayValue(const Dictionary& dictionary, const QString& key);

}  // namespace tc::plist
