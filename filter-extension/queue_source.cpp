#include "filter-extension/queue_source.h"

#include "filter-extension/daemon/filter_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <libmnl/libmnl.h>
#include <linux/netfilter.h>
#include <linux/netfilter/nfnetlink_queue.h>
#include <sys/socket.h>
#include <vector>

extern "C" {
#include <libnetfilter_queue/libnetfilter_queue.h>
}

namespace tc::filter {

int QueueSource::fd() const { return socket_.fd(); }

std::optional<QString> QueueSource::open(int number)
{
    number_ = number;
    // Blocking while the queue is set up, so each step's acknowledgement can be read; non-blocking after.
    if (std::optional<QString> error = socket_.open()) return error;

    std::vector<char> buf(MNL_SOCKET_BUFFER_SIZE);
    nlmsghdr* nlh = nfq_nlmsg_put(buf.data(), NFQNL_MSG_CONFIG, std::uint32_t(number));
    nfq_nlmsg_cfg_put_cmd(nlh, AF_INET, NFQNL_CFG_CMD_BIND);
    if (const int error = socket_.request(nlh))
        return QStringLiteral("binding queue %1: %2").arg(number).arg(errnoText(error));

    // Fail-open stays off: it would let packets through unexamined whenever the queue is full.
    auto configure = [&](std::uint32_t flags) {
        nlmsghdr* cfg = nfq_nlmsg_put(buf.data(), NFQNL_MSG_CONFIG, std::uint32_t(number));
        nfq_nlmsg_cfg_put_params(cfg, NFQNL_COPY_PACKET, kCopyRange);
        nfq_nlmsg_cfg_put_qmaxlen(cfg, kMaxQueueLength);
        mnl_attr_put_u32(cfg, NFQA_CFG_FLAGS, htonl(flags));
        mnl_attr_put_u32(cfg, NFQA_CFG_MASK, htonl(NFQA_CFG_F_FAIL_OPEN | NFQA_CFG_F_UID_GID));
        return socket_.request(cfg);
    };
    socketUids_ = configure(NFQA_CFG_F_UID_GID) == 0;
    if (!socketUids_)
        if (const int error = configure(0))
            return QStringLiteral("configuring queue %1: %2").arg(number).arg(errnoText(error));
    // Room for a full queue of messages, so that a burst waits in the queue rather than being lost.
    socket_.receiveWithoutWaiting(1 << 23);
    return std::nullopt;
}

namespace {
struct Receiving {
    const QueueSource::PacketHandler* handler;
    bool socketUids;
    std::uint64_t* packets;
};

int onPacket(const nlmsghdr* nlh, void* data)
{
    auto* r = static_cast<Receiving*>(data);
    nlattr* attr[NFQA_MAX + 1] = {};
    if (nfq_nlmsg_parse(nlh, attr) < 0 || !attr[NFQA_PACKET_HDR]) return MNL_CB_OK;
    const auto* ph = static_cast<const nfqnl_msg_packet_hdr*>(mnl_attr_get_payload(attr[NFQA_PACKET_HDR]));
    const std::uint32_t id = ntohl(ph->packet_id);
    ++*r->packets;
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
    if (attr[NFQA_MARK]) info.packetMark = ntohl(mnl_attr_get_u32(attr[NFQA_MARK]));
    (*r->handler)(id, payload, size, info);
    return MNL_CB_OK;
}
}  // namespace

void QueueSource::receive(const PacketHandler& handler)
{
    std::vector<char>& buf = buffer_;
    if (buf.empty()) buf.resize(0xffff + (MNL_SOCKET_BUFFER_SIZE / 2));
    Receiving r{&handler, socketUids_, &packets_};
    for (;;) {
        const ssize_t n = mnl_socket_recvfrom(socket_.raw(), buf.data(), buf.size());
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
            writeLog(LogLevel::error, "filter", QStringLiteral("queue receive: %1").arg(errnoText(errno)));
            return;
        }
        mnl_cb_run(buf.data(), std::size_t(n), 0, socket_.portId(), onPacket, &r);
    }
}

void QueueSource::verdict(std::uint32_t packetId, bool accept)
{
    char buf[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* nlh = nfq_nlmsg_put(buf, NFQNL_MSG_VERDICT, std::uint32_t(number_));
    nfq_nlmsg_verdict_put(nlh, int(packetId), accept ? NF_ACCEPT : NF_DROP);
    if (mnl_socket_sendto(socket_.raw(), nlh, nlh->nlmsg_len) < 0)
        writeLog(LogLevel::error, "filter",
                 QStringLiteral("verdict for packet %1: %2").arg(packetId).arg(errnoText(errno)));
}

}  // namespace tc::filter
