#include "reporting/json_post.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace tc {

QNetworkAccessManager* makeReportingNetwork(QObject* parent)
{
    auto* network = new QNetworkAccessManager(parent);
    network->setProxy(QNetworkProxy::NoProxy);
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network->setCache(nullptr);
    return network;
}

void postJson(QNetworkAccessManager& network, const QUrl& url,
              const std::vector<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& body, int timeoutMs,
              std::function<void(PostOutcome)> done)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = network.post(request, body);
    auto received = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, received, tooLarge] {
        *received += reply->readAll();
        if (received->size() > kMaxReplyBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, received, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        if (!*tooLarge && reply->isOpen()) *received += reply->readAll();
        PostOutcome outcome;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*tooLarge) {
            outcome.transportFailed = true;
            outcome.errorDescription = QStringLiteral("The reply is too large");
        } else if (status.isValid()) {
            outcome.status = status.toInt();
            outcome.body = *received;
        } else if (reply->error() == QNetworkReply::ProtocolFailure ||
                   reply->error() == QNetworkReply::RemoteHostClosedError) {
            // The connection was accepted but no HTTP status line came back: an answer that is not HTTP.
        } else if (reply->error() != QNetworkReply::NoError) {
            outcome.transportFailed = true;
            outcome.errorDescription = reply->errorString();
        }
        done(std::move(outcome));
    });
}

}  // namespace tc
