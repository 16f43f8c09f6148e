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
    std::uint32_t packetMark = 0;    // the packet's mark (its socket's, flow_marks.h)
};

// A socket a judgement of a flow counted every holder of: its cookie and how many times it had waited to be
// judged when its holders were read (the kernel part's records: tc_socket.joins).
struct JudgedSocket {
    std::uint64_t cookie = 0;
    std::uint32_t joins = 0;
    bool operator==(const JudgedSocket&) const = default;
};

// The processes behind a flow: the executable of each process known to hold the flow's socket (its path, or
// its file name where only that is known), the process that made the call first. Empty when not known.
// `unknownHolder`: a further holder is known to exist whose executable cannot be told.
struct FlowOwners {
    std::vector<QString> executables;
    bool unknownHolder = false;
    std::vector<JudgedSocket> sockets;  // the sockets whose every holder is among those (where the records tell)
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
    // That socket with its count of joins, read together.
    virtual std::optional<JudgedSocket> callingSocket(const FlowKey&) { return std::nullopt; }
    // The queue gave the flow its verdict for these sockets (a socket waiting to be judged, marked
    // kSocketRejudgeMark, passes by the flow's connection mark from its next call on).
    virtual void judged(const FlowKey&, const std::vector<JudgedSocket>&) {}
};

}  // namespace tc::filter
