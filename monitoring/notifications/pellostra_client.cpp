#include "monitoring/notifications/pellostra_client.h"

#include "core/logger.h"
#include "monitoring/notifications/keychain.h"
#include "platform/defaults.h"
#include "platform/loopback_listener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tc {

namespace {

constexpr qint64 kDiscardChunk = 16 * 1024;

QString networkErrorName(QNetworkReply::NetworkError error)
{
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return QStringLiteral("QNetworkReply::") + (key ? QString::fromLatin1(key) : QString::number(int(error)));
}

}  // namespace

PellostraNotificationClient::PellostraNotificationClient(UserDefaults& defaults, Keychain& keychain,
                                                         TesmirLogger& logger, PeerCheck peerCheck, QObject* parent)
    : QObject(parent), defaults_(defaults), keychain_(keychain), logger_(logger),
      peerCheck_(peerCheck ? std::move(peerCheck) : PeerCheck(&LoopbackListeners::isOwnListener)),
      network_(new QNetworkAccessManager(this))
{
    network_->setProxy(QNetworkProxy::NoProxy);
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_->setTransferTimeout(timeoutMs);
}

PellostraNotificationClient::~PellostraNotificationClient() = default;

PellostraNotificationClient& PellostraNotificationClient::shared()
{
    static PellostraNotificationClient* client =
        new PellostraNotificationClient(UserDefaults::standard(), Keychain::shared(), TesmirLogger::shared());
    return *client;
}

qint64 PellostraNotificationClient::effectivePort(std::optional<qint64> stored)
{
    const qint64 port = stored.value_or(0);
    return port == 0 ? defaultPort : port;
}

std::optional<QUrl> PellostraNotificationClient::endpoint(qint64 port)
{
    if (port < 1 || port > 65535) return std::nullopt;
    const QUrl url(QStringLiteral("http://127.0.0.1:") + QString::number(port) + QStringLiteral("/v1/notifications"));
    if (!url.isValid()) return std::nullopt;
    return url;
}

QByteArray PellostraNotificationClient::requestBody(const QString& title, const QString& body, const QString& level,
                                                    const std::optional<QString>& deeplink)
{
    QJsonObject object;
    object.insert(QStringLiteral("appId"), QString::fromLatin1(appId));
    object.insert(QStringLiteral("appName"), QString::fromLatin1(appName));
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("body"), body);
    object.insert(QStringLiteral("level"), level);
    if (deeplink) object.insert(QStringLiteral("deeplink"), *deeplink);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void PellostraNotificationClient::send(const QString& title, const QString& body, const QString& level,
                                       const std::optional<QString>& deeplink)
{
    const qint64 port = effectivePort(defaults_.intValue(QString::fromLatin1(portKey)));
    const QByteArray payload = requestBody(title, body, level, deeplink);
    QPointer<PellostraNotificationClient> self(this);
    keychain_.readKeychainItem(
        QString::fromLatin1(Keychain::pellostraTokenAccount), [self, port, payload](SecretRead read) {
            if (!self) return;
            const std::optional<QString>& token = read.secret;
            if (read.locked) {
                self->logger_.warning(LogCategory::app,
                                      QStringLiteral("Pellostra token unavailable: the keyring is locked"));
                return;
            }
            if (!token || token->isEmpty()) {
                self->logger_.warning(LogCategory::app, QStringLiteral("Pellostra routing is on but no token is set"));
                return;
            }
            if (Keychain::hasControlCharacter(*token)) {
                self->logger_.warning(LogCategory::app, QStringLiteral("Pellostra token rejected: invalid characters"));
                return;
            }
            const auto url = endpoint(port);
            if (!url) return;
            if (!self->peerCheck_(quint16(port))) {
                self->logger_.error(
                    LogCategory::app, QStringLiteral("Pellostra push error"),
                    ErrorInfo{QStringLiteral("PeerCheckFailed"),
                              QStringLiteral("No process of this user listens on 127.0.0.1 port %1").arg(port)});
                return;
            }
            self->post(*url, *token, payload);
        });
}

void PellostraNotificationClient::post(const QUrl& url, const QString& token, const QByteArray& body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = network_->post(request, body);
    reply->setReadBufferSize(kDiscardChunk);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        char sink[4096];
        while (reply->bytesAvailable() > 0 && reply->read(sink, sizeof sink) > 0) {}
    });
    TesmirLogger* logger = &logger_;
    connect(reply, &QNetworkReply::finished, this, [reply, logger] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            const int code = status.toInt();
            if (code != 200)
                logger->error(LogCategory::app, QStringLiteral("Pellostra push failed (HTTP %1)").arg(code),
                              std::nullopt, LogMetadata{});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            logger->error(LogCategory::app, QStringLiteral("Pellostra push error"),
                          ErrorInfo{networkErrorName(reply->error()), reply->errorString()});
            return;
        }
        logger->error(LogCategory::app, QStringLiteral("Pellostra push failed (HTTP -1)"), std::nullopt, LogMetadata{});
    });
}

}  // namespace tc
