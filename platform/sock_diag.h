#pragma once

// Questions to the kernel's socket diagnostics (NETLINK_SOCK_DIAG) about inet sockets: one netlink socket, one
// inet_diag_req_v2 request at a time, and the walk over the sockets the answer reports. No privilege is needed
// for the sockets of one's own network namespace.

#include <QtGlobal>

#include <chrono>
#include <functional>

#include <linux/inet_diag.h>

struct rtattr;

namespace tc {

class SockDiag {
public:
    SockDiag();
    ~SockDiag();
    SockDiag(const SockDiag&) = delete;
    SockDiag& operator=(const SockDiag&) = delete;

    // Opens the netlink socket unless it is open already; a non-zero `receiveLimit` bounds each wait for the
    // kernel's answer. False when the socket cannot be opened.
    bool open(std::chrono::milliseconds receiveLimit = {});

    // A request for the sockets of `family` (AF_INET, AF_INET6) and `protocol` (IPPROTO_TCP, IPPROTO_UDP) in every
    // state; the caller fills in the rest (the socket's id for an exact lookup, extensions).
    static inet_diag_req_v2 request(int family, int protocol);

    // One socket of an answer: its message, and the attributes that follow it (`attributesLength` bytes).
    using Visit = std::function<void(const inet_diag_msg& socket, const rtattr* attributes, int attributesLength)>;

    // Sends `request` on the open socket and calls `visit` for each socket of the answer: with `dump`, every
    // socket the request matches, to the end of the answer; without, the one socket its id names. True when the
    // answer was taken whole; false when the request could not be sent, the kernel refused it (for a lookup: no
    // such socket), a wait timed out or the answer held something other than sockets. Answers to earlier requests
    // that came too late are skipped.
    bool ask(const inet_diag_req_v2& request, bool dump, const Visit& visit);

    // At most this many requests go in one lookUpEach().
    static constexpr int kMaxLookups = 64;

    // What the kernel said of the request at `index`: the socket it found, or null for none.
    using Found = std::function<void(int index, const inet_diag_msg* socket)>;

    // Exact lookups of up to kMaxLookups sockets in two system calls: every request goes in one message to the
    // kernel, which answers them while it takes the message, and the answers are taken together. Calls `found`
    // once for each request that was answered; a request whose answer did not fit the receive buffer is not
    // reported (ask() it again). False when nothing could be sent.
    bool lookUpEach(const inet_diag_req_v2* requests, int count, const Found& found);

private:
    int fd_ = -1;
    quint32 sequence_ = 0;
};

}  // namespace tc
