#pragma once

// Client of the companion notifier, a separate application on this machine that takes notifications as
// an HTTP POST of JSON to http://127.0.0.1:<port>/v1/notifications, authenticated by a bearer token kept
// in the keychain. One instance for the run; main thread.
//
// send() returns at once. Then, in order: the token is read (none or empty: WARNING "Pellostra routing is
// on but no token is set"; a control character: WARNING "Pellostra token rejected: invalid characters");
// a port outside 1-65535 ends the attempt silently; the listener of the port must belong to this user
// (else ERROR "Pellostra push error", error_type "PeerCheckFailed"); then the request is sent. Any status
// but 200 logs ERROR "Pellostra push failed (HTTP <code>)"; a transport failure (nothing listening, the 4 s
// time-out) logs ERROR "Pellostra push error" with the error's type and description. Redirects are never
// followed, no proxy is ever used, and the answer's body is discarded as it arrives. No log line ever
// holds the token.

#include "monitoring/notifications/notification_senders.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tc {

class Keychain;
class TesmirLogger;
class UserDefaults;

class PellostraNotificationClient : public QObject, public CompanionNotifying {
    Q_OBJECT
public:
    static constexpr const char* appId = "tesmir-control";
    static constexpr const char* appName = "Tesmir Control";
    static constexpr int defaultPort = 19878;
    static constexpr const char* portKey = "notifications.pellostraPort";
    static constexpr int timeoutMs = 4000;

    // Decides whether the process listening on a loopback port may receive the token.
    using PeerCheck = std::function<bool(quint16 port)>;

    // Every reference must outlive the client. `peerCheck` defaults to LoopbackListeners::isOwnListener.
    PellostraNotificationClient(UserDefaults& defaults, Keychain& keychain, TesmirLogger& logger,
                                PeerCheck peerCheck = {}, QObject* parent = nullptr);
    ~PellostraNotificationClient() override;

    // The client of the run (standard defaults, shared keychain and logger); main thread.
    static PellostraNotificationClient& shared();

    void send(const QString& title, const QString& body, const QString& level,
              const std::optional<QString>& deeplink) override;

    // The port to use for a stored setting: none or 0 gives 19878.
    static qint64 effectivePort(std::optional<qint64> stored);
    // "http://127.0.0.1:<port>/v1/notifications"; none for a port outside 1-65535.
    static std::optional<QUrl> endpoint(qint64 port);
    // The compact JSON body: appId, appName, title, body, level, and deeplink only when given.
    static QByteArray requestBody(const QString& title, const QString& body, const QString& level,
                                  const std::optional<QString>& deeplink);

private:
    void post(const QUrl& url, const QString& token, const QByteArray& body);

    UserDefaults& defaults_;
    Keychain& keychain_;
    TesmirLogger& logger_;
    PeerCheck peerCheck_;
    QNetworkAccessManager* network_;
};

}  // namespace tc
