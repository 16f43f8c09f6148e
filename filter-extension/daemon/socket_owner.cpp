#include "filter-extension/daemon/socket_owner.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc::filter {

namespace {

// NLMSG_OK with the length kept signed: NLMSG_NEXT takes it below zero when a message's padding runs past the end of
// the datagram, which then ends the walk; an unsigned length would wrap and read on.
bool wholeMessageAt(const nlmsghdr* h, int left)
{
    return left >= int(sizeof(nlmsghdr)) && h->nlmsg_len >= sizeof(nlmsghdr) && h->nlmsg_len <= unsigned(left);
}

using Address = std::array<std::uint8_t, 16>;

// IPv4 addresses as IPv4-mapped IPv6 ones, so that sockets of both families compare alike.
Address commonForm(std::uint8_t family, const std::uint8_t* bytes)
{
    Address a{};
    if (family == AF_INET) {
        a[10] = a[11] = 0xff;
        std::memcpy(a.data() + 12, bytes, 4);
    } else {
        std::memcpy(a.data(), bytes, 16);
    }
    return a;
}

bool isAnyAddress(const Address& a)
{
    static const Address zero{};
    if (a == zero) return true;
    static const Address mappedZero{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};
    return a == mappedZero;
}

bool supportedProtocol(std::uint8_t protocol)
{
    return protocol == IPPROTO_TCP || protocol == IPPROTO_UDP || protocol == IPPROTO_UDPLITE;
}

SocketEntry entryOf(const inet_diag_msg& m)
{
    SocketEntry e;
    e.family = m.idiag_family;
    const std::size_t len = m.idiag_family == AF_INET ? 4 : 16;
    std::memcpy(e.local.data(), m.id.idiag_src, len);
    std::memcpy(e.remote.data(), m.id.idiag_dst, len);
    e.localPort = ntohs(m.id.idiag_sport);
    e.remotePort = ntohs(m.id.idiag_dport);
    std::uint64_t cookie = 0;
    std::memcpy(&cookie, m.id.idiag_cookie, sizeof cookie);
    e.socket = {m.idiag_inode, m.idiag_uid, cookie};
    return e;
}

// "0100007F:1F90" (IPv4) or four such words (IPv6): the kernel prints each 32-bit word as it lies in memory.
bool readHexAddress(const QByteArray& field, std::uint8_t family, Address& out, std::uint16_t& port)
{
    const qsizetype colon = field.indexOf(':');
    const int words = family == AF_INET ? 1 : 4;
    if (colon != words * 8) return false;
    for (int w = 0; w < words; ++w) {
        bool ok = false;
        const std::uint32_t v = field.mid(w * 8, 8).toUInt(&ok, 16);
        if (!ok) return false;
        std::memcpy(out.data() + w * 4, &v, 4);
    }
    bool ok = false;
    const uint p = field.mid(colon + 1).toUInt(&ok, 16);
    if (!ok || p > 0xffff) return false;
    port = std::uint16_t(p);
    return true;
}

}  // namespace

std::vector<FoundSocket> closestSockets(const FlowKey& key, const std::vector<SocketEntry>& entries)
{
    const Address local = commonForm(key.family, key.source.data());
    const Address remote = commonForm(key.family, key.destination.data());
    std::vector<FoundSocket> best;
    int bestScore = -1;
    for (const SocketEntry& e : entries) {
        if (e.socket.inode == 0 || e.localPort != key.sourcePort) continue;
        if (key.family == AF_INET6 && e.family != AF_INET6) continue;  // an IPv4 socket sends no IPv6
        const Address entryLocal = commonForm(e.family, e.local.data());
        const Address entryRemote = commonForm(e.family, e.remote.data());
        int score = 0;
        if (entryLocal == local)
            score += 1;
        else if (!isAnyAddress(entryLocal))
            continue;
        if (entryRemote == remote && e.remotePort == key.destinationPort)
            score += 2;
        else if (key.protocol == IPPROTO_TCP || !isAnyAddress(entryRemote) || e.remotePort != 0)
            continue;  // connected elsewhere, or a TCP socket that is not this connection (a listener)
        if (score > bestScore) {
            bestScore = score;
            best.clear();
        }
        if (score == bestScore && std::find(best.begin(), best.end(), e.socket) == best.end()) best.push_back(e.socket);
    }
    return best;
}

std::optional<FoundSocket> closestSocket(const FlowKey& key, const std::vector<SocketEntry>& entries)
{
    const std::vector<FoundSocket> all = closestSockets(key, entries);
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::vector<SocketEntry> parseProcNetTable(const QByteArray& text, std::uint8_t family)
{
    std::vector<SocketEntry> out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 10) continue;
        SocketEntry e;
        e.family = family;
        if (!readHexAddress(f[1], family, e.local, e.localPort) ||
            !readHexAddress(f[2], family, e.remote, e.remotePort))
            continue;
        bool uidOk = false, inodeOk = false;
        e.socket.uid = f[7].toUInt(&uidOk);
        e.socket.inode = f[9].toULongLong(&inodeOk);
        if (uidOk && inodeOk) out.push_back(e);
    }
    return out;
}

SocketLookup::SocketLookup(QByteArray procNet) : procNet_(std::move(procNet))
{
    netlink_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink_ < 0) {
        diagnostics_ = false;
        return;
    }
    timeval tv{0, 200000};  // never let a lost answer hold the filter
    setsockopt(netlink_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

SocketLookup::~SocketLookup()
{
    if (netlink_ >= 0) ::close(netlink_);
}

SocketLookup::Answer SocketLookup::ask(const void* request, std::size_t size, bool dump, std::vector<SocketEntry>& out)
{
    struct {
        nlmsghdr nlh;
        inet_diag_req_v2 req;
    } msg{};
    msg.nlh.nlmsg_len = sizeof msg;
    msg.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    msg.nlh.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
    msg.nlh.nlmsg_seq = ++sequence_;
    std::memcpy(&msg.req, request, std::min(size, sizeof msg.req));
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(netlink_, &msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return Answer::refused;
    alignas(nlmsghdr) char buf[32768];
    for (;;) {
        const ssize_t got = recv(netlink_, buf, sizeof buf, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return Answer::answered;  // time-out: take what came
        int left = int(got);
        bool done = false;  // the exact lookup's one answer came
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); wholeMessageAt(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != msg.nlh.nlmsg_seq) continue;  // a late answer to an earlier question
            if (h->nlmsg_type == NLMSG_DONE) return Answer::answered;
            if (h->nlmsg_type == NLMSG_ERROR) {
                // The exact lookup answers "no such socket" with an error; a dump only fails when the kernel
                // has no diagnostics for the family or protocol.
                return dump ? Answer::refused : Answer::answered;
            }
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
            out.push_back(entryOf(*static_cast<const inet_diag_msg*>(NLMSG_DATA(h))));
            done = !dump;
        }
        if (done) return Answer::answered;
    }
}

std::vector<FoundSocket> SocketLookup::find(const FlowKey& key, std::uint32_t outInterface,
                                            std::optional<std::uint32_t> ownerUid)
{
    if (!supportedProtocol(key.protocol)) return pingOrRaw(key, ownerUid);
    if (!diagnostics_) return fromProcNet(key);
    const std::size_t len = key.family == AF_INET ? 4 : 16;

    // The kernel's own choice of socket. Its UDP lookup takes the remote side first (the way a datagram
    // arriving from there is matched), its TCP lookup the local side.
    inet_diag_req_v2 req{};
    req.sdiag_family = key.family;
    req.sdiag_protocol = key.protocol;
    req.idiag_states = ~0u;
    req.id.idiag_if = outInterface;
    req.id.idiag_cookie[0] = req.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    const bool tcp = key.protocol == IPPROTO_TCP;
    std::memcpy(tcp ? req.id.idiag_src : req.id.idiag_dst, key.source.data(), len);
    std::memcpy(tcp ? req.id.idiag_dst : req.id.idiag_src, key.destination.data(), len);
    (tcp ? req.id.idiag_sport : req.id.idiag_dport) = htons(key.sourcePort);
    (tcp ? req.id.idiag_dport : req.id.idiag_sport) = htons(key.destinationPort);
    std::vector<SocketEntry> entries;
    ask(&req, sizeof req, false, entries);
    if (std::optional<FoundSocket> s = closestSocket(key, entries)) return {*s};

    // Every socket bound to the local port, in both families for IPv4.
    entries.clear();
    for (const std::uint8_t family : {std::uint8_t(AF_INET), std::uint8_t(AF_INET6)}) {
        if (family == AF_INET && key.family == AF_INET6) continue;
        inet_diag_req_v2 dump{};
        dump.sdiag_family = family;
        dump.sdiag_protocol = key.protocol;
        dump.idiag_states = ~0u;
        dump.id.idiag_sport = htons(key.sourcePort);
        if (ask(&dump, sizeof dump, true, entries) == Answer::refused) {
            diagnostics_ = false;
            return fromProcNet(key);
        }
    }
    return closestSockets(key, entries);
}

std::vector<SocketEntry> SocketLookup::readTables(const char* base, const FlowKey& key)
{
    std::vector<SocketEntry> entries;
    for (const std::uint8_t family : {std::uint8_t(AF_INET), std::uint8_t(AF_INET6)}) {
        if (family == AF_INET && key.family == AF_INET6) continue;
        QFile table(QString::fromLatin1(procNet_ + '/' + base + (family == AF_INET6 ? "6" : "")));
        if (!table.open(QIODevice::ReadOnly)) continue;
        std::vector<SocketEntry> read = parseProcNetTable(table.readAll(), family);
        entries.insert(entries.end(), read.begin(), read.end());
    }
    return entries;
}

std::vector<FoundSocket> SocketLookup::fromProcNet(const FlowKey& key)
{
    const char* base = key.protocol == IPPROTO_TCP ? "tcp" : key.protocol == IPPROTO_UDP ? "udp" : "udplite";
    return closestSockets(key, readTables(base, key));
}

std::vector<FoundSocket> SocketLookup::pingOrRaw(const FlowKey& key, std::optional<std::uint32_t> ownerUid)
{
    auto owned = [&](std::vector<SocketEntry> entries) {
        if (ownerUid) std::erase_if(entries, [&](const SocketEntry& e) { return e.socket.uid != *ownerUid; });
        return entries;
    };
    std::vector<FoundSocket> found;
    auto add = [&found](const std::vector<FoundSocket>& more) {
        for (const FoundSocket& s : more)
            if (std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
    };
    // A ping socket's echo identifier is its port. A raw socket may send any identifier: raw sockets of the
    // protocol (or of every protocol, IPPROTO_RAW) count as well.
    const bool icmp = key.protocol == IPPROTO_ICMP || key.protocol == IPPROTO_ICMPV6;
    if (icmp && key.sourcePort != 0) add(closestSockets(key, owned(readTables("icmp", key))));
    const std::vector<SocketEntry> raw = owned(readTables("raw", key));
    for (const std::uint16_t protocol : {std::uint16_t(key.protocol), std::uint16_t(IPPROTO_RAW)}) {
        FlowKey asRaw = key;
        asRaw.sourcePort = protocol;
        asRaw.destinationPort = 0;
        add(closestSockets(asRaw, raw));
    }
    return found;
}

std::optional<QString> ProcFlowOwnerLookup::executableHolding(const FoundSocket& socket, const PacketInfo& info)
{
    const std::optional<pid_t> pid =
        processes_.ownerOf(socket.inode, info.socketUid ? uid_t(*info.socketUid) : uid_t(socket.uid));
    if (!pid) return std::nullopt;
    char buf[PATH_MAX + 1];
    const QByteArray link = "/proc/" + QByteArray::number(*pid) + "/exe";
    const ssize_t n = readlink(link.constData(), buf, PATH_MAX);
    if (n <= 0) return std::nullopt;
    QString path = QFile::decodeName(QByteArray(buf, int(n)));
    if (path.endsWith(QLatin1String(" (deleted)"))) path.chop(10);
    return path;
}

FlowOwners ProcFlowOwnerLookup::ownersOf(const FlowKey& key, const PacketInfo& info)
{
    FlowOwners owners;
    for (const FoundSocket& socket : sockets_.find(key, info.outInterface, info.socketUid))
        if (const std::optional<QString> exe = executableHolding(socket, info))
            if (std::find(owners.executables.begin(), owners.executables.end(), *exe) == owners.executables.end())
                owners.executables.push_back(*exe);
    return owners;
}

}  // namespace tc::filter
