#include "filter-extension/queue_source.h"

#include "filter-extension/daemon/filter_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter.h>
#include <linux/netfilter/nfnetlink_queue.h>
#include <sys/socket.h>
#include <vector>

extern "C" {
#include <libnetfilter_queue/libnetfilter_queue.h>
}

namespace tc::filter {

QueueSource::~QueueSource()
{
    if (nl_) mnl_socket_close(nl_);
}

int QueueSource::fd() const
{
    return nl_ ? mnl_socket_get_fd(nl_) : -1;
}

bool QueueSource::request(nlmsghdr* nlh)
{
    static std::uint32_t seq = 0;
    nlh->nlmsg_flags |= NLM_F_ACK;
    nlh->nlmsg_seq = ++seq;
    if (mnl_socket_sendto(nl_, nlh, nlh->nlmsg_len) < 0) return false;
    std::vector<char> buf(MNL_SOCKET_BUFFER_SIZE);
    const ssize_t n = mnl_socket_recvfrom(nl_, buf.data(), buf.size());
    if (n < 0) return false;
    return mnl_cb_run(buf.data(), std::size_t(n), nlh->nlmsg_seq, portId_, nullptr, nullptr) >= 0;
}

std::optional<QString> QueueSource::open(int number)
{
    number_ = number;
    // Blocking while the queue is set up, so each step's acknowledgement can be read; non-blocking after.
    nl_ = mnl_socket_open2(NETLINK_NETFILTER, SOCK_CLOEXEC);
    if (!nl_) return QStringLiteral("netlink socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (mnl_socket_bind(nl_, 0, MNL_SOCKET_AUTOPID) < 0)
        return QStringLiteral("netlink bind: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    portId_ = mnl_socket_get_portid(nl_);

    std::vector<char> buf(MNL_SOCKET_BUFFER_SIZE);
    nlmsghdr* nlh = nfq_nlmsg_put(buf.data(), NFQNL_MSG_CONFIG, std::uint32_t(number));
    nfq_nlmsg_cfg_put_cmd(nlh, AF_INET, NFQNL_CFG_CMD_BIND);
    if (!request(nlh))
        return QStringLiteral("binding queue %1: %2").arg(number).arg(QString::fromLocal8Bit(std::strerror(errno)));

    nlh = nfq_nlmsg_put(buf.data(), NFQNL_MSG_CONFIG, std::uint32_t(number));
    nfq_nlmsg_cfg_put_params(nlh, NFQNL_COPY_PACKET, kCopyRange);
    nfq_nlmsg_cfg_put_qmaxlen(nlh, kMaxQueueLength);
    mnl_attr_put_u32(nlh, NFQA_CFG_FLAGS, htonl(NFQA_CFG_F_FAIL_OPEN));
    mnl_attr_put_u32(nlh, NFQA_CFG_MASK, htonl(NFQA_CFG_F_FAIL_OPEN));
    if (!request(nlh))
        return QStringLiteral("configuring queue %1: %2").arg(number).arg(QString::fromLocal8Bit(std::strerror(errno)));
    fcntl(mnl_socket_get_fd(nl_), F_SETFL, fcntl(mnl_socket_get_fd(nl_), F_GETFL) | O_NONBLOCK);
    // A larger receive buffer rides out bursts; ENOBUFS is still survived.
    int size = 1 << 21;
    setsockopt(mnl_socket_get_fd(nl_), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return std::nullopt;
}

namespace {
struct Receiving {
    const QueueSource::PacketHandler* handler;
};

int onPacket(const nlmsghdr* nlh, void* data)
{
    auto* r = static_cast<Receiving*>(data);
    nlattr* attr[NFQA_MAX + 1] = {};
    if (nfq_nlmsg_parse(nlh, attr) < 0 || !attr[NFQA_PACKET_HDR]) return MNL_CB_OK;
    const auto* ph = static_cast<const nfqnl_msg_packet_hdr*>(mnl_attr_get_payload(attr[NFQA_PACKET_HDR]));
    const std::uint32_t id = ntohl(ph->packet_id);
    const std::uint8_t* payload = nullptr;
    std::size_t size = 0;
    if (attr[NFQA_PAYLOAD]) {
        payload = static_cast<const std::uint8_t*>(mnl_attr_get_payload(attr[NFQA_PAYLOAD]));
        size = mnl_attr_get_payload_len(attr[NFQA_PAYLOAD]);
    }
    (*r->handler)(id, payload, size);
    return MNL_CB_OK;
}
}  // namespace

void QueueSource::receive(const PacketHandler& handler)
{
    std::vector<char> buf(0xffff + (MNL_SOCKET_BUFFER_SIZE / 2));
    Receiving r{&handler};
    for (;;) {
        const ssize_t n = mnl_socket_recvfrom(nl_, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EINTR) continue;
            if (errno == ENOBUFS) {
                // The kernel dropped messages (the queue overflowed into a full buffer): fail-open let them
                // pass or they will be retransmitted. Keep going.
                writeLog(LogLevel::warning, "filter", QStringLiteral("queue receive: ENOBUFS (packets were lost); continuing"));
                continue;
            }
            writeLog(LogLevel::error, "filter", QStringLiteral("queue receive: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        mnl_cb_run(buf.data(), std::size_t(n), 0, portId_, onPacket, &r);
    }
}

void QueueSource::verdict(std::uint32_t packetId, bool accept)
{
    char buf[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* nlh = nfq_nlmsg_put(buf, NFQNL_MSG_VERDICT, std::uint32_t(number_));
    nfq_nlmsg_verdict_put(nlh, int(packetId), accept ? NF_ACCEPT : NF_DROP);
    if (mnl_socket_sendto(nl_, nlh, nlh->nlmsg_len) < 0)
        writeLog(LogLevel::error, "filter", QStringLiteral("verdict for packet %1: %2").arg(packetId).arg(QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace tc::filter
