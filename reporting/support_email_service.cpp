#include "reporting/support_email_service.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "reporting/backend_auth_manager.h"
#include "reporting/json_post.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <cmath>

namespace tc {

namespace {

std::optional<QString> optionalString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

}  // namespace

std::optional<SendEmailResponse> SendEmailResponse::decode(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue success = object.value(QStringLiteral("success"));
    if (!success.isBool()) return std::nullopt;
    SendEmailResponse response;
    response.success = success.toBool();
    response.message = optionalString(object, "message");
    response.emailId = optionalString(object, "emailId");
    response.error = optionalString(object, "error");
    const QJsonValue retry = object.value(QStringLiteral("retryAfter"));
    if (retry.isDouble() && std::isfinite(retry.toDouble()) && retry.toDouble() == std::floor(retry.toDouble()) &&
        std::fabs(retry.toDouble()) < 1e15)
        response.retryAfter = qint64(retry.toDouble());
    return response;
}

QString SendEmailError::description() const
{
    switch (kind) {
    case Kind::networkError: return QStringLiteral("Network error: ") + text;
    case Kind::serverError: return QStringLiteral("Server error: ") + text;
    case Kind::rateLimited:
        return QStringLiteral("Too many requests. Please wait ") + QString::number(seconds) +
               QStringLiteral(" seconds.");
    case Kind::notAuthenticated: return QStringLiteral("Not authenticated. Please try again.");
    case Kind::invalidResponse: return QStringLiteral("Invalid response from server.");
    case Kind::encodingError: return QStringLiteral("Failed to encode request data.");
    }
    return {};
}

SupportEmailService::SupportEmailService(std::optional<QUrl> endpoint, IdTokenSource& auth, const Clock& clock,
                                         TesmirLogger& logger, int timeoutMs, QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), auth_(auth), clock_(clock), logger_(logger),
      timeoutMs_(timeoutMs), network_(makeReportingNetwork(this))
{}

SupportEmailService::~SupportEmailService() = default;

std::optional<double> SupportEmailService::elapsedSinceLastSend() const
{
    if (!lastSent_) return std::nullopt;
    return std::chrono::duration<double>(clock_.monotonic() - *lastSent_).count();
}

qint64 SupportEmailService::remainingCooldownSeconds() const
{
    const std::optional<double> elapsed = elapsedSinceLastSend();
    if (!elapsed) return 0;
    const double remaining = std::trunc(cooldownInterval - *elapsed);
    return remaining < 1 ? 0 : qint64(remaining);
}

QByteArray SupportEmailService::requestBody(const QString& name, const QString& email, const QString& reason,
                                            const QString& message, const std::optional<QString>& diagnosticInfo)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("email"), email);
    object.insert(QStringLiteral("reason"), reason);
    object.insert(QStringLiteral("message"), message);
    object.insert(QStringLiteral("platform"), QString::fromLatin1(platform));
    object.insert(QStringLiteral("appIdentifier"), QString::fromLatin1(appIdentifier));
    if (diagnosticInfo) object.insert(QStringLiteral("diagnosticInfo"), *diagnosticInfo);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void SupportEmailService::send(const QString& name, const QString& email, const QString& reason, const QString& message,
                               const std::optional<QString>& diagnosticInfo, std::function<void(SendEmailResult)> done)
{
    if (const auto elapsed = elapsedSinceLastSend(); elapsed && *elapsed < cooldownInterval) {
        const qint64 remaining = remainingCooldownSeconds();
        logger_.warning(LogCategory::app, QStringLiteral("Support email rate limited by client cooldown"),
                        LogMetadata{{QStringLiteral("remainingSeconds"), QString::number(remaining)}});
        done(SendEmailError{SendEmailError::Kind::rateLimited, {}, remaining});
        return;
    }
    logger_.info(LogCategory::app, QStringLiteral("Sending support email via web service"),
                 LogMetadata{{QStringLiteral("endpoint"), endpoint_ ? endpoint_->toString() : QString()},
                             {QStringLiteral("reason"), reason},
                             {QStringLiteral("hasDiagnostics"),
                              diagnosticInfo ? QStringLiteral("true") : QStringLiteral("false")}});
    logger_.debug(LogCategory::app, QStringLiteral("Fetching auth token for support email"));
    if (!endpoint_) {
        logger_.error(LogCategory::app, QStringLiteral("Failed to get auth token for support email"));
        done(SendEmailError{SendEmailError::Kind::notAuthenticated, {}, 0});
        return;
    }
    QPointer<SupportEmailService> self(this);
    const QByteArray body = requestBody(name, email, reason, message, diagnosticInfo);
    auth_.idToken([self, body, done = std::move(done)](std::optional<QString> token) mutable {
        if (!self) return done(SendEmailError{SendEmailError::Kind::notAuthenticated, {}, 0});
        if (!token || token->isEmpty()) {
            self->logger_.error(LogCategory::app, QStringLiteral("Failed to get auth token for support email"));
            return done(SendEmailError{SendEmailError::Kind::notAuthenticated, {}, 0});
        }
        self->logger_.debug(LogCategory::app, QStringLiteral("Got auth token"),
                            LogMetadata{{QStringLiteral("length"), QString::number(token->size())}});
        // A token with a control character could split the header: treat it as no token.
        for (const QChar c : *token) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() > 0x7E) {
                self->logger_.error(LogCategory::app, QStringLiteral("Failed to get auth token for support email"));
                return done(SendEmailError{SendEmailError::Kind::notAuthenticated, {}, 0});
            }
        }
        self->logger_.debug(
            LogCategory::app, QStringLiteral("Request body encoded"),
            LogMetadata{{QStringLiteral("size"), QString::number(body.size()) + QStringLiteral(" bytes")}});
        self->logger_.debug(LogCategory::app, QStringLiteral("Sending HTTP POST request"));
        postJson(*self->network_, *self->endpoint_,
                 {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token->toLatin1()}}, body,
                 self->timeoutMs_, [self, done = std::move(done)](PostOutcome outcome) mutable {
                     if (!self)
                         return done(SendEmailError{SendEmailError::Kind::networkError,
                                                    QStringLiteral("The support service is gone"), 0});
                     if (outcome.transportFailed) {
                         self->logger_.error(LogCategory::app, QStringLiteral("Support email network error"),
                                             std::nullopt,
                                             LogMetadata{{QStringLiteral("error"), outcome.errorDescription}});
                         return done(SendEmailError{SendEmailError::Kind::networkError, outcome.errorDescription, 0});
                     }
                     if (!outcome.status) {
                         self->logger_.error(LogCategory::app, QStringLiteral("Response is not HTTPURLResponse"));
                         return done(SendEmailError{SendEmailError::Kind::invalidResponse, {}, 0});
                     }
                     self->handleReply(*outcome.status, outcome.body, done);
                 });
    });
}

void SupportEmailService::handleReply(int status, const QByteArray& body, std::function<void(SendEmailResult)>& done)
{
    logger_.debug(LogCategory::app, QStringLiteral("Response received"),
                  LogMetadata{{QStringLiteral("statusCode"), QString::number(status)}});
    logger_.debug(LogCategory::app, QStringLiteral("Response body"),
                  LogMetadata{{QStringLiteral("length"), QString::number(body.size())}});
    const std::optional<SendEmailResponse> reply = SendEmailResponse::decode(body);
    const auto serverError = [&](const SendEmailResponse& decoded) {
        const QString text = decoded.message ? *decoded.message
                             : decoded.error ? *decoded.error
                                             : QStringLiteral("Unknown error");
        logger_.error(
            LogCategory::app, QStringLiteral("Support email server error"), std::nullopt,
            LogMetadata{{QStringLiteral("statusCode"), QString::number(status)}, {QStringLiteral("error"), text}});
        done(SendEmailError{SendEmailError::Kind::serverError, text, 0});
    };
    if (status == 429) {
        if (!reply) return done(SendEmailError{SendEmailError::Kind::rateLimited, {}, 60});
        const qint64 retry = reply->retryAfter.value_or(60);
        logger_.warning(LogCategory::app, QStringLiteral("Support email rate limited"),
                        LogMetadata{{QStringLiteral("retryAfter"), QString::number(retry)}});
        return done(SendEmailError{SendEmailError::Kind::rateLimited, {}, retry});
    }
    if (status == 401) {
        logger_.warning(LogCategory::app, QStringLiteral("Support email auth failed - token invalid"));
        return done(SendEmailError{SendEmailError::Kind::notAuthenticated, {}, 0});
    }
    if (status == 200) {
        if (!reply) {
            logger_.error(LogCategory::app, QStringLiteral("Could not decode success response"));
            return done(SendEmailError{SendEmailError::Kind::invalidResponse, {}, 0});
        }
        if (!reply->success) return serverError(*reply);
        lastSent_ = clock_.monotonic();
        logger_.info(LogCategory::app, QStringLiteral("Support email sent successfully"),
                     LogMetadata{{QStringLiteral("emailId"), reply->emailId.value_or(QStringLiteral("unknown"))}});
        return done(*reply);
    }
    if (!reply) {
        logger_.error(LogCategory::app, QStringLiteral("Could not decode error response"), std::nullopt,
                      LogMetadata{{QStringLiteral("statusCode"), QString::number(status)}});
        return done(
            SendEmailError{SendEmailError::Kind::serverError, QStringLiteral("HTTP ") + QString::number(status), 0});
    }
    serverError(*reply);
}

}  // namespace tc
