#pragma once

// The socket and the program behind a flow's first packet, for TCP, UDP and UDP-Lite over IPv4 and IPv6,
// IPv4 sent from dual-stack IPv6 sockets included.
//
// The socket is found by the packet's local side through the kernel's socket diagnostics: first one exact
// lookup (the kernel's own choice of socket for the flow; for UDP that is also an unconnected socket bound to
// the local port), then, when that has no answer, the sockets bound to the local port in both families
// (an IPv4 packet may come from an IPv6 socket), of which the closest match is taken: a socket connected to
// the packet's destination before an unconnected one, one bound to the packet's source address before one
// bound to any address. Only where the kernel offers no socket diagnostics are /proc/net's tables read instead.

#include "filter-extension/daemon/flow_identity.h"
#include "filter-extension/daemon/process_sockets.h"

#include <QByteArray>

#include <vector>

namespace tc::filter {

struct FoundSocket {
    std::uint64_t inode = 0;
    std::uint32_t uid = 0;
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

// The entry that sent the flow's packet, or none: see the file comment for the order of preference.
std::optional<FoundSocket> closestSocket(const FlowKey& key, const std::vector<SocketEntry>& entries);

// Parses one /proc/net/{tcp,udp,udplite}{,6} table into entries.
std::vector<SocketEntry> parseProcNetTable(const QByteArray& text, std::uint8_t family);

class SocketLookup {
public:
    // `procNet`: where the fallback tables are (tests pass a fixture folder).
    explicit SocketLookup(QByteArray procNet = "/proc/net");
    ~SocketLookup();
    SocketLookup(const SocketLookup&) = delete;
    SocketLookup& operator=(const SocketLookup&) = delete;

    // The socket that sent the flow's first packet (`outInterface`: the packet's output interface, 0 when not
    // known), or none.
    std::optional<FoundSocket> find(const FlowKey& key, std::uint32_t outInterface = 0);

    // False once the kernel refused socket diagnostics (then /proc/net is read).
    bool diagnosticsWork() const { return diagnostics_; }

private:
    enum class Answer { answered, refused };
    // Sends one request (an inet_diag_req_v2) and collects the sockets of its answer.
    Answer ask(const void* request, std::size_t size, bool dump, std::vector<SocketEntry>& out);
    std::optional<FoundSocket> fromProcNet(const FlowKey& key);

    QByteArray procNet_;
    int netlink_ = -1;
    std::uint32_t sequence_ = 0;
    bool diagnostics_ = true;
};

// Linux: the socket by SocketLookup, its process by ProcessSocketIndex, the process's executable by
// /proc/<pid>/exe.
class ProcFlowOwnerLookup : public FlowOwnerLookup {
public:
    std::optional<QString> executableOf(const FlowKey& key, const PacketInfo& info) override;

private:
    SocketLookup sockets_;
    ProcessSocketIndex processes_;
};

}  // namespace tc::filter
