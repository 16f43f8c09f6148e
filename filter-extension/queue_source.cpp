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

int QueueSource::fd() const { return nl_ ? mnl_socket_get_fd(nl_) : -1; }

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

    // Fail-open stays off: it would let packets through unexamined whenever the queue is full.
    auto configure = [&](std::uint32_t flags) {
        nlmsghdr* cfg = nfq_nlmsg_put(buf.data(), NFQNL_MSG_CONFIG, std::uint32_t(number));
        nfq_nlmsg_cfg_put_params(cfg, NFQNL_COPY_PACKET, kCopyRange);
        nfq_nlmsg_cfg_put_qmaxlen(cfg, kMaxQueueLength);
        mnl_attr_put_u32(cfg, NFQA_CFG_FLAGS, htonl(flags));
        mnl_attr_put_u32(cfg, NFQA_CFG_MASK, htonl(NFQA_CFG_F_FAIL_OPEN | NFQA_CFG_F_UID_GID));
        return request(cfg);
    };
    socketUids_ = configure(NFQA_CFG_F_UID_GID);
    if (!socketUids_ && !configure(0))
        return QStringLiteral("configuring queue %1: %2").arg(number).arg(QString::fromLocal8Bit(std::strerror(errno)));
    const int fd = mnl_socket_get_fd(nl_);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Room for a full queue of messages, so that a burst waits in the queue rather than being lost.
    int size = 1 << 23;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return std::nullopt;
}

namespace {
struct Receiving {
    const QueueSource::PacketHandler* handler;
    bool socketUids;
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
    PacketInfo info;
    if (r->socketUids) {
        info.fromSocket = attr[NFQA_UID] != nullptr;
        if (attr[NFQA_UID]) info.socketUid = ntohl(mnl_attr_get_u32(attr[NFQA_UID]));
    }
    if (attr[NFQA_IFINDEX_OUTDEV]) info.outInterface = ntohl(mnl_attr_get_u32(attr[NFQA_IFINDEX_OUTDEV]));
    (*r->handler)(id, payload, size, info);
    return MNL_CB_OK;
}
}  // namespace

void QueueSource::receive(const PacketHandler& handler)
{
    std::vector<char>& buf = buffer_;
    if (buf.empty()) buf.resize(0xffff + (MNL_SOCKET_BUFFER_SIZE / 2));
    Receiving r{&handler, socketUids_};
    for (;;) {
        const ssize_t n = mnl_socket_recvfrom(nl_, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EINTR) continue;
            if (errno == ENOBUFS) {
                // The kernel could not hand over some packets (our buffer was full) and dropped them: their
                // senders retransmit or see the loss. Keep going.
                writeLog(LogLevel::warning, "filter",
                         QStringLiteral("queue receive: ENOBUFS (packets were dropped); continuing"));
                continue;
            }
            writeLog(LogLevel::error, "filter",
                     QStringLiteral("queue receive: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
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
        writeLog(LogLevel::error, "filter",
                 QStringLiteral("verdict for packet %1: %2")
                     .arg(packetId)
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace tc::filter
