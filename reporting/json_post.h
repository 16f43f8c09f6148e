#pragma once

// One JSON POST over the network with the posture of every request this area makes: no proxy, redirects never
// followed, nothing cached, a transfer time-out. Main thread.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace tc {

struct PostOutcome {
    bool transportFailed = false;  // no connection, time-out, TLS failure, cancellation
    QString errorDescription;      // the transport error's description
    std::optional<int> status;     // none (without a transport failure) when the answer was not HTTP
    QByteArray body;
};

// The reply is capped at this many bytes; a longer one ends as a transport failure.
inline constexpr qint64 kMaxReplyBytes = 1024 * 1024;

// Posts `body` as "application/json" with `headers` added; `done` runs once on the main thread. `network` must
// outlive the request.
void postJson(QNetworkAccessManager& network, const QUrl& url,
              const std::vector<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& body, int timeoutMs,
              std::function<void(PostOutcome)> done);

// A network access manager with that posture, owned by `parent`.
QNetworkAccessManager* makeReportingNetwork(QObject* parent);

}  // namespace tc
