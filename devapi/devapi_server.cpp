#include "devapi/devapi_server.h"

#include "devapi/devapi_actions.h"
#include "devapi/devapi_backend.h"
#include "devapi/devapi_request.h"
#include "devapi/devapi_settings.h"
#include "devapi/devapi_worker.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"
#include "platform/sock_diag.h"
#include "platform/unique_fd.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <optional>
#include <netinet/in.h>
#include <poll.h>
#include <cstdio>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tc {

namespace {

// Work done for one connection per wake-up, so that one fast sender cannot starve the others.
constexpr int kReceivesPerWake = 16;
// Connections taken from the listen queue together (their owners are asked of the kernel in one exchange).
constexpr int kAcceptBatch = SockDiag::kMaxLookups;
// The user's accepted connections waiting for the worker, at most; beyond that the oldest is reset.
constexpr size_t kMaxHandedOver = 1024;
// Connections the worker takes over per wake-up, so that the thread's queued calls (listen, close) get their turn.
constexpr int kAdmitsPerWake = 256;
constexpr int kEventsPerWait = 64;
// Out of descriptors: the acceptor waits this long before it accepts again.
constexpr int kAcceptRetryMs = 100;

// Closes a connection with a reset: nothing is sent, nothing lingers in the kernel on its behalf.
void resetAndClose(int fd)
{
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

// The listen queue the system allows at most (net.core.somaxconn); the kernel caps any larger request to it.
int systemListenBacklog()
{
    int value = 0;
    if (FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "re")) {
        if (std::fscanf(f, "%d", &value) != 1) value = 0;
        std::fclose(f);
    }
    return value > 0 ? value : 4096;
}
// Bytes sent to one connection per wake-up.
constexpr qint64 kSendPerWake = 1 << 20;
// The send buffer of each connection (the kernel doubles it for its own bookkeeping).
constexpr int kSendBufferBytes = 256 * 1024;

}  // namespace

// ---- Worker -----------------------------------------------------------------------------------------------

DevAPIWorker::DevAPIWorker(const DevApiBackend& backend, DevAPIRouter::ActionHandoff handoff, int maxConnections,
                           int deadlineMs)
    : backend_(backend), router_(backend, std::move(handoff)), maxConnections_(std::max(1, maxConnections)),
      deadlineMs_(deadlineMs), ownUid_(::geteuid())
{
    clock_.start();
}

DevAPIWorker::~DevAPIWorker()
{
    close();
    if (wake_ >= 0) ::close(wake_);
    for (Connections* list : {&active_, &draining_}) {
        for (Connection& c : *list) ::close(c.fd);
    }
    if (epoll_ >= 0) ::close(epoll_);
}

void DevAPIWorker::ensureLoop()
{
    if (epoll_ >= 0) return;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) return;
    notifier_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DevAPIWorker::onEvents);
    deadlineTimer_ = new QTimer(this);
    deadlineTimer_->setSingleShot(true);
    deadlineTimer_->setTimerType(Qt::PreciseTimer);
    connect(deadlineTimer_, &QTimer::timeout, this, &DevAPIWorker::expire);
    admitLater_ = new QTimer(this);
    admitLater_->setSingleShot(true);
    connect(admitLater_, &QTimer::timeout, this, &DevAPIWorker::onEvents);
    // The acceptor's knock: the user's connections are waiting to be taken over.
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;
    if (wake_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0) {
        ::close(epoll_);
        epoll_ = -1;
    }
}

void DevAPIWorker::listen(quint16 port, ListenReport report)
{
    close();
    ensureLoop();
    const auto failed = [&](const char* what) {
        const int error = errno;
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        report(false, QStringLiteral("Could not %1 127.0.0.1:%2: %3")
                          .arg(QString::fromLatin1(what))
                          .arg(port)
                          .arg(QString::fromLocal8Bit(std::strerror(error))));
    };
    if (epoll_ < 0) return failed("watch connections on");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return failed("open a socket for");
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // a restart on the same port works at once
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failed("listen on");
    if (::listen(listener_, DevAPIServer::listenBacklog()) != 0) return failed("listen on");
    sockaddr_storage listenAddress{};
    std::memcpy(&listenAddress, &address, sizeof address);
    stopAcceptor_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopAcceptor_ < 0) return failed("watch connections on");
    // The listen queue is drained on a thread that does nothing else, so a flood of another user's connections
    // never waits for a request being answered, and the user's connections behind it are taken at once.
    for (int i = 0; i < acceptorCount(); ++i) {
        acceptors_.emplace_back([this, listener = listener_, stop = stopAcceptor_, listenAddress] {
            acceptLoop(listener, stop, listenAddress);
        });
    }
    port_ = port;
    report(true, QString());
}

void DevAPIWorker::acceptLoop(int listener, int stop, sockaddr_storage listenAddress)
{
    LoopbackPeerOwner peers;  // one per thread
    // Each acceptor waits in an epoll set of its own: the listener exclusively (one waiting acceptor is woken per
    // connection, not all of them), the stop knock for every one.
    const UniqueFd waitSetFd(::epoll_create1(EPOLL_CLOEXEC));
    const int waitSet = waitSetFd.get();
    if (waitSet < 0) return;
    epoll_event onListener{};
    onListener.events = EPOLLIN | EPOLLEXCLUSIVE;
    onListener.data.fd = listener;
    epoll_event onStop{};
    onStop.events = EPOLLIN;
    onStop.data.fd = stop;
    if (::epoll_ctl(waitSet, EPOLL_CTL_ADD, listener, &onListener) != 0 ||
        ::epoll_ctl(waitSet, EPOLL_CTL_ADD, stop, &onStop) != 0)
        return;
    for (;;) {
        epoll_event events[2];
        const int ready = ::epoll_wait(waitSet, events, 2, -1);
        if (ready < 0 && errno != EINTR) return;
        bool stopped = false;
        bool incoming = false;
        for (int i = 0; i < ready; ++i) {
            stopped |= events[i].data.fd == stop;
            incoming |= events[i].data.fd == listener;
        }
        if (stopped) return;  // close()
        if (!incoming) continue;
        for (;;) {
            int fds[kAcceptBatch];
            uint64_t tickets[kAcceptBatch];
            sockaddr_storage addresses[kAcceptBatch];
            int count = 0;
            bool outOfDescriptors = false;
            while (count < kAcceptBatch) {
                socklen_t length = sizeof addresses[count];
                int fd = -1;
                {
                    // Each connection gets its place in the order of arrival as it is accepted, so that the
                    // acceptors hand the user's connections over in that order whichever finishes first.
                    std::lock_guard lock(acceptMutex_);
                    fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&addresses[count]), &length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd >= 0) tickets[count] = nextTicket_++;
                }
                if (fd >= 0) {
                    fds[count++] = fd;
                    continue;
                }
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
                outOfDescriptors = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
                break;  // EAGAIN: nothing more waiting
            }
            if (count > 0) {
                // Only this user's programs are served; the owners of the clients' sockets are asked of the kernel
                // now, while those sockets certainly exist. Anyone else's connection is reset at once: it holds
                // nothing, and the queue drains as fast as it is accepted.
                std::optional<uid_t> owners[kAcceptBatch];
                peers.ownersOf(listenAddress, addresses, count, owners);
                std::vector<std::pair<uint64_t, int>> judged;  // by ticket: the user's connection, or -1 (refused)
                judged.reserve(count);
                for (int i = 0; i < count; ++i) {
                    if (owners[i] == std::optional<uid_t>(ownUid_)) {
                        judged.emplace_back(tickets[i], fds[i]);
                    } else {
                        resetAndClose(fds[i]);
                        refused_.fetch_add(1, std::memory_order_relaxed);
                        judged.emplace_back(tickets[i], -1);
                    }
                }
                handOver(judged);
            }
            if (outOfDescriptors) {
                // Wait a moment (or for close()) instead of spinning on a listener that stays readable.
                pollfd pause{stop, POLLIN, 0};
                if (::poll(&pause, 1, kAcceptRetryMs) > 0) return;
            }
            if (count < kAcceptBatch) break;
        }
    }
}

void DevAPIWorker::handOver(const std::vector<std::pair<uint64_t, int>>& judged)
{
    bool more = false;
    {
        std::lock_guard lock(handedOverMutex_);
        for (const auto& [ticket, fd] : judged) arrived_.emplace(ticket, fd);
        // Only what follows everything already handed over goes on: a connection accepted earlier by another
        // acceptor that is still asking its owner keeps its place ahead of the ones accepted after it.
        for (auto it = arrived_.begin(); it != arrived_.end() && it->first == nextHandedTicket_;
             it = arrived_.erase(it), ++nextHandedTicket_) {
            if (it->second < 0) continue;  // refused
            if (handedOver_.size() >= kMaxHandedOver) {
                resetAndClose(handedOver_.front());
                handedOver_.pop_front();
            }
            handedOver_.push_back(it->second);
            more = true;
        }
    }
    if (!more) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void DevAPIWorker::admitHandedOver()
{
    uint64_t knocks = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake_, &knocks, sizeof knocks);
    std::deque<int> taken;
    {
        std::lock_guard lock(handedOverMutex_);
        for (int i = 0; i < kAdmitsPerWake && !handedOver_.empty(); ++i) {
            taken.push_back(handedOver_.front());
            handedOver_.pop_front();
        }
    }
    for (int fd : taken) admit(fd);
    std::lock_guard lock(handedOverMutex_);
    if (!handedOver_.empty()) admitLater_->start(0);
}

void DevAPIWorker::close()
{
    if (listener_ < 0) return;
    if (!acceptors_.empty()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopAcceptor_, &one, sizeof one);
        for (std::thread& acceptor : acceptors_) acceptor.join();
        acceptors_.clear();
    }
    if (stopAcceptor_ >= 0) ::close(stopAcceptor_);
    stopAcceptor_ = -1;
    ::close(listener_);
    listener_ = -1;
    // Connections accepted and not yet taken over: their listener is gone, they are not served.
    std::lock_guard lock(handedOverMutex_);
    for (int fd : handedOver_) resetAndClose(fd);
    handedOver_.clear();
    for (const auto& [ticket, fd] : arrived_)
        if (fd >= 0) resetAndClose(fd);
    arrived_.clear();
    std::lock_guard order(acceptMutex_);
    nextHandedTicket_ = nextTicket_;  // the acceptors have ended: a new listener's first ticket goes first
}

void DevAPIWorker::onEvents()
{
    epoll_event events[kEventsPerWait];
    // A bounded number of rounds, so that the thread's queued calls (listen, close) get their turn.
    for (int round = 0; round < 32; ++round) {
        int n;
        do {
            n = ::epoll_wait(epoll_, events, kEventsPerWait, 0);
        } while (n < 0 && errno == EINTR);
        bool knocked = false;
        for (int i = 0; i < n; ++i) {
            if (!events[i].data.ptr) {
                knocked = true;
                continue;
            }
            Connection& c = *static_cast<Connection*>(events[i].data.ptr);
            if (c.closed) continue;  // closed earlier in this batch
            if (c.phase == Phase::writing) {
                flush(c);
            } else {
                readFrom(c);
            }
        }
        // New connections after the known ones, whose closes free their slots first.
        if (knocked) admitHandedOver();
        freeFinished();
        if (n < kEventsPerWait) break;
    }
}

void DevAPIWorker::admit(int fd)
{
    if (openConnections_ >= maxConnections_) evictOldest();
    // A bounded send buffer: what a client that does not read holds in the kernel stays small, whatever it asked for.
    const int sendBuffer = kSendBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    Connection& c = active_.emplace_back();
    c.self = std::prev(active_.end());
    c.fd = fd;
    c.deadline = now() + deadlineMs_;
    ++openConnections_;
    if (!deadlineTimer_->isActive()) armDeadlineTimer();
    readFrom(c);  // the request has often arrived with the connection
}

void DevAPIWorker::readFrom(Connection& c)
{
    char chunk[DevAPIServer::kReceiveChunk];
    for (int i = 0; i < kReceivesPerWake; ++i) {
        const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            if (c.phase != Phase::reading) continue;  // what the client still sends after its answer
            const qsizetype searchFrom = std::max<qsizetype>(0, c.request.size() - 3);
            c.request.append(chunk, n);
            if (c.request.size() > DevAPIServer::kMaxRequestBytes) return finish(c, true);
            // Only the new bytes (and the three before them) can complete the blank line.
            if (c.request.indexOf("\r\n\r\n", searchFrom) >= 0) return respond(c);
            continue;
        }
        if (n == 0) {  // the client finished sending
            c.peerDone = true;
            if (c.phase == Phase::reading && !c.request.isEmpty()) return respond(c);
            return finish(c, false);
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return finish(c, true);  // a receive error: no answer
    }
    watch(c, EPOLLIN);
}

void DevAPIWorker::respond(Connection& c)
{
    c.phase = Phase::writing;
    HTTPResponse response;
    const QString text = QString::fromUtf8(c.request);
    DevAPIRequest::Admission admission = DevAPIRequest::admitRequest(text, port_);
    if (admission.refusal) {
        response = std::move(*admission.refusal);
    } else {
        const DevAPIRequest::RequestLine line = DevAPIRequest::parseRequest(text);
        if (auto refusal = DevAPIRequest::targetRefusal(line)) {
            response = std::move(*refusal);
        } else {
            response = router_.route(line.method, line.path, line.query);
        }
        response.allowOrigin = admission.origin;
    }
    c.request = QByteArray();
    c.head = response.head();
    c.body = std::move(response.body);
    c.file = std::move(response.file);
    // The answer gets its own fixed time; the connection moves to the end of the deadline order.
    c.deadline = now() + deadlineMs_;
    active_.splice(active_.end(), active_, c.self);
    flush(c);
}

void DevAPIWorker::flush(Connection& c)
{
    // At most this much per wake-up, so that one fast reader of a large report cannot hold up the others; the
    // rest goes at the connection's next turn (the socket stays writable).
    qint64 budget = kSendPerWake;
    const qsizetype inMemory = c.head.size() + c.body.size();
    while (c.sent < inMemory) {
        iovec parts[2];
        int count = 0;
        if (c.sent < c.head.size()) {
            parts[count++] = {c.head.data() + c.sent, static_cast<size_t>(c.head.size() - c.sent)};
            parts[count++] = {c.body.data(), static_cast<size_t>(c.body.size())};
        } else {
            const qsizetype offset = c.sent - c.head.size();
            parts[count++] = {c.body.data() + offset, static_cast<size_t>(c.body.size() - offset)};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        const ssize_t n = ::sendmsg(c.fd, &message, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += n;
            budget -= n;
            if (budget <= 0 && c.sent < inMemory + (c.file ? c.file->size : 0)) return watch(c, EPOLLOUT);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return watch(c, EPOLLOUT);
        return finish(c, true);  // the client went away: nothing more to do
    }
    // A file body goes from the file to the socket in the kernel: nothing of it is buffered here, and the file is
    // shared by every connection that sends it, each at its own offset.
    while (c.file && c.sent - inMemory < c.file->size) {
        off_t offset = off_t(c.sent - inMemory);
        const qint64 left = c.file->size - offset;
        const ssize_t n = ::sendfile(c.fd, c.file->fd, &offset, size_t(std::min<qint64>(left, budget)));
        if (n > 0) {
            c.sent += n;
            budget -= n;
            if (budget <= 0 && n < left) return watch(c, EPOLLOUT);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return watch(c, EPOLLOUT);
        // The file shrank under the answer, or the client went away: the promised length cannot be kept.
        return finish(c, true);
    }
    c.head = QByteArray();
    c.body = QByteArray();
    c.file.reset();
    c.phase = Phase::draining;
    c.deadline = now() + deadlineMs_;
    draining_.splice(draining_.end(), active_, c.self);
    // Half-close and wait for the client to close (or the deadline): closing with unread bytes in the receive
    // buffer would reset the connection and could destroy the answer in flight.
    ::shutdown(c.fd, SHUT_WR);
    if (c.peerDone) return finish(c, false);
    watch(c, EPOLLIN);  // the client's close (or what it still sends) comes as an event
}

void DevAPIWorker::watch(Connection& c, quint32 events)
{
    if (c.events == events) return;
    epoll_event event{};
    event.events = events;
    event.data.ptr = &c;
    if (::epoll_ctl(epoll_, c.events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &event) != 0) return finish(c, true);
    c.events = events;
}

void DevAPIWorker::finish(Connection& c, bool reset)
{
    if (c.closed) return;
    c.closed = true;
    c.file.reset();
    // Out of the epoll set before closing: a child process forked meanwhile can hold the socket open, and the set
    // would go on reporting it.
    if (c.events != 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    // A connection cut short is reset rather than closed: nothing lingers in the kernel on its behalf.
    if (reset) {
        resetAndClose(c.fd);
    } else {
        ::close(c.fd);
    }
    --openConnections_;
    finished_.splice(finished_.end(), c.phase == Phase::draining ? draining_ : active_, c.self);
}

void DevAPIWorker::evictOldest()
{
    // A connection that has its whole answer loses nothing by closing; otherwise the oldest one has had the
    // longest time to finish.
    if (!draining_.empty()) return finish(draining_.front(), false);
    if (!active_.empty()) finish(active_.front(), true);
}

void DevAPIWorker::expire()
{
    const qint64 current = now();
    // A stalled request or an answer the client does not take is cut; a connection that has its whole answer
    // and only has not closed yet is closed normally.
    while (!active_.empty() && active_.front().deadline <= current) finish(active_.front(), true);
    while (!draining_.empty() && draining_.front().deadline <= current) finish(draining_.front(), false);
    freeFinished();
    armDeadlineTimer();
}

void DevAPIWorker::armDeadlineTimer()
{
    std::optional<qint64> next;
    for (const Connections* list : {&active_, &draining_}) {
        if (!list->empty()) next = std::min(next.value_or(list->front().deadline), list->front().deadline);
    }
    if (!next) {
        deadlineTimer_->stop();
        return;
    }
    deadlineTimer_->start(static_cast<int>(std::max<qint64>(0, *next - now())));
}

// ---- Server -----------------------------------------------------------------------------------------------

DevAPIServer::DevAPIServer(DevApiBackend& backend, Limits limits, QObject* parent)
    : QObject(parent), backend_(backend), limits_(limits), actions_(std::make_unique<DevAPIActions>(backend))
{
    UserDefaults& defaults = backend_.defaults();
    port_ = DevAPISettings::effectivePort(defaults.intValue(QString::fromLatin1(DevAPISettings::kPortKey)).value_or(0));
    enabled_ = defaults.boolValue(QString::fromLatin1(DevAPISettings::kEnabledKey)).value_or(false);

    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("com.tesmircontrol.devapi"));
    const QPointer<DevAPIServer> weak(this);
    DevAPIActions* actions = actions_.get();
    auto handoff = [weak, actions](const QString& path) {
        MainExecutor::post([weak, actions, path] {
            if (weak) actions->handle(path);
        });
    };
    worker_ = new DevAPIWorker(backend_, std::move(handoff), limits_.maxConnections, limits_.deadlineMs);
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

DevAPIServer::~DevAPIServer()
{
    thread_->quit();
    thread_->wait();
}

namespace {
std::function<DevAPIServer&()>& sharedMaker()
{
    static std::function<DevAPIServer&()> maker;
    return maker;
}
}  // namespace

DevAPIServer* DevAPIServer::shared()
{
    auto& maker = sharedMaker();
    return maker ? &maker() : nullptr;
}

void DevAPIServer::setSharedMaker(std::function<DevAPIServer&()> maker) { sharedMaker() = std::move(maker); }

int DevAPIWorker::acceptorCount()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(processors / 2, 1U, 4U));
}

int DevAPIServer::listenBacklog()
{
    static const int backlog = systemListenBacklog();
    return backlog;
}

QString DevAPIServer::baseURLString() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void DevAPIServer::setPort(qint64 port)
{
    port_ = port;
    backend_.defaults().setInt(QString::fromLatin1(DevAPISettings::kPortKey), port);
    emit stateChanged();
}

void DevAPIServer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    backend_.defaults().setBool(QString::fromLatin1(DevAPISettings::kEnabledKey), enabled);
    emit stateChanged();
}

void DevAPIServer::stop()
{
    ++generation_;
    if (listening_) {
        DevAPIWorker* worker = worker_;
        QMetaObject::invokeMethod(
            worker, [worker] { worker->close(); }, Qt::QueuedConnection);
    }
    listening_ = false;
    const bool changed = running_;
    running_ = false;
    if (changed) emit stateChanged();
}

void DevAPIServer::start()
{
    stop();
    // 0 would bind a random port that baseURLString() cannot show.
    if (port_ <= 0 || port_ > 65535) {
        lastError_ = QStringLiteral("Invalid port %1").arg(port_);
        emit stateChanged();
        return;
    }
    const quint64 generation = generation_;
    const quint16 port = static_cast<quint16>(port_);
    listening_ = true;
    const QPointer<DevAPIServer> weak(this);
    auto report = [weak, generation](bool ok, const QString& error) {
        MainExecutor::post([weak, generation, ok, error] {
            if (weak) weak->onListenResult(generation, ok, error);
        });
    };
    DevAPIWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, port, report] { worker->listen(port, report); }, Qt::QueuedConnection);
}

void DevAPIServer::onListenResult(quint64 generation, bool ok, const QString& error)
{
    if (generation != generation_) return;  // a stop or a later start came in between
    if (ok) {
        running_ = true;
        lastError_.reset();
        emit stateChanged();
        backend_.refreshNetwork();
        backend_.refreshDashboard();
        return;
    }
    listening_ = false;
    running_ = false;
    lastError_ = error;
    emit stateChanged();
}

}  // namespace tc
