#pragma once

// Sending and receiving one datagram on a SOCK_SEQPACKET Unix socket, descriptors beside it, without mistaking
// an empty datagram for the end of the connection (both read as 0 bytes). Header-only, like unix_peer.h, because the filter program and the
// application both use it and the filter links nothing of the application.
//
// A read of 0 bytes is the end only when the peer has shut its side down (POLLRDHUP) and nothing but empty
// datagrams may still be queued (SIOCINQ counts 0 bytes): an empty datagram from a live peer is `empty`, and one
// queued before a peer's end is read as the end, which loses nothing.

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <vector>

namespace tc {

struct UnixDatagram {
    enum class Kind {
        message,  // bytes (maybe with descriptors)
        empty,    // a datagram of no bytes and no descriptors: ignore it
        ended,    // the peer closed its side
        none,     // nothing queued now (EAGAIN)
        failed,   // the socket failed (`error`)
    };
    Kind kind = Kind::none;
    QByteArray bytes;        // at most maxBytes
    bool truncated = false;  // the datagram or its descriptors did not fit
    std::vector<int> fds;    // every descriptor received (SCM_RIGHTS, close-on-exec): the caller closes them
    int error = 0;
};

// Receives one datagram without blocking; descriptors only when `maxFds` > 0.
inline UnixDatagram receiveUnixDatagram(int fd, std::size_t maxBytes, int maxFds = 0)
{
    UnixDatagram out;
    out.bytes.resize(qsizetype(maxBytes) + 1);
    iovec iov{out.bytes.data(), std::size_t(out.bytes.size())};
    std::vector<char> control(maxFds > 0 ? CMSG_SPACE(sizeof(int) * std::size_t(maxFds)) : 0);
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (!control.empty()) {
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
    }
    ssize_t n;
    do {
        n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        out.bytes.clear();
        out.error = errno;
        out.kind = (errno == EAGAIN || errno == EWOULDBLOCK) ? UnixDatagram::Kind::none : UnixDatagram::Kind::failed;
        return out;
    }
    if (!control.empty()) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int received = -1;
                std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                out.fds.push_back(received);
            }
        }
    }
    out.truncated = (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || std::size_t(n) > maxBytes;
    out.bytes.resize(qsizetype(std::min<std::size_t>(std::size_t(n), maxBytes)));
    if (n > 0 || !out.fds.empty() || out.truncated) {
        out.kind = UnixDatagram::Kind::message;
        return out;
    }
    pollfd p{fd, POLLRDHUP, 0};
    int queued = 0;
    const bool peerGone = poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    out.kind = peerGone && (ioctl(fd, SIOCINQ, &queued) != 0 || queued == 0) ? UnixDatagram::Kind::ended
                                                                             : UnixDatagram::Kind::empty;
    return out;
}

// Sends one datagram with `fds` beside it (SCM_RIGHTS); false (errno set) when it was not sent.
inline bool sendUnixDatagram(int fd, const QByteArray& bytes, const std::vector<int>& fds = {})
{
    iovec iov{const_cast<char*>(bytes.constData()), std::size_t(bytes.size())};
    std::vector<char> control(fds.empty() ? 0 : CMSG_SPACE(sizeof(int) * fds.size()));
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (!fds.empty()) {
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    return sendmsg(fd, &msg, MSG_NOSIGNAL) >= 0;
}

}  // namespace tc
