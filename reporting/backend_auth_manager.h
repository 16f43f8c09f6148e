#pragma once

// The ID token behind every support request. The user never signs in: the manager reuses the sign-in client's
// current user, signs in anonymously when there is none, and caches the last token with its expiry, reusing it
// while the expiry is strictly later than now + 300 s. Failures are logged and answered as "no token". Neither the
// token nor any credential ever appears in a log line (only their lengths). Main thread.

#include "reporting/auth_client.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tc {

class Clock;
class TesmirLogger;

// What the support service needs of the sign-in.
class IdTokenSource {
public:
    virtual ~IdTokenSource();
    // The ID token, or none; `done` runs on the main thread.
    virtual void idToken(std::function<void(std::optional<QString>)> done) = 0;
    virtual bool isConfigured() const = 0;
};

class BackendAuthManager final : public IdTokenSource {
public:
    static constexpr qint64 reuseMarginSeconds = 300;

    // Every reference must outlive the manager.
    BackendAuthManager(AuthClient& client, const Clock& clock, TesmirLogger& logger);

    void idToken(std::function<void(std::optional<QString>)> done) override;
    bool isConfigured() const override { return client_.hasDefaultConfiguration(); }

    const std::optional<QString>& cachedToken() const { return cachedToken_; }
    const std::optional<QDateTime>& tokenExpiration() const { return tokenExpiration_; }

    // "<whole seconds from now to expiry, truncated toward zero>s".
    static QString expiresInText(const QDateTime& now, const QDateTime& expiration);

private:
    void fetchToken(AuthUser user, std::function<void(std::optional<QString>)> done);

    AuthClient& client_;
    const Clock& clock_;
    TesmirLogger& logger_;
    std::optional<QString> cachedToken_;
    std::optional<QDateTime> tokenExpiration_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tc
