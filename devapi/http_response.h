#pragma once

// One answer of the developer API and its exact wire form.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <memory>

namespace tc {

// A body served straight from an open file: `size` bytes from offset 0 of `fd`, which the body owns. Shared by
// every connection that sends it (each keeps its own offset), so a file is never copied into memory to be sent.
struct HTTPFileBody {
    HTTPFileBody(int fd, qint64 size) : fd(fd), size(size) {}
    ~HTTPFileBody();
    HTTPFileBody(const HTTPFileBody&) = delete;
    HTTPFileBody& operator=(const HTTPFileBody&) = delete;

    const int fd;
    const qint64 size;
};

struct HTTPResponse {
    int status = 200;
    QString statusText = QStringLiteral("OK");
    QString contentType = QStringLiteral("application/json; charset=utf-8");
    QByteArray body;
    // When set, the body is this file's content instead of `body`.
    std::shared_ptr<const HTTPFileBody> file;
    // The request's own Origin, echoed in "Access-Control-Allow-Origin" (with "Vary: Origin"); empty: neither
    // header is sent. There is never a wildcard: only the server's own origin may read an answer.
    QString allowOrigin;

    // The length of the body in bytes (of the file when there is one).
    qint64 bodySize() const { return file ? file->size : body.size(); }

    // "HTTP/1.1 <status> <text>", Content-Type, Content-Length (bytes), the two origin headers when
    // `allowOrigin` is set, "Connection: close", a blank line, then the body unchanged (read from the file when
    // there is one). No other header, always in this order.
    QByteArray serialize() const;
    // The header part of serialize(), up to and including the blank line.
    QByteArray head() const;

    // The reason phrase the API uses for `status` ("OK", "Accepted", "Bad Request", ...).
    static QString reasonPhrase(int status);

    // `status` with a body built from `root` (pretty-printed, keys sorted at every level). When the body
    // cannot be written (a non-finite number) the answer is 500 "Encoding failed" instead: an empty 200 would
    // read as success.
    static HTTPResponse built(int status, const QJsonValue& root);
    // The error object {"error": message, "status": status}.
    static HTTPResponse error(int status, const QString& message);
    // 200 with bytes served as stored.
    static HTTPResponse raw(QByteArray bytes);
};

}  // namespace tc
