#include "network/firewall/filter_channel.h"

#include "platform/path_text.h"
#include "platform/main_executor.h"
#include "platform/root_owned_path.h"
#include "platform/system_log.h"
#include "platform/unix_datagram.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QPointer>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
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

// A connection to the filter's control socket whose peer passed the check; -1 with `why` otherwise. A full
// backlog makes connect wait, at most 5 s.
int connectToFilter(const FilterEndpoint& endpoint, QString* why)
{
    const int control = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (control < 0) {
        *why = QStringLiteral("socket: %1").arg(errnoText(errno));
        return -1;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = pathBytes(endpoint.socketPath);
    if (std::size_t(path.size()) >= sizeof addr.sun_path) {
        ::close(control);
        *why = QStringLiteral("control socket path too long");
        return -1;
    }
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    const timeval wait{5, 0};
    setsockopt(control, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (::connect(control, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(control);
        *why = QStringLiteral("the filter is not reachable at %1: %2").arg(endpoint.socketPath, errnoText(err));
        return -1;
    }
    const QString refusal = filterPeerRefusal(unixPeerOf(control, true), endpoint.filterUid, endpoint.filterProgram,
                                              endpoint.programPathProblem);
    if (!refusal.isEmpty()) {
        ::close(control);
        *why = QStringLiteral("the peer at %1 was refused: %2").arg(endpoint.socketPath, refusal);
        return -1;
    }
    return control;
}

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

std::optional<QString> decodeRegistrationRefused(const QByteArray& datagram)
{
    if (datagram.isEmpty() || datagram.size() > kMaxMessageBytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("op")).toString() != QLatin1String("registrationRefused")) return std::nullopt;
    const QJsonValue why = o.value(QStringLiteral("error"));
    return why.isString() ? why.toString() : QString();
}

QByteArray encodeFilterReply(quint64 question, bool allow)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), double(question));
    o.insert(QStringLiteral("allow"), allow);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray filterRegisterMessage() { return QByteArrayLiteral("{\"op\":\"registerDecisionEndpoint\"}"); }

QByteArray filterReplaceRulesMessage() { return QByteArrayLiteral("{\"op\":\"replaceRules\"}"); }

std::optional<RuleSaveResult> decodeRulesReplaced(const QByteArray& datagram)
{
    if (datagram.isEmpty() || datagram.size() > kMaxMessageBytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue ok = o.value(QStringLiteral("ok"));
    if (o.value(QStringLiteral("op")).toString() != QLatin1String("rulesReplaced") || !ok.isBool()) return std::nullopt;
    if (ok.toBool()) return RuleSaveResult{};
    // The user did not confirm, at the system's password prompt, a change that loosens the rules.
    if (o.value(QStringLiteral("confirmed")) == QJsonValue(false))
        return RuleSaveResult{RuleSaveResult::Status::refused, LookedUpText("firewall.rules.notConfirmed")};
    // The filter's own reason is its message, the same in every language.
    const QString why = o.value(QStringLiteral("error")).toString();
    return RuleSaveResult{RuleSaveResult::Status::refused,
                          LookedUpText("firewall.rules.refused",
                                       {LookedUpText::arg(why.isEmpty() ? LookedUpText("firewall.rules.noReasonGiven")
                                                                        : LookedUpText::verbatim(why))})};
}

QString filterPeerRefusal(const std::optional<UnixPeer>& peer, uid_t uid, const QString& executable,
                          const std::function<QString(const QString&)>& pathProblem)
{
    const bool takenOnUid = peer && peer->executableHidden && peer->uid == 0 && uid == 0 && geteuid() != 0;
    if (!takenOnUid)
        if (QString refusal = unixPeerRefusal(peer, uid, executable); !refusal.isEmpty()) return refusal;
    return pathProblem(executable);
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
        QString why;
        const int control = connectToFilter(settings, &why);
        if (control < 0) return end(why);
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            ::close(control);
            return end(QStringLiteral("socketpair: %1").arg(errnoText(errno)));
        }
        const bool sent = sendUnixDatagram(control, filterRegisterMessage(), {pair[1]});
        const int sendErr = errno;
        ::close(pair[1]);  // the filter holds it now
        ::close(control);  // the registration travels with the pair alone
        if (!sent) {
            ::close(pair[0]);
            return end(QStringLiteral("registering: %1").arg(errnoText(sendErr)));
        }
        c->decision.store(pair[0]);
        logLine(SystemLogLevel::info, QStringLiteral("decision channel: registered with the filter"));

        for (;;) {
            pollfd fds[2] = {{pair[0], POLLIN, 0}, {c->wake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return end(QStringLiteral("poll: %1").arg(errnoText(errno)));
            }
            if (fds[1].revents) return;  // closed by us: no report
            const UnixDatagram d = receiveUnixDatagram(pair[0], std::size_t(kMaxMessageBytes));
            switch (d.kind) {
            case UnixDatagram::Kind::none:
            case UnixDatagram::Kind::empty: continue;
            case UnixDatagram::Kind::ended: return end(QStringLiteral("the filter closed the connection"));
            case UnixDatagram::Kind::failed:
                return end(QStringLiteral("the filter's connection failed: %1").arg(errnoText(d.error)));
            case UnixDatagram::Kind::message: break;
            }
            if (const std::optional<QString> refused = d.truncated ? std::nullopt : decodeRegistrationRefused(d.bytes)) {
                logLine(SystemLogLevel::error, QStringLiteral("decision channel: %1").arg(*refused));
                report([id = c->id, why = *refused](DecisionChannelListener* l) { l->registrationRefused(id, why); });
                continue;
            }
            const std::optional<FilterQuestion> q = d.truncated ? std::nullopt : decodeFilterQuestion(d.bytes);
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

RuleSaveResult UnixRulesWriter::replaceRules(const QByteArray& fileBytes)
{
    // `why` is a looked-up text, or (a system call's error, a path) a verbatim one.
    auto failed = [](const LookedUpText& why) {
        return RuleSaveResult{RuleSaveResult::Status::failed,
                              LookedUpText("firewall.rules.notChanged", {LookedUpText::arg(why)})};
    };
    // The new file travels as a sealed memory file: what the filter reads is what was written here.
    const int file = memfd_create("tesmircontrol-rules", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) return failed(LookedUpText::verbatim(QStringLiteral("memfd_create: %1").arg(errnoText(errno))));
    bool written = true;
    for (qsizetype done = 0; written && done < fileBytes.size();) {
        const ssize_t w = ::write(file, fileBytes.constData() + done, std::size_t(fileBytes.size() - done));
        if (w < 0 && errno == EINTR) continue;
        written = w > 0;
        if (written) done += w;
    }
    if (!written || fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        const QString why = errnoText(errno);
        ::close(file);
        return failed(LookedUpText("firewall.rules.notPrepared", {LookedUpText::arg(why)}));
    }
    QString why;
    const int control = connectToFilter(settings_.endpoint, &why);
    if (control < 0) {
        ::close(file);
        return failed(LookedUpText::verbatim(why));
    }
    const bool sent = sendUnixDatagram(control, filterReplaceRulesMessage(), {file});
    const int sendErr = errno;
    ::close(file);
    if (!sent) {
        ::close(control);
        return failed(LookedUpText("firewall.rules.sendingFailed", {LookedUpText::arg(errnoText(sendErr))}));
    }
    // The answer, skipping anything else; bounded in time.
    QElapsedTimer waited;
    waited.start();
    std::optional<RuleSaveResult> answer;
    while (!answer) {
        const qint64 left = settings_.answerTimeoutMs - waited.elapsed();
        if (left <= 0) break;
        pollfd p{control, POLLIN, 0};
        if (poll(&p, 1, int(left)) < 0 && errno != EINTR) break;
        const UnixDatagram d = receiveUnixDatagram(control, std::size_t(kMaxMessageBytes));
        if (d.kind == UnixDatagram::Kind::ended || d.kind == UnixDatagram::Kind::failed) break;
        if (d.kind == UnixDatagram::Kind::message && !d.truncated) answer = decodeRulesReplaced(d.bytes);
    }
    ::close(control);
    if (!answer) return failed(LookedUpText("firewall.rules.noAnswer"));
    return *answer;
}

}  // namespace tc
