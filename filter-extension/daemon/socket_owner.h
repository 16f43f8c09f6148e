#pragma once

// The socket and the program behind a flow's first packet, for TCP, UDP and UDP-Lite over IPv4 and IPv6,
// IPv4 sent from dual-stack IPv6 sockets included, and for ICMP and other protocols sent from ping and raw
// sockets.
//
// A TCP or UDP socket is found by the packet's local side through the kernel's socket diagnostics: first one
// exact lookup (the kernel's own choice of socket for the flow; for UDP that is also an unconnected socket bound
// to the local port), then, when that has no answer, the sockets bound to the local port in both families (an
// IPv4 packet may come from an IPv6 socket), of which the closest match is taken: a socket connected to the
// packet's destination before an unconnected one, one bound to the packet's source address before one bound to
// any address. Only where the kernel offers no socket diagnostics are /proc/net's tables read instead. Ping and
// raw sockets have no diagnostics: /proc/net/icmp{,6} lists ping sockets with their echo identifier as local
// port, /proc/net/raw{,6} raw sockets with their protocol as local port; of those of the packet's socket owner,
// the closest match is taken the same way. Sockets that match equally well are all returned.

#include "filter-extension/daemon/flow_identity.h"
#include "filter-extension/daemon/process_sockets.h"

#include <QByteArray>

#include <vector>

namespace tc::filter {

struct FoundSocket {
    std::uint64_t inode = 0;
    std::uint32_t uid = 0;
    std::uint64_t cookie = 0;  // the kernel's socket cookie, where its diagnostics told it (else 0)
    bool operator==(const FoundSocket&) const = default;
};

// One socket as a table lists it, for choosing among the sockets bound to a port.
struct SocketEntry {
    std::uint8_t family = 0;  // of the socket: AF_INET or AF_INET6
    std::array<std::uint8_t, 16> local{};
    std::array<std::uint8_t, 16> remote{};
    std::uint16_t localPort = 0;
    std::uint16_t remotePort = 0;
    FoundSocket socket;
};

// The entries that sent the flow's packet, equally close (usually one), or none: see the file comment for the
// order of preference. `key.sourcePort` is matched against the entries' local port.
std::vector<FoundSocket> closestSockets(const FlowKey& key, const std::vector<SocketEntry>& entries);
// The first of them.
std::optional<FoundSocket> closestSocket(const FlowKey& key, const std::vector<SocketEntry>& entries);

// Parses one /proc/net/{tcp,udp,udplite,icmp,raw}{,6} table into entries.
std::vector<SocketEntry> parseProcNetTable(const QByteArray& text, std::uint8_t family);

class SocketLookup {
public:
    // `procNet`: where the fallback tables are (tests pass a fixture folder).
    explicit SocketLookup(QByteArray procNet = "/proc/net");
    ~SocketLookup();
    SocketLookup(const SocketLookup&) = delete;
    SocketLookup& operator=(const SocketLookup&) = delete;

    // The sockets that may have sent the flow's first packet (usually one; none when not found).
    // `outInterface`: the packet's output interface (0: not known); `ownerUid`: the packet's socket owner when
    // the queue tells it (ping and raw sockets of other users are passed over).
    std::vector<FoundSocket> find(const FlowKey& key, std::uint32_t outInterface = 0,
                                  std::optional<std::uint32_t> ownerUid = std::nullopt);

    // False once the kernel refused socket diagnostics (then /proc/net is read).
    bool diagnosticsWork() const { return diagnostics_; }

private:
    enum class Answer { answered, refused };
    // Sends one request (an inet_diag_req_v2) and collects the sockets of its answer.
    Answer ask(const void* request, std::size_t size, bool dump, std::vector<SocketEntry>& out);
    std::vector<FoundSocket> fromProcNet(const FlowKey& key);
    std::vector<SocketEntry> readTables(const char* base, const FlowKey& key);
    // Ping and raw sockets (no diagnostics).
    std::vector<FoundSocket> pingOrRaw(const FlowKey& key, std::optional<std::uint32_t> ownerUid);

    QByteArray procNet_;
    int netlink_ = -1;
    std::uint32_t sequence_ = 0;
    bool diagnostics_ = true;
};

// Linux, without the kernel's records of sockets: the socket by SocketLookup, the first process found holding
// it by ProcessSocketIndex, the process's executable by /proc/<pid>/exe.
class ProcFlowOwnerLookup : public FlowOwnerLookup {
public:
    // `procNet`: where the fallback tables are (tests pass a fixture folder).
    explicit ProcFlowOwnerLookup(QByteArray procNet = "/proc/net") : sockets_(std::move(procNet)) {}

    FlowOwners ownersOf(const FlowKey& key, const PacketInfo& info) override;

    // The executable of a process holding `socket`, or none.
    std::optional<QString> executableHolding(const FoundSocket& socket, const PacketInfo& info);
    SocketLookup& sockets() { return sockets_; }

private:
    SocketLookup sockets_;
    ProcessSocketIndex processes_;
};

}  // namespace tc::filter
