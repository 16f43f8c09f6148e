#pragma once

// The server's worker: the listening socket and every connection, all non-blocking, on one thread. Internal to
// the server.
//
// One epoll set holds the listener and the connections; one socket notifier on it wakes the thread. Nothing here
// waits on a client: reads, writes and accepts stop at EAGAIN and resume on the next readiness. Each connection
// has a fixed deadline per phase: its whole request head must arrive within `deadlineMs` of the accept (bytes
// that trickle in do not extend it), its answer must be taken within as long again, and once the whole answer is
// sent the client has as long again to close. The connections are kept in deadline order (those still to be
// answered, and those already answered), so one timer serves them all. At the connection cap a new connection
// closes the oldest answered one, else the oldest of the rest, instead of waiting: a client that holds a slot
// without finishing cannot keep others out. A connection of another user never counts: what waits in the listen
// queue is taken a batch at a time, the owners of the whole batch are asked of the kernel at once, the user's
// connections are served at once, and other users' ones are closed after them, a few at a time between looks at
// the listener (at most kMaxRefusals wait, holding nothing but their descriptor), so a flood of them in the queue
// ahead of the user's connection costs it little more than their accepts.
// A report file is sent from the file itself (sendfile), at most kSendPerWake bytes per connection and wake-up,
// through a send buffer of fixed size: a client that does not read costs one descriptor and that buffer.

#include "devapi/devapi_router.h"
#include "platform/loopback_listener.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace tc {

class DevAPIWorker : public QObject {
    Q_OBJECT
public:
    using ListenReport = std::function<void(bool ok, const QString& error)>;

    DevAPIWorker(const DevApiBackend& backend, DevAPIRouter::ActionHandoff handoff, int maxConnections, int deadlineMs);
    ~DevAPIWorker() override;

    // Worker thread.
    void listen(quint16 port, ListenReport report);
    // Closes the listener; open connections finish their one request.
    void close();

private:
    enum class Phase { reading, writing, draining };

    struct Connection {
        std::list<Connection>::iterator self;
        int fd = -1;
        qint64 deadline = 0;  // on the worker's clock (ms)
        Phase phase = Phase::reading;
        bool peerDone = false;  // the client has finished sending
        bool closed = false;
        quint32 events = 0;  // what the epoll set watches for (0: not in the set)
        QByteArray request;
        QByteArray head;  // the answer is sent as head then body, without joining them
        QByteArray body;
        std::shared_ptr<const HTTPFileBody> file;  // sent after head (instead of body) when set
        qint64 sent = 0;
    };
    using Connections = std::list<Connection>;

    qint64 now() const { return clock_.elapsed(); }
    void onEvents();
    // Accepts what waits in the listen queue (a few batches at most); how many were accepted.
    int acceptPending();
    void admit(int fd);
    void refuseSome(size_t count);
    void readFrom(Connection& c);
    void respond(Connection& c);
    void flush(Connection& c);
    void watch(Connection& c, quint32 events);
    void finish(Connection& c, bool reset);
    void evictOldest();
    void expire();
    void armDeadlineTimer();
    void ensureLoop();
    void pauseAccepting();
    void resumeAccepting();
    void freeFinished() { finished_.clear(); }

    const DevApiBackend& backend_;
    DevAPIRouter router_;
    const int maxConnections_;
    const int deadlineMs_;
    const uid_t ownUid_;
    LoopbackPeerOwner peers_;
    QElapsedTimer clock_;
    int epoll_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* deadlineTimer_ = nullptr;
    QTimer* acceptRetry_ = nullptr;
    int listener_ = -1;
    bool acceptPaused_ = false;
    sockaddr_storage listenAddress_{};
    quint16 port_ = 0;
    Connections active_;    // reading or writing, in deadline order
    Connections draining_;  // whole answer sent, waiting for the client to close; in deadline order
    Connections finished_;  // closed during the current batch of events, freed after it
    int openConnections_ = 0;
    std::deque<int> refusals_;       // other users' connections, accepted and still to be closed, oldest first
    QTimer* refuseLater_ = nullptr;  // closes the rest of refusals_ after the thread's other events
    quint64 refused_ = 0;            // connections of other users closed
};

}  // namespace tc
