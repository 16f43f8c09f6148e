#pragma once

// The keys of one startup entry ("Label", "Name", "RunAtLoad", "KeepAlive", "Program", "ProgramArguments",
// "Disabled") as the startup sources make them from autostart entries and systemd units, and as the startup rules
// read them. The key names and kinds are those of the other system's agent files, so that one set of rules serves
// both forms.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

namespace tc::startup_keys {

// A value: text, an integer, a real number, a boolean, a list of strings (possibly empty), or something else.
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

// A key's value when it is a list of strings (possibly empty); none for anything else or a missing key.
inline std::optional<QStringList> stringArrayValue(const Dictionary& dictionary, const QString& key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.kind != Value::Kind::stringArray) return std::nullopt;
    return it->second.strings;
}

}  // namespace tc::startup_keys
