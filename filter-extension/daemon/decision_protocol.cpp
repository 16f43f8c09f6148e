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

namespace {
bool hasOp(const QByteArray& datagram, QLatin1String op)
{
    const std::optional<QJsonObject> o = objectOf(datagram);
    return o && o->value(QStringLiteral("op")).toString() == op;
}
}  // namespace

bool isRegisterMessage(const QByteArray& datagram)
{
    return hasOp(datagram, QLatin1String("registerDecisionEndpoint"));
}

QByteArray replaceRulesMessage() { return QByteArrayLiteral("{\"op\":\"replaceRules\"}"); }

bool isReplaceRulesMessage(const QByteArray& datagram) { return hasOp(datagram, QLatin1String("replaceRules")); }

QByteArray encodeRulesReplaced(const RulesReplaced& answer)
{
    QJsonObject o;
    o.insert(QStringLiteral("op"), QStringLiteral("rulesReplaced"));
    o.insert(QStringLiteral("ok"), answer.ok);
    if (answer.ok)
        o.insert(QStringLiteral("rules"), double(answer.rules));
    else
        o.insert(QStringLiteral("error"), answer.error.left(500));
    if (!answer.ok && answer.notConfirmed) o.insert(QStringLiteral("confirmed"), false);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray encodeRegistrationRefused(const QString& why)
{
    QJsonObject o;
    o.insert(QStringLiteral("op"), QStringLiteral("registrationRefused"));
    o.insert(QStringLiteral("error"), why.left(500));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace tc::filter
