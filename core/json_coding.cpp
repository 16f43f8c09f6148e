#include "core/json_coding.h"

#include "core/format.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace tc::json {

std::optional<QString> toString(const QJsonValue& v)
{
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<bool> toBool(const QJsonValue& v)
{
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> toInt64(const QJsonValue& v)
{
    if (!v.isDouble()) return std::nullopt;
    // toInteger() answers the default for fractions and for values outside the 64-bit range; two different
    // defaults tell a real result from the fallback.
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    if (a != b) return std::nullopt;
    return a;
}

std::optional<int> toInt32(const QJsonValue& v)
{
    const auto wide = toInt64(v);
    if (!wide || *wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*wide);
}

std::optional<double> toDouble(const QJsonValue& v)
{
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

std::optional<QDateTime> toDate(const QJsonValue& v)
{
    if (!v.isString()) return std::nullopt;
    return fmt::parseIsoDate(v.toString());
}

std::optional<QDateTime> toReferenceDate(const QJsonValue& v)
{
    if (!v.isDouble()) return std::nullopt;
    const double seconds = v.toDouble();
    if (!std::isfinite(seconds)) return std::nullopt;
    QDateTime date = fmt::fromReferenceSeconds(seconds);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QUuid> toUuid(const QJsonValue& v)
{
    if (!v.isString()) return std::nullopt;
    const QString text = v.toString();
    if (text.size() != 36) return std::nullopt;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphenSlot = (i == 8 || i == 13 || i == 18 || i == 23);
        if (hyphenSlot) {
            if (c != QLatin1Char('-')) return std::nullopt;
        } else if (!(c.isDigit() && c.unicode() < 128) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
                   !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))) {
            return std::nullopt;
        }
    }
    const QUuid uuid = QUuid::fromString(text);
    // fromString answers the nil UUID for bad input; the checks above leave only the real nil text for that.
    return uuid;
}

std::optional<QJsonObject> toObject(const QJsonValue& v)
{
    if (!v.isObject()) return std::nullopt;
    return v.toObject();
}

std::optional<QJsonArray> toArray(const QJsonValue& v)
{
    if (!v.isArray()) return std::nullopt;
    return v.toArray();
}

QJsonValue fromDate(const QDateTime& date)
{
    if (!date.isValid()) return QJsonValue(QJsonValue::Null);
    return fmt::isoDate(date);
}

QJsonValue fromUuid(const QUuid& uuid) { return fmt::uuidString(uuid); }

QJsonValue fromReferenceDate(const QDateTime& date) { return QJsonValue(fmt::toReferenceSeconds(date)); }

QJsonArray fromStrings(const std::vector<QString>& strings)
{
    QJsonArray array;
    for (const QString& s : strings) array.append(s);
    return array;
}

bool allFinite(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Double: return std::isfinite(v.toDouble());
    case QJsonValue::Array: {
        const QJsonArray array = v.toArray();
        for (const QJsonValue& element : array) {
            if (!allFinite(element)) return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject object = v.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!allFinite(it.value())) return false;
        }
        return true;
    }
    default: return true;
    }
}

std::optional<QByteArray> encode(const QJsonValue& root, Layout layout)
{
    if (!root.isObject() && !root.isArray()) return std::nullopt;
    if (!allFinite(root)) return std::nullopt;
    // QJsonObject keeps its keys sorted, so the text comes out with sorted keys.
    const QJsonDocument doc = root.isObject() ? QJsonDocument(root.toObject()) : QJsonDocument(root.toArray());
    return doc.toJson(layout == Layout::pretty ? QJsonDocument::Indented : QJsonDocument::Compact);
}

std::optional<QJsonValue> decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    if (doc.isObject()) return QJsonValue(doc.object());
    if (doc.isArray()) return QJsonValue(doc.array());
    return std::nullopt;
}

}  // namespace tc::json
