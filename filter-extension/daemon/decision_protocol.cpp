#include "filter-extension/daemon/decision_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace tc::filter {

namespace {

// JSON numbers travel as doubles here: ids stay below 2^53.
constexpr double kMaxExactInteger = 9007199254740992.0;

std::optional<QJsonObject> objectOf(const QByteArray& datagram)
{
    if (datagram.isEmpty() || std::size_t(datagram.size()) > kMaxMessageBytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

}  // namespace

QByteArray encodeQuestion(const DecideQuestion& q)
{
    QJsonObject o;
    o.insert(QStringLiteral("op"), QStringLiteral("decide"));
    o.insert(QStringLiteral("id"), double(q.id));
    o.insert(QStringLiteral("app"), q.app ? QJsonValue(*q.app) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("host"), q.host ? QJsonValue(*q.host) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("port"), double(q.port));
    QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    if (std::size_t(bytes.size()) > kMaxMessageBytes) return {};
    return bytes;
}

std::optional<DecideReply> decodeReply(const QByteArray& datagram)
{
    const std::optional<QJsonObject> o = objectOf(datagram);
    if (!o) return std::nullopt;
    const QJsonValue id = o->value(QStringLiteral("id"));
    const QJsonValue allow = o->value(QStringLiteral("allow"));
    if (!id.isDouble() || !allow.isBool()) return std::nullopt;
    const double v = id.toDouble();
    if (!std::isfinite(v) || v < 0 || v > kMaxExactInteger || std::floor(v) != v) return std::nullopt;
    return DecideReply{quint64(v), allow.toBool()};
}

QByteArray registerMessage() { return QByteArrayLiteral("{\"op\":\"registerDecisionEndpoint\"}"); }

bool isRegisterMessage(const QByteArray& datagram)
{
    const std::optional<QJsonObject> o = objectOf(datagram);
    return o && o->value(QStringLiteral("op")).toString() == QLatin1String("registerDecisionEndpoint");
}

}  // namespace tc::filter
