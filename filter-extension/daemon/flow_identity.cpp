#include "filter-extension/daemon/flow_identity.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace tc::filter {

std::size_t FlowKeyHash::operator()(const FlowKey& k) const
{
    std::size_t h = std::size_t(k.family) * 1315423911u ^ std::size_t(k.protocol);
    auto mix = [&h](std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (std::size_t i = 0; i < 16; i += 8) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, k.source.data() + i, 8);
        std::memcpy(&b, k.destination.data() + i, 8);
        mix(a);
        mix(b);
    }
    mix((std::uint64_t(k.sourcePort) << 16) | k.destinationPort);
    return h;
}

namespace {

bool hasPorts(std::uint8_t protocol)
{
    return protocol == IPPROTO_TCP || protocol == IPPROTO_UDP || protocol == IPPROTO_UDPLITE || protocol == IPPROTO_SCTP;
}

void readPorts(FlowKey& key, const std::uint8_t* l4, std::size_t left)
{
    if (!hasPorts(key.protocol) || left < 4) return;
    key.sourcePort = std::uint16_t((l4[0] << 8) | l4[1]);
    key.destinationPort = std::uint16_t((l4[2] << 8) | l4[3]);
}

}  // namespace

std::optional<FlowKey> parsePacket(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < 1) return std::nullopt;
    FlowKey key;
    const int version = data[0] >> 4;
    if (version == 4) {
        if (size < 20) return std::nullopt;
        const std::size_t ihl = std::size_t(data[0] & 0x0f) * 4;
        if (ihl < 20 || ihl > size) return std::nullopt;
        key.family = AF_INET;
        key.protocol = data[9];
        std::memcpy(key.source.data(), data + 12, 4);
        std::memcpy(key.destination.data(), data + 16, 4);
        const bool laterFragment = ((data[6] & 0x1f) | data[7]) != 0;
        if (!laterFragment) readPorts(key, data + ihl, size - ihl);
        return key;
    }
    if (version == 6) {
        if (size < 40) return std::nullopt;
        key.family = AF_INET6;
        std::memcpy(key.source.data(), data + 8, 16);
        std::memcpy(key.destination.data(), data + 24, 16);
        // Walk the extension headers to the transport header.
        std::uint8_t next = data[6];
        std::size_t offset = 40;
        for (int hops = 0; hops < 8; ++hops) {
            if (next == 0 || next == 43 || next == 60) {  // hop-by-hop, routing, destination options
                if (offset + 2 > size) break;
                const std::uint8_t following = data[offset];
                offset += (std::size_t(data[offset + 1]) + 1) * 8;
                next = following;
            } else if (next == 44) {  // fragment
                if (offset + 8 > size) break;
                const bool laterFragment = ((data[offset + 2] << 8 | data[offset + 3]) & 0xfff8) != 0;
                next = data[offset];
                offset += 8;
                if (laterFragment) {
                    key.protocol = next;
                    return key;
                }
            } else {
                break;
            }
        }
        key.protocol = next;
        if (offset <= size) readPorts(key, data + offset, size - offset);
        return key;
    }
    return std::nullopt;
}

QString remoteHostText(const FlowKey& key)
{
    if (key.family == AF_INET) {
        quint32 v = 0;
        std::memcpy(&v, key.destination.data(), 4);
        return QHostAddress(ntohl(v)).toString();
    }
    Q_IPV6ADDR raw;
    std::memcpy(raw.c, key.destination.data(), 16);
    QHostAddress address(raw);
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) return QHostAddress(v4).toString();
    address.setScopeId({});
    return address.toString();
}

QString appNameFromExecutablePath(const QString& path)
{
    QString p = path;
    const qsizetype bundle = p.indexOf(QLatin1String(".app/"));
    if (bundle >= 0) p = p.left(bundle);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

// --- the owner of a flow's socket ---

struct ProcFlowOwnerLookup::Cache {
    std::unordered_map<quint64, pid_t> pidByInode;
};

ProcFlowOwnerLookup::ProcFlowOwnerLookup() : cache_(new Cache)
{
    netlink_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink_ >= 0) {
        timeval tv{0, 200000};  // never let a lost answer hold the loop
        setsockopt(netlink_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
}

ProcFlowOwnerLookup::~ProcFlowOwnerLookup()
{
    if (netlink_ >= 0) ::close(netlink_);
    delete cache_;
}

namespace {

// Finds the inode of a socket matching `id` among the answers of one sock_diag request.
std::optional<quint64> askSockDiag(int fd, inet_diag_req_v2 req, bool dump,
                                   const std::function<bool(const inet_diag_msg&)>& accept)
{
    struct {
        nlmsghdr nlh;
        inet_diag_req_v2 req;
    } msg{};
    msg.nlh.nlmsg_len = sizeof msg;
    msg.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    msg.nlh.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
    static std::uint32_t seq = 0;
    msg.nlh.nlmsg_seq = ++seq;
    msg.req = req;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, &msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) return std::nullopt;
    std::optional<quint64> found;
    alignas(nlmsghdr) char buf[32768];
    for (;;) {
        const ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got <= 0) return found;
        int left = int(got);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != msg.nlh.nlmsg_seq) continue;
            if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) return found;
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
            const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            if (!found && m->idiag_inode != 0 && accept(*m)) found = m->idiag_inode;
        }
        if (!dump) return found;
    }
}

}  // namespace

std::optional<quint64> ProcFlowOwnerLookup::socketInode(const FlowKey& key)
{
    if (netlink_ < 0) return std::nullopt;
    if (key.protocol != IPPROTO_TCP && key.protocol != IPPROTO_UDP) return std::nullopt;
    inet_diag_req_v2 req{};
    req.sdiag_family = key.family;
    req.sdiag_protocol = key.protocol;
    req.idiag_states = ~0u;
    const std::size_t len = key.family == AF_INET ? 4 : 16;
    req.id.idiag_sport = htons(key.sourcePort);
    req.id.idiag_dport = htons(key.destinationPort);
    std::memcpy(req.id.idiag_src, key.source.data(), len);
    std::memcpy(req.id.idiag_dst, key.destination.data(), len);
    req.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    req.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    req.id.idiag_if = 0;
    if (key.protocol == IPPROTO_TCP) return askSockDiag(netlink_, req, false, [](const inet_diag_msg&) { return true; });
    // UDP: the socket bound to the local port, on the packet's local address or on any address.
    const auto source = key.source;
    return askSockDiag(netlink_, req, true, [source, len, &key](const inet_diag_msg& m) {
        if (ntohs(m.id.idiag_sport) != key.sourcePort) return false;
        static const std::array<std::uint8_t, 16> any{};
        return std::memcmp(m.id.idiag_src, source.data(), len) == 0 || std::memcmp(m.id.idiag_src, any.data(), len) == 0;
    });
}

std::optional<pid_t> ProcFlowOwnerLookup::pidOfSocket(quint64 inode)
{
    const QByteArray want = "socket:[" + QByteArray::number(inode) + "]";
    auto holds = [&want](pid_t pid) {
        const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
        DIR* dir = opendir(folder.constData());
        if (!dir) return false;
        bool found = false;
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            char target[64];
            const QByteArray link = folder + '/' + e->d_name;
            const ssize_t n = readlink(link.constData(), target, sizeof target);
            if (n == want.size() && std::memcmp(target, want.constData(), std::size_t(n)) == 0) {
                found = true;
                break;
            }
        }
        closedir(dir);
        return found;
    };
    if (auto it = cache_->pidByInode.find(inode); it != cache_->pidByInode.end()) {
        if (holds(it->second)) return it->second;
        cache_->pidByInode.erase(it);
    }
    DIR* proc = opendir("/proc");
    if (!proc) return std::nullopt;
    std::optional<pid_t> found;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || pid <= 0) continue;
        if (holds(pid_t(pid))) {
            found = pid_t(pid);
            break;
        }
    }
    closedir(proc);
    if (found) {
        if (cache_->pidByInode.size() > 4096) cache_->pidByInode.clear();
        cache_->pidByInode[inode] = *found;
    }
    return found;
}

std::optional<QString> ProcFlowOwnerLookup::executableOf(const FlowKey& key)
{
    const std::optional<quint64> inode = socketInode(key);
    if (!inode) return std::nullopt;
    const std::optional<pid_t> pid = pidOfSocket(*inode);
    if (!pid) return std::nullopt;
    char buf[PATH_MAX + 1];
    const QByteArray link = "/proc/" + QByteArray::number(*pid) + "/exe";
    const ssize_t n = readlink(link.constData(), buf, PATH_MAX);
    if (n <= 0) return std::nullopt;
    QString path = QFile::decodeName(QByteArray(buf, int(n)));
    if (path.endsWith(QLatin1String(" (deleted)"))) path.chop(10);
    return path;
}

}  // namespace tc::filter
