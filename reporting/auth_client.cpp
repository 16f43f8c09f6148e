#include "reporting/auth_client.h"

#include "monitoring/notifications/keychain.h"
#include "reporting/json_post.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>

namespace tc {

AuthClient::~AuthClient() = default;

namespace {

QUrl authUrl(const QUrl& base, const QString& tail)
{
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + tail);
    return url;
}

std::optional<QJsonObject> jsonObject(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

QString httpFailure(const PostOutcome& outcome)
{
    if (outcome.transportFailed) return outcome.errorDescription;
    if (!outcome.status) return QStringLiteral("The sign-in service did not answer in HTTP");
    return QStringLiteral("The sign-in service answered HTTP %1").arg(*outcome.status);
}

bool succeeded(const PostOutcome& outcome)
{
    return !outcome.transportFailed && outcome.status && *outcome.status >= 200 && *outcome.status < 300;
}

}  // namespace

HttpAuthClient::HttpAuthClient(SupportSettings settings, Keychain* keychain, int timeoutMs, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), keychain_(keychain), timeoutMs_(timeoutMs),
      network_(makeReportingNetwork(this))
{
    if (keychain_ && settings_.isConfigured()) {
        QPointer<HttpAuthClient> self(this);
        keychain_->readKeychainString(QString::fromLatin1(refreshTokenAccount), [self](std::optional<QString> token) {
            if (self && token && !token->isEmpty() && !self->user_) self->user_ = AuthUser{QString(), *token};
        });
    }
}

HttpAuthClient::~HttpAuthClient() = default;

std::optional<AuthUser> HttpAuthClient::decodeSignIn(const QByteArray& body)
{
    const auto object = jsonObject(body);
    if (!object) return std::nullopt;
    const QJsonValue userId = object->value(QStringLiteral("userId"));
    const QJsonValue refresh = object->value(QStringLiteral("refreshToken"));
    if (!userId.isString() || !refresh.isString() || refresh.toString().isEmpty()) return std::nullopt;
    return AuthUser{userId.toString(), refresh.toString()};
}

std::optional<IdTokenResult> HttpAuthClient::decodeToken(const QByteArray& body)
{
    const auto object = jsonObject(body);
    if (!object) return std::nullopt;
    const QJsonValue token = object->value(QStringLiteral("idToken"));
    const QJsonValue expires = object->value(QStringLiteral("expiresAt"));
    if (!token.isString() || token.toString().isEmpty() || !expires.isDouble()) return std::nullopt;
    const double seconds = expires.toDouble();
    if (!(seconds >= 0 && seconds < 1e11)) return std::nullopt;
    return IdTokenResult{token.toString(), QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC)};
}

void HttpAuthClient::signInAnonymously(std::function<void(AuthResult<AuthUser>)> done)
{
    if (!settings_.isConfigured()) {
        done(AuthError{QStringLiteral("The support backend is not configured")});
        return;
    }
    QPointer<HttpAuthClient> self(this);
    postJson(*network_, authUrl(*settings_.authEndpoint, QStringLiteral("/auth/anonymous")), {},
             QByteArrayLiteral("{}"), timeoutMs_, [self, done = std::move(done)](PostOutcome outcome) {
                 if (!self) return done(AuthError{QStringLiteral("The sign-in client is gone")});
                 if (!succeeded(outcome)) return done(AuthError{httpFailure(outcome)});
                 const auto user = decodeSignIn(outcome.body);
                 if (!user) return done(AuthError{QStringLiteral("The sign-in reply could not be read")});
                 self->user_ = *user;
                 if (self->keychain_)
                     self->keychain_->saveKeychainString(user->refreshToken, QString::fromLatin1(refreshTokenAccount),
                                                         [](bool) {});
                 done(*user);
             });
}

void HttpAuthClient::idTokenResult(const AuthUser& user, bool /*forceRefresh*/,
                                   std::function<void(AuthResult<IdTokenResult>)> done)
{
    if (!settings_.isConfigured()) {
        done(AuthError{QStringLiteral("The support backend is not configured")});
        return;
    }
    QJsonObject request;
    request.insert(QStringLiteral("refreshToken"), user.refreshToken);
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    QPointer<HttpAuthClient> self(this);
    postJson(*network_, authUrl(*settings_.authEndpoint, QStringLiteral("/auth/token")), {}, body, timeoutMs_,
             [self, done = std::move(done)](PostOutcome outcome) {
                 if (!self) return done(AuthError{QStringLiteral("The sign-in client is gone")});
                 if (!succeeded(outcome)) return done(AuthError{httpFailure(outcome)});
                 const auto result = decodeToken(outcome.body);
                 if (!result) return done(AuthError{QStringLiteral("The token reply could not be read")});
                 done(*result);
             });
}

}  // namespace tc
