#pragma once

// Who is at the other end of a Unix socket: its uid (SO_PEERCRED) and the executable its process runs, and whether
// that is the peer expected. The filter program checks the application that registers with it, and the
// application checks the filter, with this one check; it is header-only because the filter links nothing of the
// application.
//
// SO_PEERCRED gives a pid that may be reused by the time /proc is read, so the process's start time is read before
// and after its executable: a change means another process took the pid, and the peer is not identified.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cerrno>
#include <climits>
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace tc {

struct UnixPeer {
    pid_t pid = 0;
    uid_t uid = 0;
    QString executable;  // the /proc/<pid>/exe target, exactly as the kernel gives it
    // The kernel would not show this process the peer's executable (a process of another user, root's
    // included, seen by an unprivileged one): `executable` is empty.
    bool executableHidden = false;
    quint64 startTime = 0;  // the process's start time (processStartTime), read around its executable
};

// The start time (clock ticks since boot) of a process, from /proc/<pid>/stat; none when it is gone.
inline std::optional<quint64> processStartTime(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stat = f.read(4096);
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

// None when the peer cannot be identified for certain (no credentials, process gone, pid reused). With
// `allowHiddenExecutable`, a peer whose executable the kernel will not show us is returned with executableHidden.
inline std::optional<UnixPeer> unixPeerOf(int socketFd, bool allowHiddenExecutable = false)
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
    const bool hidden = n < 0 && (errno == EACCES || errno == EPERM);
    if (n <= 0 && !(hidden && allowHiddenExecutable)) return std::nullopt;
    const std::optional<quint64> after = processStartTime(cred.pid);
    if (!after || *after != *before) return std::nullopt;
    if (n <= 0) return UnixPeer{cred.pid, cred.uid, {}, true, *after};
    return UnixPeer{cred.pid, cred.uid, QFile::decodeName(QByteArray(buf, int(n))), false, *after};
}

// Empty when `peer` is `uid` running `executable`; otherwise why it is refused. A deleted or replaced executable
// (" (deleted)") never matches.
inline QString unixPeerRefusal(const std::optional<UnixPeer>& peer, uid_t uid, const QString& executable)
{
    if (!peer) return QStringLiteral("the peer cannot be identified");
    if (peer->uid != uid) return QStringLiteral("pid %1 runs as uid %2, not %3").arg(peer->pid).arg(peer->uid).arg(uid);
    if (peer->executableHidden) return QStringLiteral("the executable of pid %1 cannot be read").arg(peer->pid);
    if (peer->executable != executable)
        return QStringLiteral("pid %1 runs %2, not %3").arg(peer->pid).arg(peer->executable, executable);
    return {};
}

}  // namespace tc
