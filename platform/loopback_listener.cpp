#include "platform/loopback_listener.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <linux/inet_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

namespace tc {

namespace {

constexpr const char* kListenState = "0A";

// The kernel prints each 32-bit word of an address in host byte order; turn the hex text back into the
// address bytes in network order.
std::optional<QByteArray> addressBytes(const QByteArray& hex)
{
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    QByteArray bytes;
    for (int i = 0; i < hex.size(); i += 8) {
        bool ok = false;
        const quint32 word = hex.mid(i, 8).toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        char raw[4];
        std::memcpy(raw, &word, 4);
        bytes.append(raw, 4);
    }
    return bytes;
}

bool reachableFromIPv4Loopback(const QByteArray& address)
{
    static const QByteArray loopback4("\x7f\x00\x00\x01", 4);
    static const QByteArray any4(4, '\0');
    static const QByteArray any6(16, '\0');
    static const QByteArray& mapped = *new QByteArray(QByteArray(10, '\0') + QByteArray("\xff\xff", 2) + loopback4);
    if (address.size() == 4) return address == loopback4 || address == any4;
    return address == any6 || address == mapped;
}

void collect(quint16 port, const QByteArray& table, std::vector<uid_t>& uids)
{
    const QList<QByteArray> lines = table.split('\n');
    for (int i = 1; i < lines.size(); ++i) {  // the first line is the header
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8) continue;
        const QByteArray& local = fields.at(1);
        const int colon = local.indexOf(':');
        if (colon < 0 || fields.at(3) != kListenState) continue;
        bool portOk = false;
        const uint localPort = local.mid(colon + 1).toUInt(&portOk, 16);
        if (!portOk || localPort != port) continue;
        const auto address = addressBytes(local.left(colon));
        if (!address || !reachableFromIPv4Loopback(*address)) continue;
        bool uidOk = false;
        const qulonglong uid = fields.at(7).toULongLong(&uidOk, 10);
        if (uidOk) uids.push_back(static_cast<uid_t>(uid));
    }
}

QByteArray readProcFile(const char* path, bool& ok)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ok = false;
        return {};
    }
    return file.readAll();
}

}  // namespace

std::vector<uid_t> LoopbackListeners::listenerUids(quint16 port, const QByteArray& tcpTable,
                                                   const QByteArray& tcp6Table)
{
    std::vector<uid_t> uids;
    collect(port, tcpTable, uids);
    collect(port, tcp6Table, uids);
    return uids;
}

bool LoopbackListeners::onlyOwnedBy(quint16 port, uid_t uid, const QByteArray& tcpTable, const QByteArray& tcp6Table)
{
    const auto uids = listenerUids(port, tcpTable, tcp6Table);
    if (uids.empty()) return false;
    for (uid_t u : uids) {
        if (u != uid) return false;
    }
    return true;
}

bool LoopbackListeners::isOwnListener(quint16 port)
{
    bool ok4 = true;
    bool ok6 = true;
    const QByteArray tcp = readProcFile("/proc/net/tcp", ok4);
    const QByteArray tcp6 = readProcFile("/proc/net/tcp6", ok6);  // missing when IPv6 is off
    if (!ok4) return false;
    return onlyOwnedBy(port, getuid(), tcp, ok6 ? tcp6 : QByteArray());
}

namespace {

bool isLoopbackAddress(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    if (address.ss_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

// Port (network order) and the address words of a socket address, as inet_diag_sockid carries them.
void fillSockId(const sockaddr_storage& address, __be16& port, __be32 (&words)[4])
{
    std::memset(words, 0, sizeof words);
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        port = v4.sin_port;
        words[0] = v4.sin_addr.s_addr;
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        port = v6.sin6_port;
        std::memcpy(words, &v6.sin6_addr, sizeof words);
    }
}

}  // namespace

LoopbackPeerOwner::LoopbackPeerOwner() = default;

LoopbackPeerOwner::~LoopbackPeerOwner() = default;

std::optional<uid_t> LoopbackPeerOwner::ownerOf(int connectedFd)
{
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(connectedFd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(connectedFd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return std::nullopt;
    return ownerOf(local, peer);
}

namespace {

// The exact lookup of the socket whose own end ("source") is `peer` and whose far end is `local`.
inet_diag_req_v2 peerRequest(const sockaddr_storage& local, const sockaddr_storage& peer)
{
    inet_diag_req_v2 request = SockDiag::request(peer.ss_family, IPPROTO_TCP);
    fillSockId(peer, request.id.idiag_sport, request.id.idiag_src);
    fillSockId(local, request.id.idiag_dport, request.id.idiag_dst);
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

// The owner of the socket the kernel found for `request`: a listener or a closed socket that lingers (no file,
// reported as root's) owns nothing here.
std::optional<uid_t> ownerIn(const inet_diag_req_v2& request, const inet_diag_msg& found)
{
    if (found.idiag_state != TCP_LISTEN && found.idiag_state != TCP_TIME_WAIT && found.idiag_inode != 0 &&
        found.id.idiag_sport == request.id.idiag_sport && found.id.idiag_dport == request.id.idiag_dport)
        return static_cast<uid_t>(found.idiag_uid);
    return std::nullopt;
}

bool arePeers(const sockaddr_storage& local, const sockaddr_storage& peer)
{
    return local.ss_family == peer.ss_family && isLoopbackAddress(peer) && isLoopbackAddress(local);
}

}  // namespace

std::optional<uid_t> LoopbackPeerOwner::ownerOf(const sockaddr_storage& local, const sockaddr_storage& peer)
{
    if (!arePeers(local, peer)) return std::nullopt;
    // The kernel answers an exact lookup while it handles the request; the time-out only guards the thread.
    if (!diag_.open(std::chrono::milliseconds(200))) return std::nullopt;
    const inet_diag_req_v2 request = peerRequest(local, peer);
    std::optional<uid_t> owner;
    // No dump: one socket, looked up by its four addresses.
    diag_.ask(request, false, [&](const inet_diag_msg& found, const rtattr*, int) { owner = ownerIn(request, found); });
    return owner;
}

void LoopbackPeerOwner::ownersOf(const sockaddr_storage& local, const sockaddr_storage* peers, int count,
                                 std::optional<uid_t>* owners)
{
    for (int start = 0; start < count; start += SockDiag::kMaxLookups) {
        const int size = std::min(count - start, SockDiag::kMaxLookups);
        inet_diag_req_v2 requests[SockDiag::kMaxLookups];
        int asked[SockDiag::kMaxLookups];  // which peer each request is for
        bool answered[SockDiag::kMaxLookups] = {};
        int n = 0;
        for (int i = start; i < start + size; ++i) {
            owners[i].reset();
            if (arePeers(local, peers[i])) {
                asked[n] = i;
                requests[n++] = peerRequest(local, peers[i]);
            }
        }
        if (n == 0 || !diag_.open(std::chrono::milliseconds(200))) continue;
        diag_.lookUpEach(requests, n, [&](int index, const inet_diag_msg* found) {
            answered[index] = true;
            if (found) owners[asked[index]] = ownerIn(requests[index], *found);
        });
        for (int j = 0; j < n; ++j) {
            if (!answered[j]) owners[asked[j]] = ownerOf(local, peers[asked[j]]);
        }
    }
}

}  // namespace tc
