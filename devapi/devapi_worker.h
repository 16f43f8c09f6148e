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
// without finishing cannot keep others out. The listen queue (as long as the system allows) is drained by a thread
// that does nothing else (acceptLoop): it takes a batch at a time, asks the kernel the owners of the whole batch at
// once, resets another user's connection at once (SO_LINGER 0: nothing is sent, nothing waits) and hands the
// user's over to the worker through an eventfd. Up to four such threads (half the processors) take from the same
// queue, each woken alone (EPOLLEXCLUSIVE), so another user's flood is refused faster than one processor could. A flood of another user's connections therefore never waits for
// a request being answered, and costs the user's connection behind it little more than their accepts.
// A report file is sent from the file itself (sendfile), at most kSendPerWake bytes per connection and wake-up,
// through a send buffer of fixed size: a client that does not read costs one descriptor and that buffer.

#include "devapi/devapi_router.h"
#include "platform/loopback_listener.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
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

    // How many threads drain the listen queue: half the processors, one to four.
    static int acceptorCount();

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
    // An acceptor thread: takes what waits in the listen queue until `stop` is knocked on.
    void acceptLoop(int listener, int stop, sockaddr_storage listenAddress);
    // Acceptor thread: gives the user's accepted connections to the worker in the order they were accepted
    // (`judged` holds each accepted connection's ticket with its descriptor, or -1 where it was refused).
    void handOver(const std::vector<std::pair<uint64_t, int>>& judged);
    // Worker thread: takes them over (a bounded number per wake-up).
    void admitHandedOver();
    void admit(int fd);
    void readFrom(Connection& c);
    void respond(Connection& c);
    void flush(Connection& c);
    void watch(Connection& c, quint32 events);
    void finish(Connection& c, bool reset);
    void evictOldest();
    void expire();
    void armDeadlineTimer();
    void ensureLoop();
    void freeFinished() { finished_.clear(); }

    const DevApiBackend& backend_;
    DevAPIRouter router_;
    const int maxConnections_;
    const int deadlineMs_;
    const uid_t ownUid_;
    QElapsedTimer clock_;
    int epoll_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* deadlineTimer_ = nullptr;
    int listener_ = -1;
    int stopAcceptor_ = -1;  // an eventfd: knocked on to end the acceptors
    int wake_ = -1;          // an eventfd in the epoll set: an acceptor handed connections over
    std::vector<std::thread> acceptors_;
    std::mutex acceptMutex_;  // an accept and its ticket, together
    uint64_t nextTicket_ = 0;  // under acceptMutex_: the next accepted connection's place in the order of arrival
    std::mutex handedOverMutex_;
    std::deque<int> handedOver_;  // the user's connections accepted and not yet taken over, oldest first
    std::map<uint64_t, int> arrived_;  // judged out of order, by ticket: waiting for the ones before (-1: refused)
    uint64_t nextHandedTicket_ = 0;    // under handedOverMutex_: the ticket the next hand-over must have
    QTimer* admitLater_ = nullptr;
    quint16 port_ = 0;
    Connections active_;    // reading or writing, in deadline order
    Connections draining_;  // whole answer sent, waiting for the client to close; in deadline order
    Connections finished_;  // closed during the current batch of events, freed after it
    int openConnections_ = 0;
    std::atomic<quint64> refused_{0};  // connections of other users reset
};

}  // namespace tc
