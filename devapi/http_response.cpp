#include "devapi/http_response.h"

#include "core/json_coding.h"

#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tc {

HTTPFileBody::~HTTPFileBody() { ::close(fd); }

QByteArray HTTPResponse::head() const
{
    QByteArray out = QStringLiteral("HTTP/1.1 %1 %2\r\n").arg(status).arg(statusText).toUtf8();
    out += "Content-Type: " + contentType.toUtf8() + "\r\n";
    out += "Content-Length: " + QByteArray::number(bodySize()) + "\r\n";
    if (!allowOrigin.isEmpty()) {
        out += "Access-Control-Allow-Origin: " + allowOrigin.toUtf8() + "\r\n";
        out += "Vary: Origin\r\n";
    }
    out += "Connection: close\r\n";
    out += "\r\n";
    return out;
}

QByteArray HTTPResponse::serialize() const
{
    const QByteArray header = head();
    QByteArray out;
    out.reserve(header.size() + bodySize());
    out.append(header);
    if (!file) return out.append(body);
    char buffer[65536];
    for (qint64 offset = 0; offset < file->size;) {
        const ssize_t n = ::pread(file->fd, buffer,
                                  static_cast<size_t>(std::min<qint64>(sizeof buffer, file->size - offset)), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank: the body is short, as it would be on the wire
        out.append(buffer, n);
        offset += n;
    }
    return out;
}

QString HTTPResponse::reasonPhrase(int status)
{
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 202: return QStringLiteral("Accepted");
    case 400: return QStringLiteral("Bad Request");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 500: return QStringLiteral("Internal Server Error");
    default: return QStringLiteral("Unknown");
    }
}

HTTPResponse HTTPResponse::built(int status, const QJsonValue& root)
{
    const auto bytes = json::encode(root, json::Layout::pretty);
    if (!bytes) return error(500, QStringLiteral("Encoding failed"));
    return HTTPResponse{status, reasonPhrase(status), QStringLiteral("application/json; charset=utf-8"), *bytes, {},
                        {}};
}

HTTPResponse HTTPResponse::error(int status, const QString& message)
{
    QJsonObject body{{QStringLiteral("error"), message}, {QStringLiteral("status"), status}};
    // An error object of a text and an integer always encodes.
    return HTTPResponse{status,
                        reasonPhrase(status),
                        QStringLiteral("application/json; charset=utf-8"),
                        json::encode(body, json::Layout::pretty).value_or(QByteArray()),
                        {},
                        {}};
}

HTTPResponse HTTPResponse::raw(QByteArray bytes)
{
    return HTTPResponse{
        200, QStringLiteral("OK"), QStringLiteral("application/json; charset=utf-8"), std::move(bytes), {}, {}};
}

}  // namespace tc
