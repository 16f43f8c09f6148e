#pragma once

// The sign-in service as the backend sign-in sees it: a current user, an anonymous sign-in, a user's ID token
// with its expiry, and whether a backend is configured at all. HttpAuthClient speaks a small protocol of our own:
//   POST <auth>/auth/anonymous           -> {"userId", "refreshToken"}
//   POST <auth>/auth/token {"refreshToken"} -> {"idToken", "expiresAt" (Unix seconds)}
// A 4xx or 5xx reply, a transport failure or a body that does not decode is an error. The refresh credential is
// kept in the keychain (account "support-refresh-token"); without a keychain it lives in memory for the process.
// No token or credential is ever logged or written anywhere else. Main thread.

#include "reporting/support_settings.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace tc {

class Keychain;

struct AuthUser {
    QString userId;        // empty for a user restored from the keychain
    QString refreshToken;  // never logged
};

struct IdTokenResult {
    QString token;  // never logged
    QDateTime expiration;
};

struct AuthError {
    QString description;
};

template <class T> using AuthResult = std::variant<T, AuthError>;

class AuthClient {
public:
    virtual ~AuthClient();
    virtual std::optional<AuthUser> currentUser() const = 0;
    virtual void signInAnonymously(std::function<void(AuthResult<AuthUser>)> done) = 0;
    virtual void idTokenResult(const AuthUser& user, bool forceRefresh,
                               std::function<void(AuthResult<IdTokenResult>)> done) = 0;
    virtual bool hasDefaultConfiguration() const = 0;
};

class HttpAuthClient : public QObject, public AuthClient {
    Q_OBJECT
public:
    static constexpr const char* refreshTokenAccount = "support-refresh-token";
    static constexpr int defaultTimeoutMs = 30000;

    // `keychain` may be null (the credential stays in memory); it must outlive the client. When configured, the
    // stored credential is read once at creation (asynchronously).
    HttpAuthClient(SupportSettings settings, Keychain* keychain, int timeoutMs = defaultTimeoutMs,
                   QObject* parent = nullptr);
    ~HttpAuthClient() override;

    std::optional<AuthUser> currentUser() const override { return user_; }
    void signInAnonymously(std::function<void(AuthResult<AuthUser>)> done) override;
    void idTokenResult(const AuthUser& user, bool forceRefresh,
                       std::function<void(AuthResult<IdTokenResult>)> done) override;
    bool hasDefaultConfiguration() const override { return settings_.isConfigured(); }

    // Decoders of the two replies (exposed for tests).
    static std::optional<AuthUser> decodeSignIn(const QByteArray& body);
    static std::optional<IdTokenResult> decodeToken(const QByteArray& body);

private:
    SupportSettings settings_;
    Keychain* keychain_;
    int timeoutMs_;
    QNetworkAccessManager* network_;
    std::optional<AuthUser> user_;
};

}  // namespace tc
