#include "filter-extension/netfilter_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <vector>

namespace tc::filter {

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

NetfilterSocket::~NetfilterSocket()
{
    if (nl_) mnl_socket_close(nl_);
}

int NetfilterSocket::fd() const { return nl_ ? mnl_socket_get_fd(nl_) : -1; }

std::optional<QString> NetfilterSocket::open()
{
    nl_ = mnl_socket_open2(NETLINK_NETFILTER, SOCK_CLOEXEC);
    if (!nl_) return QStringLiteral("netlink socket: %1").arg(errnoText(errno));
    if (mnl_socket_bind(nl_, 0, MNL_SOCKET_AUTOPID) < 0) {
        const int error = errno;
        mnl_socket_close(nl_);
        nl_ = nullptr;
        return QStringLiteral("netlink bind: %1").arg(errnoText(error));
    }
    portId_ = mnl_socket_get_portid(nl_);
    // The kernel answers within the send; should an answer never come, a request gives up rather than hang.
    const timeval wait{2, 0};
    setsockopt(mnl_socket_get_fd(nl_), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return std::nullopt;
}

nlmsghdr* NetfilterSocket::put(char* buffer, std::uint16_t type, std::uint16_t flags, std::uint8_t family,
                               std::uint16_t resId)
{
    nlmsghdr* nlh = mnl_nlmsg_put_header(buffer);
    nlh->nlmsg_type = type;
    nlh->nlmsg_flags = std::uint16_t(NLM_F_REQUEST | flags);
    auto* nfg = static_cast<nfgenmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(nfgenmsg)));
    nfg->nfgen_family = family;
    nfg->version = NFNETLINK_V0;
    nfg->res_id = htons(resId);
    return nlh;
}

void NetfilterSocket::receiveWithoutWaiting(int bufferBytes)
{
    const int socket = fd();
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
    if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) != 0)
        setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
}

namespace {
int eachDataMessage(const nlmsghdr* nlh, void* data)
{
    const auto* each = static_cast<const std::function<void(const nlmsghdr*)>*>(data);
    if (*each) (*each)(nlh);
    return MNL_CB_OK;
}
}  // namespace

int NetfilterSocket::request(nlmsghdr* nlh, const std::function<void(const nlmsghdr*)>& each)
{
    if (!nl_) return EBADF;
    nlh->nlmsg_flags |= NLM_F_ACK;
    nlh->nlmsg_seq = ++sequence_;
    if (mnl_socket_sendto(nl_, nlh, nlh->nlmsg_len) < 0) return errno;
    // The kernel answers within the send: the answer waits in the socket already. A dump may take several reads.
    std::vector<char> buf(MNL_SOCKET_BUFFER_SIZE);
    for (;;) {
        const ssize_t n = mnl_socket_recvfrom(nl_, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        const int rc = mnl_cb_run(buf.data(), std::size_t(n), nlh->nlmsg_seq, portId_, eachDataMessage,
                                  const_cast<std::function<void(const nlmsghdr*)>*>(&each));
        if (rc == MNL_CB_ERROR) return errno ? errno : EPROTO;
        if (rc == MNL_CB_STOP) return 0;
    }
}

}  // namespace tc::filter
