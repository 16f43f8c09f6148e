#pragma once

// Who listens on a loopback TCP port: read from the kernel's socket tables (/proc/net/tcp and
// /proc/net/tcp6). Used to check a local peer before a secret is sent to it.

#include <QByteArray>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace tc {

struct LoopbackListeners {
    // The uids of the listening sockets on `port` that a connection to 127.0.0.1 can reach: bound to
    // 127.0.0.1 or 0.0.0.0 in `tcpTable`, to ::ffff:127.0.0.1 or :: in `tcp6Table` (the texts of
    // /proc/net/tcp and /proc/net/tcp6). Lines that cannot be parsed are ignored.
    static std::vector<uid_t> listenerUids(quint16 port, const QByteArray& tcpTable, const QByteArray& tcp6Table);

    // True when at least one such listener exists and every one of them belongs to `uid`.
    static bool onlyOwnedBy(quint16 port, uid_t uid, const QByteArray& tcpTable, const QByteArray& tcp6Table);

    // onlyOwnedBy() on the live tables and this process's real uid. False when the tables cannot be read.
    static bool isOwnListener(quint16 port);
};

}  // namespace tc
