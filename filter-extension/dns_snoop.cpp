#include "filter-extension/dns_snoop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc::filter {

namespace {

// Keeps IPv4 and IPv6 UDP packets from or to port 53 (not later IPv4 fragments), whole; drops the rest.
// The packet socket hands over the network header first. Jumps count instructions after the next one.
constexpr sock_filter kDnsOnly[] = {
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, std::uint32_t(SKF_AD_OFF + SKF_AD_PROTOCOL)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 9),
    // IPv4
    BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 9),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_UDP, 0, 15),
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 6),
    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x1fff, 13, 0),
    BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),
    BPF_STMT(BPF_LD | BPF_H | BPF_IND, 0),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 53, 9, 0),
    BPF_STMT(BPF_LD | BPF_H | BPF_IND, 2),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 53, 7, 8),
    // IPv6 (the UDP header right after the fixed header)
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IPV6, 0, 7),
    BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 6),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_UDP, 0, 5),
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 40),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 53, 2, 0),
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 42),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 53, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, 0xffff),
    BPF_STMT(BPF_RET | BPF_K, 0),
};

}  // namespace

DnsSnoop::~DnsSnoop()
{
    if (fd_ >= 0) ::close(fd_);
}

std::optional<QString> DnsSnoop::open()
{
    fd_ = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
    if (fd_ < 0) return QStringLiteral("packet socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    const sock_fprog program{std::uint16_t(std::size(kDnsOnly)), const_cast<sock_filter*>(kDnsOnly)};
    if (setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        return QStringLiteral("packet filter: %1").arg(QString::fromLocal8Bit(std::strerror(err)));
    }
    int size = 1 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return std::nullopt;
}

void DnsSnoop::drain(DnsNames& names)
{
    if (fd_ < 0) return;
    static thread_local std::uint8_t buf[65536];
    for (;;) {
        sockaddr_ll from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN, or a lost copy (the socket's buffer overflowed): nothing else to do
        }
        // Questions are taken as they leave, answers as they arrive; loopback shows each packet both ways.
        if (from.sll_pkttype == PACKET_OUTGOING)
            names.packet(buf, std::size_t(n), true, DnsNames::Clock::now());
        else if (from.sll_pkttype == PACKET_HOST)
            names.packet(buf, std::size_t(n), false, DnsNames::Clock::now());
    }
}

}  // namespace tc::filter
