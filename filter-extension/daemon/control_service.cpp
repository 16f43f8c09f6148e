#include "filter-extension/daemon/control_service.h"

#include "filter-extension/rules/rules_file.h"
#include "platform/unix_datagram.h"
#include "platform/root_owned_path.h"
#include "platform/unix_peer.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tc::filter {

namespace {

using Clock = std::chrono::steady_clock;

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool isSeqpacketUnixSocket(int fd)
{
    int type = 0, domain = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_SEQPACKET) return false;
    len = sizeof domain;
    return getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0 && domain == AF_UNIX;
}

void closeAll(const std::vector<int>& fds)
{
    for (int fd : fds) ::close(fd);
}

void wakeUp(int eventFd)
{
    const std::uint64_t one = 1;
    (void)!::write(eventFd, &one, sizeof one);
}

}  // namespace

// What an authorization's thread hands back to the control thread.
struct Settled {
    int fd = -1;          // the control connection
    QByteArray reply;     // sent on it (empty: none)
    int decisionFd = -1;  // a registration confirmed (>= 0) or refused (closed by the thread)
    bool granted = false;
    ProcessSubject subject;
};

// Shared with the authorizations' threads, which may outlive the control thread (a prompt is not cut short).
struct Authorizations {
    std::mutex lock;
    bool alive = true;  // false: the service is gone; nothing more is handed back or put in force
    std::vector<Settled> settled;
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Authorizations()
    {
        for (const Settled& s : settled)
            if (s.decisionFd >= 0) ::close(s.decisionFd);
        ::close(wake);
    }
};

// The control thread: the listener and the control connections.
struct ControlService::Control {
    struct Connection {
        Clock::time_point since;
        ProcessSubject subject;  // who connected, read at connect
        bool busy = false;       // an authorization is under way: no message is read, no idle close
    };
    ControlService& owner;
    int listener;
    EventLoop loop;
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::map<int, Connection> open;  // accepted connections
    // Runs of the application (pid and start time) the user confirmed as the decision channel.
    std::set<std::pair<pid_t, quint64>> confirmedRegistrations;
    std::shared_ptr<Authorizations> authorizations = std::make_shared<Authorizations>();
    LogLimiter others{LogLevel::warning, "xpc",
                      QStringLiteral("refused %1 control connection(s) of other users in the last minute"), 0};
    LogLimiter refusals{LogLevel::warning, "xpc",
                        QStringLiteral("%1 more control connection(s) refused in the last minute"), 5};
    LogLimiter messages{LogLevel::warning, "xpc",
                        QStringLiteral("%1 more control message(s) ignored in the last minute"), 5};
    std::thread thread;

    Control(ControlService& o, int fd) : owner(o), listener(fd) {}

    ~Control()
    {
        if (thread.joinable()) {
            wakeUp(wake);
            thread.join();
        }
        {
            std::lock_guard guard(authorizations->lock);
            authorizations->alive = false;
        }
        for (const auto& [fd, c] : open) ::close(fd);
        ::close(listener);
        ::close(wake);
    }

    void run()
    {
        loop.add(listener, [this](std::uint32_t) { acceptPeers(); });
        loop.add(wake, [this](std::uint32_t) { loop.quit(); });
        loop.add(authorizations->wake, [this](std::uint32_t) { takeSettled(); });
        while (!loop.quitting()) {
            loop.runOnce(1000);
            const Clock::time_point now = Clock::now();
            for (LogLimiter* l : {&others, &refusals, &messages}) l->flush(now);
            std::vector<int> idle;
            for (const auto& [fd, c] : open)
                if (!c.busy && now - c.since >= kControlIdleTimeout) idle.push_back(fd);
            for (int fd : idle) closeConnection(fd);
        }
    }

    void closeConnection(int fd)
    {
        const auto it = open.find(fd);
        if (it != open.end() && !it->second.busy) loop.remove(fd);
        open.erase(fd);
        ::close(fd);
    }

    void acceptPeers()
    {
        for (;;) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            const Clock::time_point now = Clock::now();
            // Who it is costs one call; only the served user and root are worth the reads of /proc.
            ucred cred{};
            socklen_t len = sizeof cred;
            const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred;
            if (!known || (cred.uid != owner.servedUid_ && cred.uid != 0)) {
                ::close(fd);
                others.count(now);
                continue;
            }
            if (open.size() >= kMaxControlConnections) {
                ::close(fd);
                refusals.write(QStringLiteral("control connection refused: %1 connections are open already")
                                   .arg(kMaxControlConnections),
                               now);
                continue;
            }
            const std::optional<UnixPeer> peer = unixPeerOf(fd);
            QString refusal = unixPeerRefusal(peer, owner.servedUid_, owner.appBinary_);
            // Checked at every connection: the path's folders may have changed hands since the filter started.
            if (refusal.isEmpty()) refusal = owner.checkPath_(owner.appBinary_);
            if (!refusal.isEmpty()) {
                ::close(fd);
                refusals.write(QStringLiteral("control connection refused: %1").arg(refusal), now);
                continue;
            }
            open[fd] = Connection{now, ProcessSubject{peer->pid, peer->startTime, peer->uid}};
            loop.add(fd, [this, fd](std::uint32_t) { readable(fd); });
        }
    }

    // Empty when the connection's peer is still the process that connected, running the application.
    QString subjectProblem(int fd, const ProcessSubject& subject) const
    {
        const std::optional<UnixPeer> peer = unixPeerOf(fd);
        if (!peer || peer->pid != subject.pid || peer->startTime != subject.startTime)
            return QStringLiteral("the process that connected (pid %1) has ended").arg(subject.pid);
        return unixPeerRefusal(peer, owner.servedUid_, owner.appBinary_);
    }

    void readable(int fd)
    {
        for (;;) {
            const auto it = open.find(fd);
            if (it == open.end() || it->second.busy) return;
            UnixDatagram d = receiveUnixDatagram(fd, kMaxMessageBytes, 4);
            switch (d.kind) {
            case UnixDatagram::Kind::none: return;
            case UnixDatagram::Kind::empty: continue;
            case UnixDatagram::Kind::ended:
            case UnixDatagram::Kind::failed: closeConnection(fd); return;
            case UnixDatagram::Kind::message: break;
            }
            const Clock::time_point now = Clock::now();
            const ProcessSubject subject = it->second.subject;
            const bool known = isRegisterMessage(d.bytes) || isReplaceRulesMessage(d.bytes);
            if (const QString problem = known && !d.truncated ? subjectProblem(fd, subject) : QString();
                !problem.isEmpty()) {
                refusals.write(QStringLiteral("control message refused: %1").arg(problem), now);
                if (isReplaceRulesMessage(d.bytes)) {
                    const QByteArray reply = encodeRulesReplaced(
                        {false, 0, QStringLiteral("the connection is not the application's: %1").arg(problem)});
                    send(fd, reply.constData(), std::size_t(reply.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
                }
                closeAll(d.fds);
                closeConnection(fd);
                return;
            }
            if (d.truncated) {
                messages.write(QStringLiteral("control message too long or with too many descriptors: ignored"), now);
            } else if (isRegisterMessage(d.bytes)) {
                if (d.fds.size() == 1 && isSeqpacketUnixSocket(d.fds[0])) {
                    const int decision = d.fds[0];
                    d.fds.clear();
                    if (confirmedRegistrations.count({subject.pid, subject.startTime})) {
                        owner.handOver(decision);
                    } else {
                        authorizeRegistration(fd, subject, decision);
                        closeAll(d.fds);
                        return;
                    }
                } else {
                    messages.write(QStringLiteral("registration without one decision socket: ignored"), now);
                }
            } else if (isReplaceRulesMessage(d.bytes)) {
                const std::optional<QByteArray> bytes = rulesBytes(fd, d.fds);
                closeAll(d.fds);
                if (!bytes) continue;
                const RulesReplaced answer = owner.onRules_(*bytes, false);
                if (answer.needsConfirmation) {
                    authorizeRules(fd, subject, *bytes);
                    return;
                }
                const QByteArray reply = encodeRulesReplaced(answer);
                send(fd, reply.constData(), std::size_t(reply.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
                continue;
            } else {
                messages.write(QStringLiteral("control message not understood: ignored"), now);
            }
            closeAll(d.fds);
        }
    }

    // The new rules file's bytes; none (answered already) when they cannot be had.
    std::optional<QByteArray> rulesBytes(int fd, const std::vector<int>& fds)
    {
        auto answer = [fd](const QString& why) {
            const QByteArray reply = encodeRulesReplaced({false, 0, why});
            send(fd, reply.constData(), std::size_t(reply.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            return std::nullopt;
        };
        if (!owner.onRules_) return answer(QStringLiteral("this filter does not take rules"));
        if (fds.size() != 1) return answer(QStringLiteral("the rules come as exactly one descriptor of a regular file"));
        const TrustedRead read = readBoundedDescriptor(fds[0], kMaxRulesFileBytes);
        if (read.status != TrustedRead::Status::ok)
            return answer(QStringLiteral("the rules were not read: %1").arg(read.problem));
        return read.bytes;
    }

    // The connection waits (read no further) while the user is asked on a thread of its own.
    void suspend(int fd)
    {
        open[fd].busy = true;
        loop.remove(fd);
    }

    void authorizeRules(int fd, const ProcessSubject& subject, const QByteArray& bytes)
    {
        suspend(fd);
        writeLog(LogLevel::info, "xpc",
                 QStringLiteral("a change that loosens the rules waits for the user's confirmation (pid %1)")
                     .arg(subject.pid));
        std::thread([a = authorizations, authorize = owner.authorize_, onRules = owner.onRules_, fd, subject,
                     bytes] {
            const Authorization granted = authorize(subject);
            std::lock_guard guard(a->lock);
            if (!a->alive) return;
            RulesReplaced answer;
            if (granted.granted) {
                answer = onRules(bytes, true);
            } else {
                answer = {false, 0, QStringLiteral("the change was not confirmed: %1").arg(granted.problem)};
                answer.notConfirmed = true;
            }
            a->settled.push_back({fd, encodeRulesReplaced(answer), -1, granted.granted, subject});
            wakeUp(a->wake);
        }).detach();
    }

    void authorizeRegistration(int fd, const ProcessSubject& subject, int decision)
    {
        suspend(fd);
        writeLog(LogLevel::info, "xpc",
                 QStringLiteral("a registration as the decision channel waits for the user's confirmation (pid %1)")
                     .arg(subject.pid));
        std::thread([a = authorizations, authorize = owner.authorize_, fd, subject, decision] {
            const Authorization granted = authorize(subject);
            std::lock_guard guard(a->lock);
            if (!a->alive || !granted.granted) {
                // The application hears why on its end of the pair before it sees it closed.
                if (!granted.granted) {
                    const QByteArray why = encodeRegistrationRefused(
                        QStringLiteral("the registration was not confirmed: %1").arg(granted.problem));
                    (void)!::send(decision, why.constData(), std::size_t(why.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
                }
                ::close(decision);
                if (!granted.granted)
                    writeLog(LogLevel::warning, "xpc",
                             QStringLiteral("registration as the decision channel refused: %1").arg(granted.problem));
                if (!a->alive) return;
                a->settled.push_back({fd, {}, -1, false, subject});
            } else {
                a->settled.push_back({fd, {}, decision, true, subject});
            }
            wakeUp(a->wake);
        }).detach();
    }

    void takeSettled()
    {
        std::uint64_t ticks = 0;
        while (::read(authorizations->wake, &ticks, sizeof ticks) == sizeof ticks) {}
        std::vector<Settled> settled;
        {
            std::lock_guard guard(authorizations->lock);
            settled.swap(authorizations->settled);
        }
        for (const Settled& s : settled) {
            if (s.decisionFd >= 0) {
                confirmedRegistrations.insert({s.subject.pid, s.subject.startTime});
                // At most the runs of the application since the filter started; an ended one is never seen again.
                while (confirmedRegistrations.size() > 64) confirmedRegistrations.erase(confirmedRegistrations.begin());
                owner.handOver(s.decisionFd);
            }
            const auto it = open.find(s.fd);
            if (it == open.end()) continue;
            if (!s.reply.isEmpty())
                send(s.fd, s.reply.constData(), std::size_t(s.reply.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            it->second.busy = false;
            it->second.since = Clock::now();
            loop.add(s.fd, [this, fd = s.fd](std::uint32_t) { readable(fd); });
            readable(s.fd);
        }
    }
};

ControlService::ControlService(EventLoop& loop, uid_t servedUid, QString appBinary, AnswerHandler onAnswer,
                               RulesHandler onRules, PathCheck checkPath, Authorizer authorize)
    : loop_(loop), servedUid_(servedUid), appBinary_(std::move(appBinary)), onAnswer_(std::move(onAnswer)),
      onRules_(std::move(onRules)), checkPath_(checkPath ? std::move(checkPath) : PathCheck(rootOnlyPathProblem)),
      authorize_(authorize ? std::move(authorize) : Authorizer([](const ProcessSubject& subject) {
          return checkAuthorization(subject, QString::fromLatin1(kLoosenAction));
      })),
      replyProblems_(LogLevel::warning, "xpc", QStringLiteral("%1 more replies ignored in the last minute"), 5),
      sendProblems_(LogLevel::error, "xpc", QStringLiteral("%1 more questions not sent in the last minute"), 5)
{}

ControlService::~ControlService()
{
    control_.reset();  // no more registrations after this
    if (handoffWake_ >= 0) {
        loop_.remove(handoffWake_);
        ::close(handoffWake_);
    }
    closeAll(handoff_);
    if (decision_) {
        loop_.remove(decision_->fd);
        ::close(decision_->fd);
        delete decision_;
    }
    if (!socketPath_.isEmpty()) unlink(QFile::encodeName(socketPath_).constData());
}

bool ControlService::start(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof addr.sun_path) {
        writeLog(LogLevel::error, "xpc", QStringLiteral("control socket path too long: %1").arg(socketPath));
        return false;
    }
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    handoffWake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0 || handoffWake_ < 0) {
        writeLog(LogLevel::error, "xpc", QStringLiteral("control socket: %1").arg(errnoText(errno)));
        if (fd >= 0) ::close(fd);
        return false;
    }
    // A socket left by an earlier run is removed; anything else in its place is not.
    struct stat st {};
    if (lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.constData());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
        writeLog(LogLevel::error, "xpc", QStringLiteral("control socket %1: %2").arg(socketPath, errnoText(errno)));
        ::close(fd);
        return false;
    }
    // Anyone may connect; the peer check decides who stays.
    chmod(path.constData(), 0666);
    socketPath_ = socketPath;
    loop_.add(handoffWake_, [this](std::uint32_t) { takeRegistrations(); });
    control_ = std::make_unique<Control>(*this, fd);
    control_->thread = std::thread([c = control_.get()] { c->run(); });
    writeLog(LogLevel::info, "xpc", QStringLiteral("XPC listener started on %1").arg(socketPath));
    return true;
}

void ControlService::handOver(int fd)
{
    {
        std::lock_guard guard(handoffLock_);
        handoff_.push_back(fd);
    }
    wakeUp(handoffWake_);
}

void ControlService::takeRegistrations()
{
    std::uint64_t ticks = 0;
    while (::read(handoffWake_, &ticks, sizeof ticks) == sizeof ticks) {}
    std::vector<int> fds;
    {
        std::lock_guard guard(handoffLock_);
        fds.swap(handoff_);
    }
    for (int fd : fds) registerDecisionEndpoint(fd);
}

void ControlService::registerDecisionEndpoint(int fd)
{
    auto* d = new Decision{++nextConnection_, fd, {}};
    Decision* old = decision_;
    decision_ = d;
    loop_.add(
        fd, [this, d](std::uint32_t events) { decisionReadable(d, events); }, EPOLLIN | EPOLLRDHUP);
    writeLog(LogLevel::info, "xpc", QStringLiteral("App registered as decision-maker"));
    if (old) endDecision(old, QStringLiteral("replaced by a new registration"));
}

void ControlService::endDecision(Decision* d, const QString& why)
{
    loop_.remove(d->fd);
    ::close(d->fd);
    // Only the connection that ends is cleared, never a newer one.
    if (decision_ == d) decision_ = nullptr;
    writeLog(LogLevel::info, "xpc", QStringLiteral("decision connection ended: %1").arg(why));
    const std::set<quint64> open = std::move(d->open);
    delete d;
    for (quint64 q : open) onAnswer_(q, std::nullopt);
}

void ControlService::decisionReadable(Decision* d, std::uint32_t)
{
    for (;;) {
        const UnixDatagram datagram = receiveUnixDatagram(d->fd, kMaxMessageBytes);
        switch (datagram.kind) {
        case UnixDatagram::Kind::none: return;
        case UnixDatagram::Kind::empty: continue;
        case UnixDatagram::Kind::ended: return endDecision(d, QStringLiteral("the application closed it"));
        case UnixDatagram::Kind::failed: return endDecision(d, errnoText(datagram.error));
        case UnixDatagram::Kind::message: break;
        }
        const std::optional<DecideReply> reply = datagram.truncated ? std::nullopt : decodeReply(datagram.bytes);
        if (!reply || !d->open.erase(reply->id)) {
            replyProblems_.write(QStringLiteral("reply too long, not understood or not asked for: ignored"),
                                 Clock::now());
            continue;
        }
        onAnswer_(reply->id, reply->allow);
    }
}

std::optional<quint64> ControlService::ask(const std::optional<QString>& app, const std::optional<QString>& host,
                                           qint64 port)
{
    Decision* d = decision_;
    if (!d) return std::nullopt;
    const quint64 id = ++nextQuestion_;
    const QByteArray message = encodeQuestion({id, app, host, port});
    if (message.isEmpty()) {
        sendProblems_.write(QStringLiteral("decision XPC error: the question is too long"), Clock::now());
        return std::nullopt;
    }
    if (send(d->fd, message.constData(), std::size_t(message.size()), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        sendProblems_.write(QStringLiteral("decision XPC error: %1").arg(errnoText(errno)), Clock::now());
        return std::nullopt;
    }
    d->open.insert(id);
    // Questions whose flows timed out stay open here until a late reply; keep only the newest.
    while (d->open.size() > 2 * FlowDecider::kMaxHeldFlows) d->open.erase(d->open.begin());
    return id;
}

}  // namespace tc::filter
