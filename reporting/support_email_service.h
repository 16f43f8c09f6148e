#pragma once

// Delivers one problem report to the support function: a POST of compact JSON to "<endpoint>" (path
// "/sendSupportEmail") with "Authorization: Bearer <ID token>", a 30 s time-out, no redirects, no proxy, no
// cache. Every reply or failure maps to success or one of six errors. After a delivered report the next one is
// refused for 300 s, measured on the monotonic clock. Only a 200 reply whose "success" is true is a delivery.
// The reply body, the token and any credential never reach the log (lengths only). Main thread.

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace tc {

class Clock;
class IdTokenSource;
class TesmirLogger;

struct SendEmailResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<QString> emailId;
    std::optional<QString> error;
    std::optional<qint64> retryAfter;

    // None when the body is not a JSON object with a boolean "success" (other members of the wrong type are
    // read as absent).
    static std::optional<SendEmailResponse> decode(const QByteArray& body);
};

struct SendEmailError {
    enum class Kind { networkError, serverError, rateLimited, notAuthenticated, invalidResponse, encodingError };
    Kind kind = Kind::invalidResponse;
    QString text;        // networkError: the transport error's description; serverError: the server's text
    qint64 seconds = 0;  // rateLimited

    QString description() const;
    bool operator==(const SendEmailError&) const = default;
};

using SendEmailResult = std::variant<SendEmailResponse, SendEmailError>;

class SupportEmailService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* appIdentifier = "com.morvavandel.TesmirControl";
    static constexpr const char* platform = "linux";  // the system the report comes from
    static constexpr double cooldownInterval = 300;
    static constexpr int defaultTimeoutMs = 30000;

    // `endpoint` none: unconfigured (the token source then has no token either). Every reference must outlive the
    // service.
    SupportEmailService(std::optional<QUrl> endpoint, IdTokenSource& auth, const Clock& clock, TesmirLogger& logger,
                        int timeoutMs = defaultTimeoutMs, QObject* parent = nullptr);
    ~SupportEmailService() override;

    // `done` runs once on the main thread with the outcome.
    void send(const QString& name, const QString& email, const QString& reason, const QString& message,
              const std::optional<QString>& diagnosticInfo, std::function<void(SendEmailResult)> done);

    // Whole seconds still to wait (truncated toward zero); 0 before the first delivery or once it is over.
    qint64 remainingCooldownSeconds() const;

    // The compact JSON body (exposed for tests).
    static QByteArray requestBody(const QString& name, const QString& email, const QString& reason,
                                  const QString& message, const std::optional<QString>& diagnosticInfo);

private:
    void handleReply(int status, const QByteArray& body, std::function<void(SendEmailResult)>& done);
    std::optional<double> elapsedSinceLastSend() const;

    std::optional<QUrl> endpoint_;
    IdTokenSource& auth_;
    const Clock& clock_;
    TesmirLogger& logger_;
    int timeoutMs_;
    QNetworkAccessManager* network_;
    std::optional<std::chrono::nanoseconds> lastSent_;  // monotonic
};

}  // namespace tc
