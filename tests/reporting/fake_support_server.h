#pragma once

// A scripted HTTP server on 127.0.0.1 (ephemeral port) standing in for the support function and the sign-in
// service. It records each request's method, path, headers and body and answers with the next scripted reply
// for that path (the last one repeats). A reply can also be "never answer" or raw bytes that are not HTTP.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <map>
#include <vector>

namespace tc::test {

class FakeSupportServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers;  // names lower-cased
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        bool neverAnswer = false;
        QByteArray raw = {};  // when set, written as it stands instead of an HTTP answer
    };

    FakeSupportServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] { onData(s, *buffer); });
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)); }
    void script(const QByteArray& path, std::vector<Reply> replies) { scripts_[path] = std::move(replies); }
    std::vector<Request> requests;

    std::size_t count(const QByteArray& path) const
    {
        std::size_t n = 0;
        for (const Request& r : requests) n += r.path == path ? 1 : 0;
        return n;
    }

private:
    void onData(QTcpSocket* s, QByteArray& buffer)
    {
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        Request r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0) r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qint64 length = r.headers[QByteArrayLiteral("content-length")].toLongLong();
        if (buffer.size() - end - 4 < length) return;
        r.body = buffer.mid(end + 4, int(length));
        buffer.clear();
        requests.push_back(r);
        Reply reply;
        auto it = scripts_.find(r.path);
        if (it != scripts_.end() && !it->second.empty()) {
            reply = it->second.front();
            if (it->second.size() > 1) it->second.erase(it->second.begin());
        } else {
            reply.status = 404;
        }
        if (reply.neverAnswer) return;
        if (!reply.raw.isEmpty()) {
            s->write(reply.raw);
            s->disconnectFromHost();
            return;
        }
        s->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                 " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                 "\r\nConnection: close\r\n\r\n" + reply.body);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QByteArray, std::vector<Reply>> scripts_;
};

}  // namespace tc::test
