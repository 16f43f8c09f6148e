#pragma once

// One answer of the developer API and its exact wire form.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace tc {

struct HTTPResponse {
    int status = 200;
    QString statusText = QStringLiteral("OK");
    QString contentType = QStringLiteral("application/json; charset=utf-8");
    QByteArray body;

    // "HTTP/1.1 <status> <text>", Content-Type, Content-Length (bytes), "Access-Control-Allow-Origin: *",
    // "Connection: close", a blank line, then the body unchanged. No other header, always in this order.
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
