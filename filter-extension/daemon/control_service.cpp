#include "filter-extension/daemon/control_service.h"

#include "filter-extension/daemon/filter_log.h"
#include "platform/unix_peer.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tc::filter {

namespace {

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Receives one datagram with any descriptors beside it. All descriptors received are returned, so the caller
// closes those it does not keep. `truncated`: the datagram or its descriptors did not fit.
ssize_t receiveWithDescriptors(int fd, QByteArray& data, std::vector<int>& fds, bool& truncated)
{
    data.resize(int(kMaxMessageBytes) + 1);
    iovec iov{data.data(), std::size_t(data.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (n < 0) return n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int received = -1;
            std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            fds.push_back(received);
        }
    }
    truncated = (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || std::size_t(n) > kMaxMessageBytes;
    data.resize(int(std::min<ssize_t>(n, ssize_t(kMaxMessageBytes))));
    return n;
}

bool isSeqpacketUnixSocket(int fd)
{
    int type = 0, domain = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_SEQPACKET) return false;
    len = sizeof domain;
    return getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0 && domain == AF_UNIX;
}

}  // namespace

ControlService::ControlService(EventLoop& loop, uid_t servedUid, QString appBinary, AnswerHandler onAnswer)
    : loop_(loop), servedUid_(servedUid), appBinary_(std::move(appBinary)), onAnswer_(std::move(onAnswer))
{}

ControlService::~ControlService()
{
    for (int fd : controls_) {
        loop_.remove(fd);
        ::close(fd);
    }
    if (decision_) {
        loop_.remove(decision_->fd);
        ::close(decision_->fd);
        delete decision_;
    }
    if (listener_ >= 0) {
        loop_.remove(listener_);
        ::close(listener_);
        unlink(QFile::encodeName(socketPath_).constData());
    }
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
    if (fd < 0) {
        writeLog(LogLevel::error, "xpc", QStringLiteral("control socket: %1").arg(errnoText(errno)));
        return false;
    }
    // A socket left by an earlier run is removed; anything else in its place is not.
    struct stat st {};
    if (lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.constData());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        writeLog(LogLevel::error, "xpc", QStringLiteral("control socket %1: %2").arg(socketPath, errnoText(errno)));
        ::close(fd);
        return false;
    }
    // Anyone may connect; the peer check decides who stays.
    chmod(path.constData(), 0666);
    listener_ = fd;
    socketPath_ = socketPath;
    loop_.add(fd, [this](std::uint32_t) { acceptPeers(); });
    writeLog(LogLevel::info, "xpc", QStringLiteral("XPC listener started on %1").arg(socketPath));
    return true;
}

void ControlService::acceptPeers()
{
    for (;;) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        const QString refusal = unixPeerRefusal(unixPeerOf(fd), servedUid_, appBinary_);
        if (!refusal.isEmpty()) {
            writeLog(LogLevel::error, "xpc", QStringLiteral("control connection refused: %1").arg(refusal));
            ::close(fd);
            continue;
        }
        controls_.insert(fd);
        loop_.add(fd, [this, fd](std::uint32_t) { controlReadable(fd); });
    }
}

void ControlService::closeControl(int fd)
{
    loop_.remove(fd);
    controls_.erase(fd);
    ::close(fd);
}

void ControlService::controlReadable(int fd)
{
    for (;;) {
        QByteArray data;
        std::vector<int> fds;
        bool truncated = false;
        const ssize_t n = receiveWithDescriptors(fd, data, fds, truncated);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n <= 0 && fds.empty()) {
            closeControl(fd);  // the application closed its control connection
            return;
        }
        int endpoint = -1;
        if (truncated)
            writeLog(LogLevel::error, "xpc",
                     QStringLiteral("control message too long or with too many descriptors: ignored"));
        else if (!isRegisterMessage(data))
            writeLog(LogLevel::error, "xpc", QStringLiteral("control message not understood: ignored"));
        else if (fds.size() != 1 || !isSeqpacketUnixSocket(fds[0]))
            writeLog(LogLevel::error, "xpc", QStringLiteral("registration without one decision socket: ignored"));
        else
            endpoint = fds[0];
        for (int other : fds)
            if (other != endpoint) ::close(other);
        if (endpoint >= 0) registerDecisionEndpoint(endpoint);
    }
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

void ControlService::decisionReadable(Decision* d, std::uint32_t events)
{
    for (;;) {
        QByteArray data(int(kMaxMessageBytes) + 1, Qt::Uninitialized);
        const ssize_t n = recv(d->fd, data.data(), std::size_t(data.size()), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            endDecision(d, errnoText(errno));
            return;
        }
        if (n == 0) {
            endDecision(d, QStringLiteral("the application closed it"));
            return;
        }
        if (std::size_t(n) > kMaxMessageBytes) {
            writeLog(LogLevel::error, "xpc", QStringLiteral("reply too long: ignored"));
            continue;
        }
        data.resize(int(n));
        const std::optional<DecideReply> reply = decodeReply(data);
        if (!reply || !d->open.erase(reply->id)) {
            writeLog(LogLevel::error, "xpc", QStringLiteral("reply not understood or not asked for: ignored"));
            continue;
        }
        onAnswer_(reply->id, reply->allow);
    }
    if (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) endDecision(d, QStringLiteral("the application closed it"));
}

std::optional<quint64> ControlService::ask(const std::optional<QString>& app, const std::optional<QString>& host,
                                           qint64 port)
{
    Decision* d = decision_;
    if (!d) return std::nullopt;
    const quint64 id = ++nextQuestion_;
    const QByteArray message = encodeQuestion({id, app, host, port});
    if (message.isEmpty()) {
        writeLog(LogLevel::error, "xpc", QStringLiteral("decision XPC error: the question is too long"));
        return std::nullopt;
    }
    if (send(d->fd, message.constData(), std::size_t(message.size()), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        writeLog(LogLevel::error, "xpc", QStringLiteral("decision XPC error: %1").arg(errnoText(errno)));
        return std::nullopt;
    }
    d->open.insert(id);
    // Questions whose flows timed out stay open here until a late reply; keep only the newest.
    while (d->open.size() > 2 * FlowDecider::kMaxHeldFlows) d->open.erase(d->open.begin());
    return id;
}

}  // namespace tc::filter
