#pragma once

// What the filter knows of a flow: its 5-tuple read from the first packet's headers, and the application,
// host and port it is decided by.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tc::filter {

struct FlowKey {
    std::uint8_t family = 0;  // AF_INET or AF_INET6
    std::uint8_t protocol = 0;
    std::array<std::uint8_t, 16> source{};
    std::array<std::uint8_t, 16> destination{};
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    bool operator==(const FlowKey&) const = default;
};

struct FlowKeyHash {
    std::size_t operator()(const FlowKey& k) const;
};

// The flow of an outbound IPv4 or IPv6 packet (headers only are needed), or none when the headers do not
// read. Ports are those of TCP, UDP, UDP-Lite and SCTP. An ICMP or ICMPv6 echo request has its identifier as
// its source port (a ping socket's identifier is its port; each ping is a flow of its own) and destination port
// 0; other protocols have no ports (0).
std::optional<FlowKey> parsePacket(const std::uint8_t* data, std::size_t size);

// The remote address as text, without brackets; an IPv4-mapped IPv6 address is written as IPv4.
QString remoteHostText(const FlowKey& key);

// The application name from an executable path: the bundle name before the first ".app/" when there is one,
// else the last path component.
QString appNameFromExecutablePath(const QString& path);

// What the queue tells of a packet besides its headers.
struct PacketInfo {
    // False for the kernel's own packets (no socket sent them), as the kernel recorded it when it queued the
    // packet; true when a program's socket sent it, or when the queue cannot tell.
    bool fromSocket = true;
    // The uid owning that socket, when the queue tells it.
    std::optional<std::uint32_t> socketUid;
    std::uint32_t outInterface = 0;  // 0: not known
};

// The processes behind a flow: the executable of each process known to hold the flow's socket (its path, or
// its file name where only that is known), the process that made the call first. Empty when not known.
// `unknownHolder`: a further holder is known to exist whose executable cannot be told.
struct FlowOwners {
    std::vector<QString> executables;
    bool unknownHolder = false;
    bool known() const { return !executables.empty(); }
};

// Finds the processes that own a flow's socket.
class FlowOwnerLookup {
public:
    virtual ~FlowOwnerLookup() = default;
    virtual FlowOwners ownersOf(const FlowKey& key, const PacketInfo& info) = 0;
    // The socket (its cookie) whose call the kernel recorded last for the flow, where the kernel keeps such
    // records: a verdict belongs to the socket judged, and another socket on the same addresses and ports is
    // judged again.
    virtual std::optional<std::uint64_t> callingSocketOf(const FlowKey&) { return std::nullopt; }
};

}  // namespace tc::filter
