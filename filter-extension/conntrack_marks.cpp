#include "filter-extension/conntrack_marks.h"

#include "filter-extension/daemon/filter_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <netinet/in.h>
#include <vector>

namespace tc::filter {

namespace {

constexpr std::uint16_t kCtNew = (NFNL_SUBSYS_CTNETLINK << 8) | IPCTNL_MSG_CT_NEW;
constexpr std::uint16_t kCtGet = (NFNL_SUBSYS_CTNETLINK << 8) | IPCTNL_MSG_CT_GET;

bool markable(std::uint8_t protocol)
{
    return protocol == IPPROTO_TCP || protocol == IPPROTO_UDP || protocol == IPPROTO_UDPLITE;
}


void putMark(nlmsghdr* nlh, std::uint32_t mark, std::uint32_t mask)
{
    mnl_attr_put_u32(nlh, CTA_MARK, htonl(mark));
    mnl_attr_put_u32(nlh, CTA_MARK_MASK, htonl(mask));
}

// Writes the mark (within kMarkField) of the flow's entry; with `make`, makes the entry when there is none.
int writeMark(NetfilterSocket& socket, const FlowKey& key, std::uint32_t mark, bool make)
{
    char buf[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* nlh = NetfilterSocket::put(buf, kCtNew, make ? NLM_F_CREATE : 0, key.family);
    putFlowTuple(nlh, CTA_TUPLE_ORIG, key, false);
    if (make) {
        putFlowTuple(nlh, CTA_TUPLE_REPLY, key, true);
        mnl_attr_put_u32(nlh, CTA_TIMEOUT, htonl(ConntrackMarks::kBlockedEntrySeconds));
    }
    putMark(nlh, mark, kMarkField);
    return socket.request(nlh);
}

// The attributes of one level of a ctnetlink message, by type.
template <std::size_t N> struct Attributes {
    const nlattr* at[N + 1] = {};
};

template <std::size_t N> int collect(const nlattr* attr, void* data)
{
    auto* a = static_cast<Attributes<N>*>(data);
    const int type = mnl_attr_get_type(attr);
    if (type >= 0 && std::size_t(type) <= N) a->at[type] = attr;
    return MNL_CB_OK;
}

template <std::size_t N> Attributes<N> nested(const nlattr* attr)
{
    Attributes<N> a;
    if (attr) mnl_attr_parse_nested(attr, collect<N>, &a);
    return a;
}

// The flow and mark of one entry of a dump or a get; none for an entry that is not a markable flow.
std::optional<std::pair<FlowKey, std::uint32_t>> readEntry(const nlmsghdr* nlh)
{
    const auto* nfg = static_cast<const nfgenmsg*>(mnl_nlmsg_get_payload(nlh));
    Attributes<CTA_MAX> top;
    if (mnl_attr_parse(nlh, sizeof(nfgenmsg), collect<CTA_MAX>, &top) < 0 || !top.at[CTA_TUPLE_ORIG] ||
        !top.at[CTA_MARK])
        return std::nullopt;
    const Attributes<CTA_TUPLE_MAX> tuple = nested<CTA_TUPLE_MAX>(top.at[CTA_TUPLE_ORIG]);
    const Attributes<CTA_IP_MAX> ip = nested<CTA_IP_MAX>(tuple.at[CTA_TUPLE_IP]);
    const Attributes<CTA_PROTO_MAX> proto = nested<CTA_PROTO_MAX>(tuple.at[CTA_TUPLE_PROTO]);
    FlowKey key;
    key.family = nfg->nfgen_family;
    const std::size_t size = key.family == AF_INET ? 4 : 16;
    const nlattr* source = ip.at[key.family == AF_INET ? CTA_IP_V4_SRC : CTA_IP_V6_SRC];
    const nlattr* destination = ip.at[key.family == AF_INET ? CTA_IP_V4_DST : CTA_IP_V6_DST];
    if ((key.family != AF_INET && key.family != AF_INET6) || !source || !destination ||
        mnl_attr_get_payload_len(source) != size || mnl_attr_get_payload_len(destination) != size ||
        !proto.at[CTA_PROTO_NUM] || !proto.at[CTA_PROTO_SRC_PORT] || !proto.at[CTA_PROTO_DST_PORT])
        return std::nullopt;
    std::memcpy(key.source.data(), mnl_attr_get_payload(source), size);
    std::memcpy(key.destination.data(), mnl_attr_get_payload(destination), size);
    key.protocol = mnl_attr_get_u8(proto.at[CTA_PROTO_NUM]);
    key.sourcePort = ntohs(mnl_attr_get_u16(proto.at[CTA_PROTO_SRC_PORT]));
    key.destinationPort = ntohs(mnl_attr_get_u16(proto.at[CTA_PROTO_DST_PORT]));
    if (!markable(key.protocol)) return std::nullopt;
    return std::pair{key, ntohl(mnl_attr_get_u32(top.at[CTA_MARK]))};
}

// Sets every entry marked allow or block to re-judge; how many, or none when a dump was refused.
std::optional<std::size_t> rejudgeAll(NetfilterSocket& socket)
{
    std::vector<std::pair<FlowKey, std::uint32_t>> found;
    for (std::uint32_t verdict : {kMarkAllow, kMarkBlock}) {
        char buf[MNL_SOCKET_BUFFER_SIZE];
        nlmsghdr* nlh = NetfilterSocket::put(buf, kCtGet, NLM_F_DUMP, AF_UNSPEC);
        putMark(nlh, verdict, kMarkVerdictBits);
        const int error = socket.request(nlh, [&](const nlmsghdr* entry) {
            if (auto e = readEntry(entry); e && (e->second & kMarkVerdictBits) == verdict) found.push_back(*e);
        });
        if (error) {
            writeLog(LogLevel::warning, "filter",
                     QStringLiteral("listing marked flows failed: %1").arg(errnoText(error)));
            return std::nullopt;
        }
    }
    std::size_t changed = 0;
    for (const auto& [key, mark] : found)
        if (writeMark(socket, key, rejudgeMark(mark), false) == 0) ++changed;  // an entry gone meanwhile is fine
    return changed;
}

}  // namespace

void putFlowTuple(nlmsghdr* nlh, std::uint16_t type, const FlowKey& key, bool reply)
{
    const auto& from = reply ? key.destination : key.source;
    const auto& to = reply ? key.source : key.destination;
    nlattr* tuple = mnl_attr_nest_start(nlh, type);
    nlattr* ip = mnl_attr_nest_start(nlh, CTA_TUPLE_IP);
    if (key.family == AF_INET) {
        mnl_attr_put(nlh, CTA_IP_V4_SRC, 4, from.data());
        mnl_attr_put(nlh, CTA_IP_V4_DST, 4, to.data());
    } else {
        mnl_attr_put(nlh, CTA_IP_V6_SRC, 16, from.data());
        mnl_attr_put(nlh, CTA_IP_V6_DST, 16, to.data());
    }
    mnl_attr_nest_end(nlh, ip);
    nlattr* proto = mnl_attr_nest_start(nlh, CTA_TUPLE_PROTO);
    mnl_attr_put_u8(nlh, CTA_PROTO_NUM, key.protocol);
    mnl_attr_put_u16(nlh, CTA_PROTO_SRC_PORT, htons(reply ? key.destinationPort : key.sourcePort));
    mnl_attr_put_u16(nlh, CTA_PROTO_DST_PORT, htons(reply ? key.sourcePort : key.destinationPort));
    mnl_attr_nest_end(nlh, proto);
    mnl_attr_nest_end(nlh, tuple);
}

ConntrackMarks::~ConntrackMarks()
{
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::optional<QString> ConntrackMarks::open()
{
    if (std::optional<QString> error = socket_.open()) return error;
    // The kernel refuses a get of an entry that is not there with "no such file"; a kernel without connection
    // tracking over netlink refuses the subsystem.
    FlowKey probe;
    probe.family = AF_INET;
    probe.protocol = IPPROTO_UDP;
    probe.source = {127, 0, 0, 1};
    probe.destination = {127, 0, 0, 1};
    probe.sourcePort = 9, probe.destinationPort = 9;
    char buf[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* nlh = NetfilterSocket::put(buf, kCtGet, 0, AF_INET);
    putFlowTuple(nlh, CTA_TUPLE_ORIG, probe, false);
    const int error = socket_.request(nlh);
    if (error != 0 && error != ENOENT) return QStringLiteral("connection tracking: %1").arg(errnoText(error));
    return std::nullopt;
}

bool ConntrackMarks::settled(const FlowKey& key, bool accept, bool answered, bool again)
{
    if (!socket_.isOpen() || !markable(key.protocol)) return false;
    const bool make = !accept && again && key.protocol != IPPROTO_TCP;
    if (writeMark(socket_, key, markFor(accept, answered), make) != 0) return false;
    ++marked_;
    return true;
}

std::optional<std::uint32_t> ConntrackMarks::markOf(const FlowKey& key)
{
    if (!socket_.isOpen() || !markable(key.protocol)) return std::nullopt;
    char buf[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* nlh = NetfilterSocket::put(buf, kCtGet, 0, key.family);
    putFlowTuple(nlh, CTA_TUPLE_ORIG, key, false);
    std::optional<std::uint32_t> mark;
    socket_.request(nlh, [&](const nlmsghdr* entry) {
        if (auto e = readEntry(entry)) mark = e->second & kMarkField;
    });
    return mark;
}

std::optional<std::size_t> ConntrackMarks::rejudgeAllNow()
{
    if (!socket_.isOpen()) return std::nullopt;
    return rejudgeAll(socket_);
}

void ConntrackMarks::rulesChanged()
{
    if (!socket_.isOpen()) return;
    {
        std::lock_guard guard(lock_);
        pending_ = true;
        if (!worker_.joinable()) worker_ = std::thread([this] { rejudgeLoop(); });
    }
    wake_.notify_all();
}

void ConntrackMarks::rejudgeLoop()
{
    NetfilterSocket socket;
    if (std::optional<QString> error = socket.open()) {
        writeLog(LogLevel::warning, "filter", QStringLiteral("flows cannot be judged again: %1").arg(*error));
        return;
    }
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return pending_ || quit_; });
        if (quit_) return;
        pending_ = false;
        guard.unlock();
        rejudgeAll(socket);
        guard.lock();
        // A storm of rule changes lists and marks every flow at most once per kRejudgeSpacing (each listing walks
        // the kernel's whole table): the changes made meanwhile are judged in one pass. A single change is judged
        // at once.
        wake_.wait_for(guard, kRejudgeSpacing, [this] { return quit_; });
    }
}

}  // namespace tc::filter
