#pragma once

// A model hub on 127.0.0.1 that answers every request with the configured status and body, or never answers.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <vector>

namespace tc::test {

class FakeHub : public QObject {
public:
    int status = 200;
    QByteArray body = "[]";
    bool hang = false;                 // read the request, never answer
    std::vector<QByteArray> requests;  // the request heads

    FakeHub()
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

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

    // The value of a header of request i (names compared without regard to case).
    QByteArray header(size_t i, const QByteArray& name) const
    {
        for (const QByteArray& line : requests.at(i).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // The request target of request i ("/api/models?...").
    QByteArray target(size_t i) const { return requests.at(i).split(' ').value(1); }

private:
    void onData(QTcpSocket* s, QByteArray& buffer)
    {
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        requests.push_back(buffer.left(end));
        buffer.clear();
        if (hang) return;
        const QByteArray answer =
            "HTTP/1.1 " + QByteArray::number(status) +
            " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        s->write(answer);
        s->disconnectFromHost();
    }

    QTcpServer server_;
};

}  // namespace tc::test
