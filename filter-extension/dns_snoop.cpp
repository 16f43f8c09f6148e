#include "filter-extension/dns_snoop.h"

#include "filter-extension/daemon/filter_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <libmnl/libmnl.h>
#include <linux/netfilter.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_log.h>
#include <sys/socket.h>

namespace tc::filter {

namespace {

constexpr std::uint16_t kLogConfig = (NFNL_SUBSYS_ULOG << 8) | NFULNL_MSG_CONFIG;
constexpr std::uint16_t kLogPacket = (NFNL_SUBSYS_ULOG << 8) | NFULNL_MSG_PACKET;

struct Draining {
    DnsNames* names;
    DnsNames::Clock::time_point now;
};

int onLogged(const nlmsghdr* nlh, void* data)
{
    if (nlh->nlmsg_type != kLogPacket) return MNL_CB_OK;
    const nlattr* attr[NFULA_MAX + 1] = {};
    const auto collect = [](const nlattr* a, void* out) {
        const int type = mnl_attr_get_type(a);
        if (type >= 0 && type <= NFULA_MAX) static_cast<const nlattr**>(out)[type] = a;
        return MNL_CB_OK;
    };
    if (mnl_attr_parse(nlh, sizeof(nfgenmsg), collect, attr) < 0 || !attr[NFULA_PACKET_HDR] || !attr[NFULA_PAYLOAD] ||
        mnl_attr_get_payload_len(attr[NFULA_PACKET_HDR]) < sizeof(nfulnl_msg_packet_hdr))
        return MNL_CB_OK;
    const auto* header = static_cast<const nfulnl_msg_packet_hdr*>(mnl_attr_get_payload(attr[NFULA_PACKET_HDR]));
    const bool leaving = header->hook == NF_INET_LOCAL_OUT;
    if (!leaving && header->hook != NF_INET_LOCAL_IN) return MNL_CB_OK;
    std::optional<std::uint32_t> uid;
    if (attr[NFULA_UID]) uid = ntohl(mnl_attr_get_u32(attr[NFULA_UID]));
    const auto* r = static_cast<const Draining*>(data);
    r->names->packet(static_cast<const std::uint8_t*>(mnl_attr_get_payload(attr[NFULA_PAYLOAD])),
                     mnl_attr_get_payload_len(attr[NFULA_PAYLOAD]), leaving, leaving ? uid : std::nullopt, r->now);
    return MNL_CB_OK;
}

}  // namespace

std::optional<QString> DnsSnoop::open(int group)
{
    if (std::optional<QString> error = socket_.open()) return error;
    char buf[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* nlh = NetfilterSocket::put(buf, kLogConfig, 0, AF_UNSPEC, std::uint16_t(group));
    const nfulnl_msg_config_cmd bind{NFULNL_CFG_CMD_BIND};
    mnl_attr_put(nlh, NFULA_CFG_CMD, sizeof bind, &bind);
    if (const int error = socket_.request(nlh))
        return QStringLiteral("binding log group %1: %2").arg(group).arg(errnoText(error));

    // Whole packets, each handed over at once (the kernel would otherwise gather them for up to a second).
    nlh = NetfilterSocket::put(buf, kLogConfig, 0, AF_UNSPEC, std::uint16_t(group));
    const nfulnl_msg_config_mode mode{htonl(0xffff), NFULNL_COPY_PACKET, 0};
    mnl_attr_put(nlh, NFULA_CFG_MODE, sizeof mode, &mode);
    mnl_attr_put_u32(nlh, NFULA_CFG_QTHRESH, htonl(1));
    mnl_attr_put_u32(nlh, NFULA_CFG_TIMEOUT, htonl(0));
    if (const int error = socket_.request(nlh))
        return QStringLiteral("configuring log group %1: %2").arg(group).arg(errnoText(error));

    socket_.receiveWithoutWaiting(1 << 22);
    return std::nullopt;
}

void DnsSnoop::drain(DnsNames& names, SystemResolvers& resolvers)
{
    if (!socket_.isOpen()) return;
    const DnsNames::Clock::time_point now = DnsNames::Clock::now();
    if (resolvers.refresh(now)) names.setServers(resolvers.servers());
    if (buffer_.empty()) buffer_.resize(0xffff + MNL_SOCKET_BUFFER_SIZE);
    Draining d{&names, now};
    for (;;) {
        const ssize_t n = mnl_socket_recvfrom(socket_.raw(), buffer_.data(), buffer_.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOBUFS) {
                // The socket's buffer overflowed and the kernel dropped copies: names of those answers are not
                // learned. Said once.
                if (!lossLogged_)
                    writeLog(LogLevel::warning, "filter",
                             QStringLiteral("DNS log: copies of packets were lost; continuing"));
                lossLogged_ = true;
                continue;
            }
            return;  // EAGAIN: nothing else waits
        }
        mnl_cb_run(buffer_.data(), std::size_t(n), 0, socket_.portId(), onLogged, &d);
    }
}

}  // namespace tc::filter
