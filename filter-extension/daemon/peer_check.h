#pragma once

// Who is at the other end of a Unix socket: its uid (SO_PEERCRED) and the executable its process runs.
// SO_PEERCRED gives a pid that may be reused by the time /proc is read, so the process's start time is read
// before and after its executable: a change means another process took the pid, and the peer is refused.

#include <QString>

#include <optional>
#include <sys/types.h>

namespace tc::filter {

struct PeerIdentity {
    pid_t pid = 0;
    uid_t uid = 0;
    QString executable;  // the /proc/<pid>/exe target, exactly as the kernel gives it
};

// None when the peer cannot be identified for certain (no credentials, process gone, pid reused).
std::optional<PeerIdentity> identifyPeer(int socketFd);

// The start time (clock ticks since boot) of a process, from /proc/<pid>/stat; none when it is gone.
std::optional<quint64> processStartTime(pid_t pid);

// Empty when the peer is `uid` running `executable`; otherwise why it is refused. A deleted or replaced
// executable (" (deleted)") never matches.
QString peerRefusal(const std::optional<PeerIdentity>& peer, uid_t uid, const QString& executable);

}  // namespace tc::filter
