#include "filter-extension/daemon/kernel_flow_owners.h"

#include "filter-extension/daemon/process_executable.h"

#include <algorithm>
#include <cstring>
#include <netinet/in.h>

namespace tc::filter {

tc_flow_key recordKeyOf(const FlowKey& key)
{
    tc_flow_key k{};
    k.protocol = key.protocol;
    k.local_port = key.sourcePort;
    k.remote_port = key.destinationPort;
    if (key.family == AF_INET) {
        k.remote[10] = k.remote[11] = 0xff;
        std::memcpy(k.remote + 12, key.destination.data(), 4);
    } else {
        std::memcpy(k.remote, key.destination.data(), 16);
    }
    return k;
}

void KernelFlowOwnerLookup::addHolders(FlowOwners& owners, const tc_process* holders, std::uint32_t count,
                                       std::uint32_t first)
{
    count = std::min<std::uint32_t>(count, TC_HOLDERS);
    auto add = [&](const tc_process& p) {
        // One read of the records per executable and flow (a flow's record and its socket's usually name the same
        // process).
        const std::pair<std::uint32_t, std::uint64_t> exe{p.exe_dev, p.exe_ino};
        if (std::find(looked_.begin(), looked_.end(), exe) != looked_.end()) return;
        looked_.push_back(exe);
        // The path the kernel gives for the process now, while it is the recorded one running the recorded file;
        // else the name recorded for the file.
        std::optional<QString> name = runningExecutableName(pid_t(p.tgid), p.start, p.exe_dev, p.exe_ino);
        if (!name) name = records_.executableName(p.exe_dev, p.exe_ino);
        if (!name)
            owners.unknownHolder = true;
        else if (std::find(owners.executables.begin(), owners.executables.end(), *name) == owners.executables.end())
            owners.executables.push_back(*name);
    };
    if (first < count) add(holders[first]);
    for (std::uint32_t i = 0; i < count; ++i)
        if (i != first) add(holders[i]);
}

void KernelFlowOwnerLookup::ofSockets(FlowOwners& owners, const std::vector<FoundSocket>& sockets,
                                      const PacketInfo& info)
{
    for (const FoundSocket& found : sockets) {
        std::optional<std::uint64_t> cookie;
        if (found.cookie != 0)
            cookie = found.cookie;
        else
            cookie = records_.cookieOfInode(found.inode);
        const std::optional<tc_socket> s = cookie ? records_.socket(*cookie) : std::nullopt;
        if (s) {
            addHolders(owners, s->holders, s->count, s->caller);
            owners.sockets.push_back({*cookie, s->joins});
        }
        // A record without its creator counts with what /proc shows, never by its callers alone.
        if (s && !(s->flags & TC_SOCKET_NO_CREATOR)) continue;
        if (const std::optional<QString> exe = fallback_.executableHolding(found, info))
            if (std::find(owners.executables.begin(), owners.executables.end(), *exe) == owners.executables.end())
                owners.executables.push_back(*exe);
    }
}

std::optional<std::uint64_t> KernelFlowOwnerLookup::callingSocketOf(const FlowKey& key)
{
    if (key.protocol != IPPROTO_TCP && key.protocol != IPPROTO_UDP && key.protocol != IPPROTO_UDPLITE)
        return std::nullopt;
    const std::optional<tc_flow> flow = records_.flow(recordKeyOf(key));
    if (!flow) return std::nullopt;
    return flow->cookie;
}

std::optional<JudgedSocket> KernelFlowOwnerLookup::callingSocket(const FlowKey& key)
{
    const std::optional<std::uint64_t> cookie = callingSocketOf(key);
    if (!cookie) return std::nullopt;
    const std::optional<tc_socket> s = records_.socket(*cookie);
    if (!s) return std::nullopt;
    return JudgedSocket{*cookie, s->joins};
}

std::optional<tc_process> KernelFlowOwnerLookup::callerOf(const FlowKey& key, const PacketInfo& info)
{
    const std::optional<tc_flow> flow = records_.flow(recordKeyOf(key));
    if (flow && flow->count > 0 && records_.socket(flow->cookie)) return flow->holders[0];
    // The record's socket is closed: a socket sending the same flow now made the call, else the closed one did
    // just before it closed (as ownersOf reads the records).
    const std::vector<FoundSocket> now = fallback_.sockets().find(key, info.outInterface, info.socketUid);
    for (const FoundSocket& found : now) {
        const std::optional<std::uint64_t> cookie =
            found.cookie != 0 ? std::optional(found.cookie) : records_.cookieOfInode(found.inode);
        const std::optional<tc_socket> s = cookie ? records_.socket(*cookie) : std::nullopt;
        if (!s || s->count == 0 || (s->flags & TC_SOCKET_NO_CREATOR)) continue;
        return s->holders[std::min<std::uint32_t>(s->caller, std::min<std::uint32_t>(s->count, TC_HOLDERS) - 1)];
    }
    if (flow && flow->count > 0 && now.empty()) return flow->holders[0];
    return std::nullopt;
}

void KernelFlowOwnerLookup::judged(const FlowKey& key, const std::vector<JudgedSocket>& sockets)
{
    if (key.protocol != IPPROTO_UDP && key.protocol != IPPROTO_UDPLITE) return;
    const tc_flow_key k = recordKeyOf(key);
    for (const JudgedSocket& s : sockets) records_.socketJudged(s.cookie, k, s.joins);
}

FlowOwners KernelFlowOwnerLookup::ownersOf(const FlowKey& key, const PacketInfo& info)
{
    looked_.clear();
    FlowOwners owners;
    const bool ports = key.protocol == IPPROTO_TCP || key.protocol == IPPROTO_UDP || key.protocol == IPPROTO_UDPLITE;
    const std::optional<tc_flow> flow = ports ? records_.flow(recordKeyOf(key)) : std::nullopt;
    if (!flow) {
        ofSockets(owners, fallback_.sockets().find(key, info.outInterface, info.socketUid), info);
        return owners;
    }
    if (const std::optional<tc_socket> open = records_.socket(flow->cookie)) {
        addHolders(owners, flow->holders, flow->count, 0);
        addHolders(owners, open->holders, open->count, open->caller);
        owners.sockets.push_back({flow->cookie, open->joins});
        if (open->flags & TC_SOCKET_NO_CREATOR)
            for (const FoundSocket& found : fallback_.sockets().find(key, info.outInterface, info.socketUid))
                if (const std::optional<QString> exe = fallback_.executableHolding(found, info))
                    if (std::find(owners.executables.begin(), owners.executables.end(), *exe) ==
                        owners.executables.end())
                        owners.executables.push_back(*exe);
        return owners;
    }
    // The records no longer know the socket that made the record: it is closed and sent this packet just before
    // closing, unless a socket sends the same flow now. When that is the record's own socket (its record was
    // forgotten by a full map), the call's record still names who sent it.
    const std::vector<FoundSocket> now = fallback_.sockets().find(key, info.outInterface, info.socketUid);
    const bool recordsSocket =
        std::any_of(now.begin(), now.end(), [&](const FoundSocket& s) { return s.cookie == flow->cookie; });
    if (now.empty() || recordsSocket) addHolders(owners, flow->holders, flow->count, 0);
    ofSockets(owners, now, info);
    return owners;
}

}  // namespace tc::filter
