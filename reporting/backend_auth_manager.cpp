#include "reporting/backend_auth_manager.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "platform/main_executor.h"

namespace tc {

IdTokenSource::~IdTokenSource() = default;

BackendAuthManager::BackendAuthManager(AuthClient& client, const Clock& clock, TesmirLogger& logger)
    : client_(client), clock_(clock), logger_(logger)
{}

QString BackendAuthManager::expiresInText(const QDateTime& now, const QDateTime& expiration)
{
    const qint64 ms = now.msecsTo(expiration);
    return QString::number(ms / 1000) + QLatin1Char('s');
}

void BackendAuthManager::idToken(std::function<void(std::optional<QString>)> done)
{
    logger_.debug(LogCategory::app, QStringLiteral("getIdToken called"));
    const QDateTime now = clock_.now();
    if (cachedToken_ && tokenExpiration_ && *tokenExpiration_ > now.addSecs(reuseMarginSeconds)) {
        logger_.debug(LogCategory::app, QStringLiteral("Using cached token"),
                      LogMetadata{{QStringLiteral("expiresIn"), expiresInText(now, *tokenExpiration_)}});
        MainExecutor::post([token = *cachedToken_, done = std::move(done)] { done(token); });
        return;
    }
    logger_.debug(LogCategory::app, QStringLiteral("Need fresh token"));
    if (const std::optional<AuthUser> user = client_.currentUser()) {
        logger_.debug(LogCategory::app, QStringLiteral("Using existing user"));
        fetchToken(*user, std::move(done));
        return;
    }
    logger_.info(LogCategory::app, QStringLiteral("No current user, signing in anonymously..."));
    std::weak_ptr<bool> alive = alive_;
    client_.signInAnonymously([this, alive, done = std::move(done)](AuthResult<AuthUser> result) mutable {
        if (alive.expired()) return done(std::nullopt);
        if (const auto* error = std::get_if<AuthError>(&result)) {
            logger_.error(LogCategory::app, QStringLiteral("Anonymous sign in failed"), std::nullopt,
                          LogMetadata{{QStringLiteral("error"), error->description}});
            return done(std::nullopt);
        }
        logger_.info(LogCategory::app, QStringLiteral("Signed in anonymously"));
        fetchToken(std::get<AuthUser>(result), std::move(done));
    });
}

void BackendAuthManager::fetchToken(AuthUser user, std::function<void(std::optional<QString>)> done)
{
    logger_.debug(LogCategory::app, QStringLiteral("Getting ID token..."));
    std::weak_ptr<bool> alive = alive_;
    client_.idTokenResult(user, false, [this, alive, done = std::move(done)](AuthResult<IdTokenResult> result) {
        if (alive.expired()) return done(std::nullopt);
        if (const auto* error = std::get_if<AuthError>(&result)) {
            logger_.error(LogCategory::app, QStringLiteral("Failed to get ID token"), std::nullopt,
                          LogMetadata{{QStringLiteral("error"), error->description}});
            return done(std::nullopt);
        }
        const IdTokenResult& token = std::get<IdTokenResult>(result);
        cachedToken_ = token.token;
        tokenExpiration_ = token.expiration;
        logger_.info(LogCategory::app, QStringLiteral("Got ID token"),
                     LogMetadata{{QStringLiteral("expiresIn"), expiresInText(clock_.now(), token.expiration)},
                                 {QStringLiteral("length"), QString::number(token.token.size())}});
        done(token.token);
    });
}

}  // namespace tc
