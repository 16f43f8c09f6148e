#pragma once

// The processes behind a flow from the kernel's own records, made at the moment of each call by the filter's
// kernel part (filter-extension/ebpf/flow_owner.bpf.c; the records' layout is filter-extension/ebpf/
// flow_owner_maps.h). A flow is judged by the process that made the call and by every other process known to
// hold its socket: the one that created it and every one that called connect() or sendmsg() on it.
//
// TCP and UDP: the flow's record (protocol, local port, remote port and address), written by the call before the
// first packet left, names the socket and its holders at that moment; while that socket is open its holders
// since count too. A record whose socket has closed stands for the flow unless the kernel's socket tables show
// another socket sending it now (the record is then an older flow's); when they show the record's own socket, which
// the records forgot (a full map), the record counts with what /proc tells of the socket. A flow without a record
// (a connected UDP socket's first datagram: its local port is chosen after the connect hook) is looked up in the
// socket tables, whose socket cookie leads to the socket's holders.
// Ping and raw sockets: found through /proc/net/icmp and /proc/net/raw, their inode leads to their holders.
// A socket's record lives as long as the socket (socket-local storage; the filter reads a copy by cookie). A
// socket made before the filter started was recorded at the start with the holders /proc showed; one that was
// not (or one beyond the copy's size) is looked up in /proc as without the records (ProcFlowOwnerLookup), and a
// record the kernel part made at such a socket's first call (TC_SOCKET_NO_CREATOR) counts together with what
// /proc shows, never by its callers alone.

#include "filter-extension/daemon/socket_owner.h"
#include "filter-extension/ebpf/flow_owner_maps.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tc::filter {

// The kernel's records, as the filter reads them (the maps; tests give fixed records).
class OwnerRecords {
public:
    virtual ~OwnerRecords() = default;
    virtual std::optional<tc_flow> flow(const tc_flow_key& key) = 0;
    virtual std::optional<tc_socket> socket(std::uint64_t cookie) = 0;
    virtual std::optional<std::uint64_t> cookieOfInode(std::uint64_t inode) = 0;
    // The file name of the executable (device as the kernel encodes it, inode).
    virtual std::optional<QString> executableName(std::uint32_t dev, std::uint64_t ino) = 0;
    // Names the socket judged for the flow (judged_sockets); nothing where the records are fixed.
    virtual void socketJudged(std::uint64_t, const tc_flow_key&, std::uint32_t) {}
};

// The record key of a TCP, UDP or UDP-Lite flow.
tc_flow_key recordKeyOf(const FlowKey& key);

class KernelFlowOwnerLookup : public FlowOwnerLookup {
public:
    // `fallback` finds sockets (the kernel's socket tables, /proc/net) and the holders of sockets the records do
    // not know.
    KernelFlowOwnerLookup(OwnerRecords& records, ProcFlowOwnerLookup& fallback) : records_(records), fallback_(fallback)
    {}

    FlowOwners ownersOf(const FlowKey& key, const PacketInfo& info) override;
    std::optional<std::uint64_t> callingSocketOf(const FlowKey& key) override;
    std::optional<JudgedSocket> callingSocket(const FlowKey& key) override;
    // The process that made the call of the flow's socket: the flow's record while its socket is open, else the
    // latest caller on the socket the kernel's tables show sending it; none when not known.
    std::optional<tc_process> callerOf(const FlowKey& key, const PacketInfo& info);
    void judged(const FlowKey& key, const std::vector<JudgedSocket>& sockets) override;

private:
    // Adds the holders of each socket: from the records, else from /proc.
    void ofSockets(FlowOwners& owners, const std::vector<FoundSocket>& sockets, const PacketInfo& info);
    void addHolders(FlowOwners& owners, const tc_process* holders, std::uint32_t count, std::uint32_t first);

    OwnerRecords& records_;
    ProcFlowOwnerLookup& fallback_;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> looked_;  // executables read for the flow at hand
};

}  // namespace tc::filter
