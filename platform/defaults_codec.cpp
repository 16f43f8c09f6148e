#include "platform/defaults_codec.h"

#include <QCborValue>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <cmath>

namespace tc::defaults_codec {

namespace {

constexpr qint64 kReferenceEpochMSecs = 978307200000LL;  // 2001-01-01T00:00:00Z in Unix milliseconds
constexpr double kMaxDateSeconds = 1e14;                 // about 3 million years either way
constexpr qsizetype kMaxEncodedKey = 120;

// The single "$..." member of a tagged object, or nullopt.
std::optional<std::pair<QString, QJsonValue>> tagOf(const QJsonValue& v)
{
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    if (o.size() != 1 || !o.begin().key().startsWith(QLatin1Char('$'))) return std::nullopt;
    return std::make_pair(o.begin().key(), o.begin().value());
}

bool isTypeTag(const QString& tag)
{
    return tag == kDoubleTag || tag == kBase64Tag || tag == kDataFileTag || tag == kDateTag;
}

QJsonValue tagged(QLatin1String tag, const QJsonValue& inner)
{
    QJsonObject o;
    o.insert(tag, inner);
    return o;
}

bool isPlainInteger(const QJsonValue& v) { return v.isDouble() && QCborValue::fromJsonValue(v).isInteger(); }

bool isHex16(QStringView s)
{
    if (s.size() != 16) return false;
    for (QChar c : s) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

}  // namespace

std::optional<QJsonValue> encodeDouble(double v)
{
    if (!std::isfinite(v)) return std::nullopt;
    return tagged(kDoubleTag, QJsonValue(v));
}

std::optional<QJsonValue> encodeDate(const QDateTime& d)
{
    if (!d.isValid()) return std::nullopt;
    const double secs = static_cast<double>(d.toMSecsSinceEpoch() - kReferenceEpochMSecs) / 1000.0;
    return tagged(kDateTag, QJsonValue(secs));
}

QJsonValue encodeInt(qint64 v) { return QJsonValue(v); }

QJsonValue encodeInlineData(const QByteArray& bytes)
{
    return tagged(kBase64Tag, QString::fromLatin1(bytes.toBase64()));
}

QJsonValue encodeDataFileRef(const QString& fileName, qint64 size)
{
    QJsonObject ref;
    ref.insert(QLatin1String("name"), fileName);
    ref.insert(QLatin1String("size"), QJsonValue(size));
    return tagged(kDataFileTag, ref);
}

QJsonValue encodeObject(const QJsonObject& o)
{
    if (o.size() == 1 && o.begin().key().startsWith(QLatin1Char('$'))) return tagged(kObjectTag, o);
    return o;
}

std::optional<bool> decodeBool(const QJsonValue& v)
{
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> decodeInt(const QJsonValue& v)
{
    if (!isPlainInteger(v)) return std::nullopt;
    return QCborValue::fromJsonValue(v).toInteger();
}

std::optional<double> decodeDouble(const QJsonValue& v)
{
    if (v.isDouble()) return v.toDouble();
    const auto tag = tagOf(v);
    if (tag && tag->first == kDoubleTag && tag->second.isDouble()) return tag->second.toDouble();
    return std::nullopt;
}

std::optional<QString> decodeString(const QJsonValue& v)
{
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> decodeInlineData(const QJsonValue& v)
{
    const auto tag = tagOf(v);
    if (!tag || tag->first != kBase64Tag || !tag->second.isString()) return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(tag->second.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

std::optional<QDateTime> decodeDate(const QJsonValue& v)
{
    const auto tag = tagOf(v);
    if (!tag || tag->first != kDateTag || !tag->second.isDouble()) return std::nullopt;
    const double secs = tag->second.toDouble();
    if (!std::isfinite(secs) || std::fabs(secs) > kMaxDateSeconds) return std::nullopt;
    const qint64 ms = std::llround(secs * 1000.0) + kReferenceEpochMSecs;
    QDateTime d = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::optional<QJsonArray> decodeArray(const QJsonValue& v)
{
    if (!v.isArray()) return std::nullopt;
    return v.toArray();
}

std::optional<QJsonObject> decodeObject(const QJsonValue& v)
{
    if (!v.isObject()) return std::nullopt;
    if (const auto tag = tagOf(v)) {
        if (tag->first == kObjectTag) {
            if (!tag->second.isObject()) return std::nullopt;
            return tag->second.toObject();
        }
        if (isTypeTag(tag->first)) return std::nullopt;
    }
    return v.toObject();
}

std::optional<DataFileRef> decodeDataFileRef(const QJsonValue& v)
{
    const auto tag = tagOf(v);
    if (!tag || tag->first != kDataFileTag || !tag->second.isObject()) return std::nullopt;
    const QJsonObject ref = tag->second.toObject();
    const QJsonValue name = ref.value(QLatin1String("name"));
    const QJsonValue size = ref.value(QLatin1String("size"));
    if (!name.isString() || !isPlainInteger(size)) return std::nullopt;
    DataFileRef out{name.toString(), QCborValue::fromJsonValue(size).toInteger()};
    if (out.size < 0) return std::nullopt;
    return out;
}

QByteArray canonical(const QJsonValue& v)
{
    if (v.isUndefined()) return {};
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
}

QString sideFileBase(const QString& key)
{
    const QByteArray utf8 = key.toUtf8();
    QString encoded;
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (plain) {
            encoded += QLatin1Char(static_cast<char>(c));
        } else {
            encoded += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    if (encoded.size() > kMaxEncodedKey) {
        // '~' never appears in an encoded key, so a cut name cannot equal a whole one.
        const QByteArray hash = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(32);
        encoded = encoded.left(80) + QLatin1Char('~') + QString::fromLatin1(hash);
    }
    return QStringLiteral("v-") + encoded;
}

QString newSideFileName(const QString& key)
{
    const quint64 r = QRandomGenerator::system()->generate64();
    return sideFileBase(key) + QLatin1Char('.') + QStringLiteral("%1").arg(r, 16, 16, QLatin1Char('0')) +
           QStringLiteral(".bin");
}

bool isSideFileNameFor(const QString& key, const QString& name)
{
    const QString base = sideFileBase(key) + QLatin1Char('.');
    if (!name.startsWith(base) || !name.endsWith(QLatin1String(".bin"))) return false;
    const QStringView middle = QStringView(name).mid(base.size(), name.size() - base.size() - 4);
    return isHex16(middle);
}

}  // namespace tc::defaults_codec
