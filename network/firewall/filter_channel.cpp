#include "network/firewall/filter_channel.h"

#include "platform/path_text.h"
#include "platform/main_executor.h"
#include "platform/system_log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tc {

namespace {

constexpr qsizetype kMaxMessageBytes = 4096;
constexpr double kMaxExactInteger = 9007199254740992.0;

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

}  // namespace

std::optional<FilterQuestion> decodeFilterQuestion(const QByteArray& datagram)
{
    if (datagram.isEmpty() || datagram.size() > kMaxMessageBytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("op")).toString() != QLatin1String("decide")) return std::nullopt;
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue port = o.value(QStringLiteral("port"));
    if (!id.isDouble() || !port.isDouble()) return std::nullopt;
    const double idValue = id.toDouble();
    const double portValue = port.toDouble();
    if (!std::isfinite(idValue) || idValue < 0 || idValue > kMaxExactInteger || std::floor(idValue) != idValue)
        return std::nullopt;
    if (!std::isfinite(portValue) || std::fabs(portValue) > kMaxExactInteger || std::floor(portValue) != portValue)
        return std::nullopt;
    FilterQuestion q;
    q.id = quint64(idValue);
    q.port = qint64(portValue);
    for (auto [key, out] : {std::pair{QStringLiteral("app"), &q.appName}, std::pair{QStringLiteral("host"), &q.host}}) {
        const QJsonValue v = o.value(key);
        if (v.isString())
            *out = v.toString();
        else if (!v.isNull() && !v.isUndefined())
            return std::nullopt;
    }
    return q;
}

QByteArray encodeFilterReply(quint64 question, bool allow)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), double(question));
    o.insert(QStringLiteral("allow"), allow);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray filterRegisterMessage() { return QByteArrayLiteral("{\"op\":\"registerDecisionEndpoint\"}"); }

QString filterPeerRefusal(const std::optional<UnixPeer>& peer, uid_t uid, const QString& executable)
{
    if (QString refusal = unixPeerRefusal(peer, uid, executable); !refusal.isEmpty()) return refusal;
    struct stat st {};
    if (lstat(pathBytes(executable).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(executable);
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return QStringLiteral("%1 is not owned by root or may be written by others").arg(executable);
    return {};
}

// One registration: its sockets and the thread that reads its questions.
struct UnixDecisionChannel::Connection {
    quint64 id = 0;
    int wake = -1;                    // eventfd: tells the thread to stop
    std::atomic<int> decision{-1};    // our end of the pair, once registered
    std::atomic<bool> closed{false};  // set on the main thread by close()
    std::thread thread;

    ~Connection()
    {
        if (wake >= 0) ::close(wake);
        if (const int fd = decision.load(); fd >= 0) ::close(fd);
    }
};

UnixDecisionChannel::UnixDecisionChannel(Settings settings, SystemLogSink* log)
    : settings_(std::move(settings)), log_(log)
{}

UnixDecisionChannel::~UnixDecisionChannel()
{
    while (!connections_.empty()) close(connections_.begin()->first);
}

quint64 UnixDecisionChannel::connect(DecisionChannelListener* listener)
{
    const quint64 id = ++next_;
    auto c = std::make_shared<Connection>();
    c->id = id;
    c->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    connections_[id] = c;

    QPointer<QObject> guard(dynamic_cast<QObject*>(listener));
    const bool guarded = guard;
    // Reports reach the listener on the main thread, never after close() and never after a QObject listener died.
    auto report = [c, listener, guard, guarded](std::function<void(DecisionChannelListener*)> what) {
        MainExecutor::post([c, listener, guard, guarded, what = std::move(what)] {
            if (c->closed.load() || (guarded && !guard)) return;
            what(listener);
        });
    };
    SystemLogSink* log = log_;
    const Settings settings = settings_;
    auto logLine = [log](SystemLogLevel level, const QString& line) {
        if (!log) return;
        MainExecutor::post([log, level, line] { log->write(level, line); });
    };

    c->thread = std::thread([c, report, settings, logLine] {
        auto end = [&](const QString& why) {
            logLine(SystemLogLevel::error, QStringLiteral("decision channel: %1").arg(why));
            report([id = c->id](DecisionChannelListener* l) { l->connectionEnded(id); });
        };
        const int control = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (control < 0) return end(QStringLiteral("socket: %1").arg(errnoText(errno)));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = pathBytes(settings.socketPath);
        if (std::size_t(path.size()) >= sizeof addr.sun_path) {
            ::close(control);
            return end(QStringLiteral("control socket path too long"));
        }
        std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
        if (::connect(control, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            const int err = errno;
            ::close(control);
            return end(
                QStringLiteral("the filter is not reachable at %1: %2").arg(settings.socketPath, errnoText(err)));
        }
        const QString refusal = filterPeerRefusal(unixPeerOf(control), settings.filterUid, settings.filterProgram);
        if (!refusal.isEmpty()) {
            ::close(control);
            return end(QStringLiteral("the peer at %1 was refused: %2").arg(settings.socketPath, refusal));
        }
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            ::close(control);
            return end(QStringLiteral("socketpair: %1").arg(errnoText(errno)));
        }
        const QByteArray message = filterRegisterMessage();
        iovec iov{const_cast<char*>(message.constData()), std::size_t(message.size())};
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = space;
        msg.msg_controllen = sizeof space;
        cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
        cmsg->cmsg_level = SOL_SOCKET;
        cmsg->cmsg_type = SCM_RIGHTS;
        cmsg->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(cmsg), &pair[1], sizeof(int));
        const ssize_t sent = sendmsg(control, &msg, MSG_NOSIGNAL);
        const int sendErr = errno;
        ::close(pair[1]);  // the filter holds it now
        ::close(control);  // the registration travels with the pair alone
        if (sent < 0) {
            ::close(pair[0]);
            return end(QStringLiteral("registering: %1").arg(errnoText(sendErr)));
        }
        c->decision.store(pair[0]);
        logLine(SystemLogLevel::info, QStringLiteral("decision channel: registered with the filter"));

        QByteArray buf(int(kMaxMessageBytes) + 1, Qt::Uninitialized);
        for (;;) {
            pollfd fds[2] = {{pair[0], POLLIN, 0}, {c->wake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return end(QStringLiteral("poll: %1").arg(errnoText(errno)));
            }
            if (fds[1].revents) return;  // closed by us: no report
            const ssize_t n = recv(pair[0], buf.data(), std::size_t(buf.size()), MSG_DONTWAIT | MSG_TRUNC);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return end(QStringLiteral("the filter's connection failed: %1").arg(errnoText(errno)));
            }
            if (n == 0) return end(QStringLiteral("the filter closed the connection"));
            const std::optional<FilterQuestion> q =
                n <= kMaxMessageBytes ? decodeFilterQuestion(buf.left(int(n))) : std::nullopt;
            if (!q) {
                logLine(SystemLogLevel::error,
                        QStringLiteral("decision channel: a message not understood was ignored"));
                continue;
            }
            report([id = c->id, question = *q](DecisionChannelListener* l) { l->questionArrived(id, question); });
        }
    });
    return id;
}

void UnixDecisionChannel::close(quint64 connection)
{
    auto it = connections_.find(connection);
    if (it == connections_.end()) return;
    std::shared_ptr<Connection> c = it->second;
    connections_.erase(it);
    c->closed.store(true);
    const quint64 one = 1;
    (void)!write(c->wake, &one, sizeof one);
    if (c->thread.joinable()) c->thread.join();
    // Closing our end (in the destructor, once the last report has gone) ends the registration at the filter.
    if (const int fd = c->decision.exchange(-1); fd >= 0) ::close(fd);
}

void UnixDecisionChannel::reply(quint64 connection, quint64 question, bool allow)
{
    auto it = connections_.find(connection);
    if (it == connections_.end()) return;
    const int fd = it->second->decision.load();
    if (fd < 0) return;
    const QByteArray message = encodeFilterReply(question, allow);
    // Never blocks the main thread; a full or broken channel means the filter lets the flow through.
    if (send(fd, message.constData(), std::size_t(message.size()), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && log_)
        log_->write(SystemLogLevel::error,
                    QStringLiteral("decision channel: reply %1 not sent: %2").arg(question).arg(errnoText(errno)));
}

}  // namespace tc
