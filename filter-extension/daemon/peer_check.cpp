#include "filter-extension/daemon/peer_check.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/socket.h>
#include <unistd.h>

namespace tc::filter {

std::optional<quint64> processStartTime(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stat = f.readAll();
    // The command name may hold spaces and parentheses: fields count from the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state is field 3 of the line, starttime field 22 → index 19 here.
    if (fields.size() < 20) return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    if (!ok) return std::nullopt;
    return start;
}

std::optional<PeerIdentity> identifyPeer(int socketFd)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred || cred.pid <= 0)
        return std::nullopt;
    const std::optional<quint64> before = processStartTime(cred.pid);
    if (!before) return std::nullopt;
    char buf[PATH_MAX + 1];
    const QByteArray link = QStringLiteral("/proc/%1/exe").arg(cred.pid).toLatin1();
    const ssize_t n = readlink(link.constData(), buf, PATH_MAX);
    if (n <= 0) return std::nullopt;
    const std::optional<quint64> after = processStartTime(cred.pid);
    if (!after || *after != *before) return std::nullopt;
    return PeerIdentity{cred.pid, cred.uid, QFile::decodeName(QByteArray(buf, int(n)))};
}

QString peerRefusal(const std::optional<PeerIdentity>& peer, uid_t uid, const QString& executable)
{
    if (!peer) return QStringLiteral("the peer cannot be identified");
    if (peer->uid != uid) return QStringLiteral("pid %1 runs as uid %2, not %3").arg(peer->pid).arg(peer->uid).arg(uid);
    if (peer->executable != executable)
        return QStringLiteral("pid %1 runs %2, not %3").arg(peer->pid).arg(peer->executable, executable);
    return {};
}

}  // namespace tc::filter
