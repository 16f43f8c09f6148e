#include "platform/sock_diag.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tc {

namespace {

// NLMSG_OK with the length kept signed: NLMSG_NEXT takes it below zero when a message's padding runs past the end of
// the datagram, which then ends the walk; an unsigned length would wrap and read on.
bool wholeMessageAt(const nlmsghdr* header, int remaining)
{
    return remaining >= int(sizeof(nlmsghdr)) && header->nlmsg_len >= sizeof(nlmsghdr)
           && header->nlmsg_len <= unsigned(remaining);
}

}  // namespace

SockDiag::SockDiag() = default;

SockDiag::~SockDiag()
{
    if (fd_ >= 0) ::close(fd_);
}

bool SockDiag::open(std::chrono::milliseconds receiveLimit)
{
    if (fd_ >= 0) return true;
    fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd_ < 0) return false;
    if (receiveLimit.count() > 0) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(receiveLimit).count();
        timeval limit{static_cast<time_t>(micros / 1'000'000), static_cast<suseconds_t>(micros % 1'000'000)};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    return true;
}

inet_diag_req_v2 SockDiag::request(int family, int protocol)
{
    inet_diag_req_v2 request{};
    request.sdiag_family = static_cast<__u8>(family);
    request.sdiag_protocol = static_cast<__u8>(protocol);
    request.idiag_states = ~0u;
    return request;
}

bool SockDiag::ask(const inet_diag_req_v2& request, bool dump, const Visit& visit)
{
    if (fd_ < 0) return false;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
    message.header.nlmsg_seq = ++sequence_;
    message.request = request;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        sent = ::sendto(fd_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof message)) return false;

    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        int remaining = static_cast<int>(n);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); wholeMessageAt(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_seq != message.header.nlmsg_seq)
                continue;  // a late answer to an earlier request that timed out
            if (header->nlmsg_type == NLMSG_DONE) return true;
            // NLMSG_ERROR (ENOENT for a lookup of a socket that is not there), or something that is no socket.
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return false;
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            const int attributesLength = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(inet_diag_msg)));
            visit(*socket, reinterpret_cast<const rtattr*>(socket + 1), attributesLength);
            if (!dump) return true;
        }
    }
}

bool SockDiag::lookUpEach(const inet_diag_req_v2* requests, int count, const Found& found)
{
    if (fd_ < 0 || count <= 0) return false;
    count = std::min(count, kMaxLookups);
    struct Message {
        nlmsghdr header;
        inet_diag_req_v2 request;
    };
    static_assert(sizeof(Message) == NLMSG_ALIGN(sizeof(Message)), "requests follow each other unpadded");
    Message messages[kMaxLookups];
    const quint32 first = sequence_ + 1;
    for (int i = 0; i < count; ++i) {
        std::memset(&messages[i], 0, sizeof messages[i]);
        messages[i].header.nlmsg_len = sizeof(Message);
        messages[i].header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        messages[i].header.nlmsg_flags = NLM_F_REQUEST;
        messages[i].header.nlmsg_seq = ++sequence_;
        messages[i].request = requests[i];
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    const size_t length = sizeof(Message) * size_t(count);
    ssize_t sent;
    do {
        sent = ::sendto(fd_, messages, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(length)) return false;

    // The kernel has answered every request by the time the message is taken: what is not queued now never comes.
    constexpr size_t kAnswerBytes = 1024;
    alignas(nlmsghdr) char answers[kMaxLookups][kAnswerBytes];
    iovec parts[kMaxLookups];
    mmsghdr received[kMaxLookups];
    for (int i = 0; i < count; ++i) {
        parts[i] = {answers[i], kAnswerBytes};
        std::memset(&received[i], 0, sizeof received[i]);
        received[i].msg_hdr.msg_iov = &parts[i];
        received[i].msg_hdr.msg_iovlen = 1;
    }
    int taken;
    do {
        taken = ::recvmmsg(fd_, received, unsigned(count), MSG_DONTWAIT, nullptr);
    } while (taken < 0 && errno == EINTR);
    for (int i = 0; i < taken; ++i) {
        if (received[i].msg_hdr.msg_flags & MSG_TRUNC) continue;
        int remaining = static_cast<int>(received[i].msg_len);
        for (auto* header = reinterpret_cast<nlmsghdr*>(answers[i]); wholeMessageAt(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            const quint32 index = header->nlmsg_seq - first;
            if (index >= quint32(count)) continue;  // a late answer to an earlier request
            if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY && header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                found(int(index), static_cast<const inet_diag_msg*>(NLMSG_DATA(header)));
            } else if (header->nlmsg_type == NLMSG_ERROR) {
                found(int(index), nullptr);  // ENOENT: no such socket
            }
        }
    }
    return true;
}

}  // namespace tc
