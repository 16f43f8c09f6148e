#include "filter-extension/daemon/kernel_flow_owners.h"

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
        const std::optional<QString> name = records_.executableName(p.exe_dev, p.exe_ino);
        if (!name)
            owners.unknownHolder = true;
        else if (std::find(owners.executables.begin(), owners.executables.end(), *name) == owners.executables.end())
            owners.executables.push_back(*name);
    };
    if (first < count) add(holders[first]);
    for (std::uint32_t i = 0; i < count; ++i)
        if (i != first) add(holders[i]);
}

FlowOwners KernelFlowOwnerLookup::ofSockets(const std::vector<FoundSocket>& sockets, const PacketInfo& info)
{
    FlowOwners owners;
    for (const FoundSocket& found : sockets) {
        std::optional<std::uint64_t> cookie;
        if (found.cookie != 0)
            cookie = found.cookie;
        else
            cookie = records_.cookieOfInode(found.inode);
        if (const std::optional<tc_socket> s = cookie ? records_.socket(*cookie) : std::nullopt) {
            addHolders(owners, s->holders, s->count, s->caller);
            continue;
        }
        if (const std::optional<QString> exe = fallback_.executableHolding(found, info))
            if (std::find(owners.executables.begin(), owners.executables.end(), *exe) == owners.executables.end())
                owners.executables.push_back(*exe);
    }
    return owners;
}

FlowOwners KernelFlowOwnerLookup::ownersOf(const FlowKey& key, const PacketInfo& info)
{
    const bool ports = key.protocol == IPPROTO_TCP || key.protocol == IPPROTO_UDP || key.protocol == IPPROTO_UDPLITE;
    if (!ports) return ofSockets(fallback_.sockets().find(key, info.outInterface, info.socketUid), info);

    const std::optional<tc_flow> flow = records_.flow(recordKeyOf(key));
    if (!flow) return ofSockets(fallback_.sockets().find(key, info.outInterface, info.socketUid), info);
    FlowOwners owners;
    if (const std::optional<tc_socket> open = records_.socket(flow->cookie)) {
        addHolders(owners, flow->holders, flow->count, 0);
        addHolders(owners, open->holders, open->count, open->caller);
        return owners;
    }
    // The socket that made the record is closed: it sent this packet just before closing, unless another
    // socket sends the same flow now.
    const std::vector<FoundSocket> now = fallback_.sockets().find(key, info.outInterface, info.socketUid);
    if (!now.empty()) return ofSockets(now, info);
    addHolders(owners, flow->holders, flow->count, 0);
    return owners;
}

}  // namespace tc::filter
