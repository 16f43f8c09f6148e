#pragma once

// The server's worker: listener and connections, all on one thread. Internal to the server.

#include "devapi/devapi_router.h"

#include <QObject>
#include <QTcpServer>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace tc {

class DevAPIConnection;

// A listener that hands out raw descriptors: a QTcpSocket would close on the client's half-close, before the
// answer is written.
class DescriptorListener : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> onConnection;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (onConnection) onConnection(descriptor);
    }
};

class DevAPIWorker : public QObject {
    Q_OBJECT
public:
    using ListenReport = std::function<void(bool ok, const QString& error)>;

    DevAPIWorker(const DevApiBackend& backend, DevAPIRouter::ActionHandoff handoff, int maxConnections,
                 int idleTimeoutMs);
    ~DevAPIWorker() override;

    // Worker thread.
    void listen(quint16 port, ListenReport report);
    void close();
    int openConnections() const { return openConnections_; }

private:
    friend class DevAPIConnection;
    void accept(qintptr descriptor);
    void connectionClosed();

    const DevApiBackend& backend_;
    DevAPIRouter router_;
    int maxConnections_;
    int idleTimeoutMs_;
    DescriptorListener* listener_ = nullptr;
    quint16 port_ = 0;
    int openConnections_ = 0;
};

// One request: gather up to the blank line (or the client's half-close), answer, close.
class DevAPIConnection : public QObject {
    Q_OBJECT
public:
    DevAPIConnection(int fd, DevAPIWorker* worker);
    ~DevAPIConnection() override;

private:
    void onReadable();
    void onWritable();
    void respond();
    void flush();
    void finish();

    int fd_;
    DevAPIWorker* worker_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QTimer* idle_ = nullptr;
    QByteArray buffer_;
    QByteArray head_;  // the answer is sent as head_ then body_, without joining them
    QByteArray body_;
    qsizetype sent_ = 0;
    bool answered_ = false;
    bool closed_ = false;
};

}  // namespace tc
