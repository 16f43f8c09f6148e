#pragma once

// Who is at the other end of a loopback TCP connection. Who listens on a port is read from the kernel's socket
// tables (/proc/net/tcp and /proc/net/tcp6), used to check a local peer before a secret is sent to it; who owns
// the client end of an accepted connection is asked of the kernel's socket diagnostics (sock_diag), used to serve
// only the user's own programs.

#include "platform/sock_diag.h"

#include <QByteArray>

#include <optional>
#include <sys/socket.h>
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

// Finds the owner of the client end of a connection that a loopback server accepted, by the connection's four
// addresses, in one exact lookup of the kernel's TCP socket table over a NETLINK_SOCK_DIAG socket (no dump, no
// privilege needed). One object per thread: the netlink socket is opened on first use and kept.
class LoopbackPeerOwner {
public:
    LoopbackPeerOwner();
    ~LoopbackPeerOwner();
    LoopbackPeerOwner(const LoopbackPeerOwner&) = delete;
    LoopbackPeerOwner& operator=(const LoopbackPeerOwner&) = delete;

    // The uid of the socket at `peer` that is connected to `local` (both IPv4 or both IPv6, as accept() and
    // getsockname() give them). None when the peer is not a loopback address, the kernel does not answer, or the
    // socket found belongs to no open file any more (closed by its program: its owner can no longer be told,
    // the kernel reports such sockets as root's).
    std::optional<uid_t> ownerOf(const sockaddr_storage& local, const sockaddr_storage& peer);
    // The same for a connected socket, its addresses read with getsockname() and getpeername().
    std::optional<uid_t> ownerOf(int connectedFd);
    // The owners of `count` peers connected to `local`, in one exchange with the kernel per SockDiag::kMaxLookups
    // peers (a peer whose answer is missing is asked again on its own): owners[i] is the owner of peers[i].
    void ownersOf(const sockaddr_storage& local, const sockaddr_storage* peers, int count,
                  std::optional<uid_t>* owners);

private:
    SockDiag diag_;
};

}  // namespace tc
