#pragma once

// The developer API's loopback HTTP server. The object lives on the main thread and holds the settings and
// the published state; a worker thread ("com.tesmircontrol.devapi") owns the listener, every connection and
// the router, and handles one request at a time: read up to the end of the header, answer, close. Sockets are
// non-blocking, so a client that stalls costs its own connection and nothing else (see devapi_worker.h). Only
// programs of the user who runs the application are served: any other user's connection is reset (closed at once
// with a TCP reset, nothing sent) as soon as it is accepted, on a thread that does nothing but accept, and web
// pages of any origin but the server's own are refused.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace tc {

class DevApiBackend;
class DevAPIActions;
class DevAPIWorker;

// Connection limits of the server.
struct DevAPIServerLimits {
    // Open connections at most, all of them the user's own (no other user's connection holds a slot); at
    // the cap a new connection closes the oldest one, answered ones first (accepting never pauses).
    int maxConnections = 128;
    // A fixed time per phase of a connection, never renewed by the bytes that arrive: the whole request head must
    // arrive within it of the accept, else the connection is reset without an answer; the answer then gets as long
    // again to be taken, and the client as long again to close.
    int deadlineMs = 10'000;
};

class DevAPIServer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxRequestBytes = 1'048'576;
    static constexpr int kReceiveChunk = 65'536;
    // The listen queue: the system's maximum (net.core.somaxconn), read once.
    static int listenBacklog();

    using Limits = DevAPIServerLimits;

    // Reads the port and enabled settings from the backend's defaults; does not listen. Main thread.
    explicit DevAPIServer(DevApiBackend& backend, Limits limits = {}, QObject* parent = nullptr);
    ~DevAPIServer() override;

    // (Re)starts listening on 127.0.0.1:port(). The outcome arrives later through isRunning()/lastError().
    void start();
    // Closes the listener; isRunning() becomes false at once. lastError() is kept.
    void stop();
    // Stores the port; does not restart.
    void setPort(qint64 port);
    void setEnabled(bool enabled);

    bool isRunning() const { return running_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    qint64 port() const { return port_; }
    bool enabled() const { return enabled_; }
    QString baseURLString() const;

    DevAPIActions& actions() { return *actions_; }

    // The application's one server, made by the maker the application installed (on first use, main
    // thread); null when none is installed (tests, tools).
    static DevAPIServer* shared();
    static void setSharedMaker(std::function<DevAPIServer&()> maker);

signals:
    // After any change of isRunning, lastError, port or enabled.
    void stateChanged();

private:
    void onListenResult(quint64 generation, bool ok, const QString& error);

    DevApiBackend& backend_;
    Limits limits_;
    std::unique_ptr<DevAPIActions> actions_;
    QThread* thread_ = nullptr;
    DevAPIWorker* worker_ = nullptr;  // lives on thread_
    quint64 generation_ = 0;          // tells an outdated listen result from the current one
    bool listening_ = false;          // a listener was asked for and not stopped or failed
    bool running_ = false;
    std::optional<QString> lastError_;
    qint64 port_ = 0;
    bool enabled_ = false;
};

}  // namespace tc
