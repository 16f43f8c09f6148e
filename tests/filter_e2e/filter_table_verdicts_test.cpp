// The filter's table as the kernel runs it: for every kind of table the kernel takes (nft's own, iptables-nft,
// iptables-legacy), what happens to one outbound datagram (passed, dropped, queued) for each combination of its
// socket's marks, its flow's connection mark and whether the flow was answered, over IPv4 and IPv6, and what
// becomes of the connection mark. Each kind runs in a network namespace of a thread of its own (unshared: gone with
// the thread), whose only link is a veth pair inside it; the datagrams go to a neighbour entry of an address the
// pair's other end does not own, so they leave nowhere. Root only.

#include "filter-extension/conntrack_marks.h"
#include "filter-extension/daemon/child_run.h"
#include "filter-extension/daemon/flow_identity.h"
#include "filter-extension/daemon/flow_marks.h"
#include "filter-extension/daemon/nft_table.h"
#include "filter-extension/netfilter_socket.h"
#include "filter-extension/queue_source.h"
#include "tests/support/flow_keys.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nf_conntrack_common.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <netinet/in.h>
#include <optional>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tc::filter {
namespace {

enum class TableVerdict { pass, drop, queue };

const char* verdictName(TableVerdict v)
{
    return v == TableVerdict::pass ? "pass" : v == TableVerdict::drop ? "drop" : "queue";
}

// One datagram: its socket's mark, its flow's connection mark before it (none: no entry yet, the datagram makes
// it), whether the flow was answered, and whether it goes to the machine itself (loopback).
struct TableProbe {
    std::uint32_t socketMark = 0;
    std::optional<std::uint32_t> flowMark;
    bool answered = false;
    bool loopback = false;
};

// What the table is to do with it (flow_marks.h, nft_table.h).
TableVerdict expectedVerdict(const TableProbe& p)
{
    if (p.loopback) return TableVerdict::pass;
    if (p.socketMark & kSocketBlockedMark) return TableVerdict::drop;
    if (p.socketMark & kSocketRejudgeMark) return TableVerdict::queue;
    switch (p.flowMark.value_or(0) & kMarkVerdictBits) {
    case kMarkAllow: return TableVerdict::pass;
    case kMarkBlock: return TableVerdict::drop;
    case kMarkRejudge: return TableVerdict::queue;
    default: break;
    }
    if (p.answered) return TableVerdict::pass;  // a flow older than the filter
    return p.socketMark & kSocketJudgedMark ? TableVerdict::pass : TableVerdict::queue;
}

// The connection mark's field (kMarkField) after the datagram passed: a judged socket's new, unmarked flow is
// marked allowed, every other keeps its mark.
std::uint32_t expectedFieldAfterPass(const TableProbe& p)
{
    const std::uint32_t before = p.flowMark.value_or(0);
    const bool marksAllowed = !p.loopback && !(p.socketMark & (kSocketBlockedMark | kSocketRejudgeMark)) &&
                              !p.answered && (before & kMarkVerdictBits) == 0 && (p.socketMark & kSocketJudgedMark);
    return marksAllowed ? kMarkAllow : before & kMarkField;
}

std::string describe(const TableProbe& p, int family)
{
    char socket[32], flow[48];
    std::snprintf(socket, sizeof socket, "socket mark 0x%08x", p.socketMark);
    if (p.flowMark) std::snprintf(flow, sizeof flow, "connection mark 0x%08x", *p.flowMark);
    return std::string(family == AF_INET ? "IPv4, " : "IPv6, ") + socket + ", " +
           (p.flowMark ? flow : "no connection entry") + (p.answered ? ", answered" : ", new") +
           (p.loopback ? ", to loopback" : "");
}

std::vector<TableProbe> tableProbes()
{
    const std::uint32_t socketMarks[] = {
        0,
        kSocketJudgedMark,
        kSocketRejudgeMark,
        kSocketBlockedMark,
        kSocketJudgedMark | kSocketRejudgeMark,
        kSocketJudgedMark | kSocketBlockedMark,
        kSocketRejudgeMark | kSocketBlockedMark,
        0x00000055,  // another program's bits only
    };
    const std::uint32_t flowMarks[] = {
        0,
        kMarkAllow,
        kMarkBlock,
        kMarkRejudge,
        markFor(true, true),
        markFor(false, true),
        rejudgeMark(markFor(true, true)),
        0x00000055,  // another program's bits only
        kMarkAllow | 0x00000055,
    };
    std::vector<TableProbe> probes;
    for (const std::uint32_t socket : socketMarks) {
        probes.push_back({socket, std::nullopt, false, false});
        probes.push_back({socket, std::nullopt, false, true});
        for (const std::uint32_t flow : flowMarks)
            for (const bool answered : {false, true}) probes.push_back({socket, flow, answered, false});
        probes.push_back({socket, kMarkBlock, false, true});
    }
    return probes;
}

// An address and port of either family.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t size = 0;
};

Endpoint endpoint(int family, const char* text, std::uint16_t port)
{
    Endpoint e;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&e.address);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        inet_pton(AF_INET, text, &a->sin_addr);
        e.size = sizeof(sockaddr_in);
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&e.address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, text, &a->sin6_addr);
        e.size = sizeof(sockaddr_in6);
    }
    return e;
}

// Makes the flow's connection-tracking entry with `mark`, answered or not; 0 or the kernel's error number.
int makeEntry(NetfilterSocket& socket, const FlowKey& k, std::uint32_t mark, bool answered)
{
    char buf[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* nlh = NetfilterSocket::put(buf, (NFNL_SUBSYS_CTNETLINK << 8) | IPCTNL_MSG_CT_NEW,
                                         NLM_F_CREATE | NLM_F_EXCL, k.family);
    putFlowTuple(nlh, CTA_TUPLE_ORIG, k, false);
    putFlowTuple(nlh, CTA_TUPLE_REPLY, k, true);
    mnl_attr_put_u32(nlh, CTA_TIMEOUT, htonl(120));
    if (answered) mnl_attr_put_u32(nlh, CTA_STATUS, htonl(IPS_SEEN_REPLY | IPS_ASSURED | IPS_CONFIRMED));
    mnl_attr_put_u32(nlh, CTA_MARK, htonl(mark));
    return socket.request(nlh);
}

bool runIn(const QStringList& argv, const QByteArray& input = {})
{
    const ChildResult r = runChild(argv, input);
    if (r.started && r.exitCode == 0) return true;
    ADD_FAILURE() << argv.join(QLatin1Char(' ')).toStdString() << ": " << r.message().toStdString();
    return false;
}

constexpr int kProbeQueue = 4711;

// On the calling thread, which has a network namespace of its own: installs the table of `kind` and sends every
// probe. False when the kernel does not take that kind (`why` says what the installer said).
bool checkKind(TableKind kind, QString& why)
{
    const QString ip = QStringLiteral("/usr/sbin/ip");
    const QStringList setup[] = {
        {ip, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
        {ip, QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("tcva"), QStringLiteral("type"),
         QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("tcvb")},
        {ip, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tcva"), QStringLiteral("up")},
        {ip, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tcvb"), QStringLiteral("up")},
        {ip, QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("198.18.5.1/24"), QStringLiteral("dev"),
         QStringLiteral("tcva")},
        {ip, QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("fd00:5::1/64"), QStringLiteral("dev"),
         QStringLiteral("tcva"), QStringLiteral("nodad")},
        // The peer's link address is nobody's: what reaches the pair's other end is dropped there unread.
        {ip, QStringLiteral("neigh"), QStringLiteral("add"), QStringLiteral("198.18.5.2"), QStringLiteral("lladdr"),
         QStringLiteral("02:00:00:00:00:02"), QStringLiteral("dev"), QStringLiteral("tcva"), QStringLiteral("nud"),
         QStringLiteral("permanent")},
        {ip, QStringLiteral("neigh"), QStringLiteral("add"), QStringLiteral("fd00:5::2"), QStringLiteral("lladdr"),
         QStringLiteral("02:00:00:00:00:02"), QStringLiteral("dev"), QStringLiteral("tcva"), QStringLiteral("nud"),
         QStringLiteral("permanent")},
    };
    for (const QStringList& argv : setup)
        if (!runIn(argv)) return true;

    for (const TableCommand& c : tableInstallCommands(kind, kProbeQueue)) {
        const ChildResult r = runChild(c.argv, c.input);
        if (!r.started || r.exitCode != 0) {
            why = kind == TableKind::nftables && r.started ? nftErrorText(r.errors) : r.message();
            return false;
        }
    }

    QueueSource queue;
    NetfilterSocket entries;
    ConntrackMarks marks;
    for (const std::optional<QString>& error : {queue.open(kProbeQueue), entries.open(), marks.open()})
        if (error) {
            ADD_FAILURE() << error->toStdString();
            return true;
        }
    fcntl(queue.fd(), F_SETFL, fcntl(queue.fd(), F_GETFL) | O_NONBLOCK);

    std::uint16_t nextPort = 20000;
    for (const int family : {AF_INET, AF_INET6}) {
        for (const TableProbe& p : tableProbes()) {
            const std::string what = tableKindName(kind).toStdString() + ": " + describe(p, family);
            const char* from = p.loopback ? (family == AF_INET ? "127.0.0.1" : "::1")
                                          : (family == AF_INET ? "198.18.5.1" : "fd00:5::1");
            const char* to = p.loopback ? from : (family == AF_INET ? "198.18.5.2" : "fd00:5::2");
            const std::uint16_t port = nextPort++;
            const FlowKey key = test::udpFlowKey(family, from, port, to, 7000);
            if (p.flowMark) {
                const int error = makeEntry(entries, key, *p.flowMark, p.answered);
                if (error != 0) {
                    ADD_FAILURE() << what << ": the entry was refused: " << errnoText(error).toStdString();
                    continue;
                }
            }
            const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const Endpoint source = endpoint(family, from, port), destination = endpoint(family, to, 7000);
            if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_MARK, &p.socketMark, sizeof p.socketMark) != 0 ||
                bind(fd, reinterpret_cast<const sockaddr*>(&source.address), source.size) != 0) {
                ADD_FAILURE() << what << ": no socket: " << std::strerror(errno);
                if (fd >= 0) close(fd);
                continue;
            }
            const ssize_t sent =
                sendto(fd, "probe", 5, 0, reinterpret_cast<const sockaddr*>(&destination.address), destination.size);
            const int sendError = errno;
            close(fd);
            // The kernel hands a queued packet over within the send: what is there now is all there is.
            int queued = 0;
            queue.receive([&](std::uint32_t id, const std::uint8_t* data, std::size_t size, const PacketInfo&) {
                const std::optional<FlowKey> k = parsePacket(data, size);
                EXPECT_TRUE(k && *k == key) << what << ": another packet was queued";
                ++queued;
                queue.verdict(id, false);
            });
            TableVerdict seen = TableVerdict::pass;
            if (sent < 0) {
                EXPECT_EQ(sendError, EPERM) << what << ": " << std::strerror(sendError);
                seen = TableVerdict::drop;
            } else if (queued > 0) {
                EXPECT_EQ(queued, 1) << what;
                seen = TableVerdict::queue;
            }
            const TableVerdict want = expectedVerdict(p);
            EXPECT_STREQ(verdictName(seen), verdictName(want)) << what;
            if (seen == TableVerdict::pass && want == TableVerdict::pass) {
                EXPECT_EQ(marks.markOf(key).value_or(0xffffffff), expectedFieldAfterPass(p))
                    << what << ": the connection mark after it passed";
            } else if (p.flowMark) {
                EXPECT_EQ(marks.markOf(key).value_or(0xffffffff), *p.flowMark & kMarkField)
                    << what << ": the connection mark is to stay";
            }
        }
    }

    // Removing it leaves nothing: each command does its part (a chain still jumped to would not go).
    for (const TableCommand& c : tableRemoveCommands(kind)) runIn(c.argv, c.input);
    return true;
}

TEST(FilterTableVerdictTest, EveryKindOfTableDecidesEachPacketByItsSocketAndFlowMarks)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace and install tables";
    QStringList checked, refused;
    for (const TableKind kind : {TableKind::nftables, TableKind::iptablesNft, TableKind::iptablesLegacy}) {
        bool taken = false;
        QString why;
        std::thread([&] {
            // A namespace of this thread's own: the programs it starts are in it too, and it goes with the thread.
            if (unshare(CLONE_NEWNET) != 0) {
                ADD_FAILURE() << "no network namespace: " << std::strerror(errno);
                return;
            }
            taken = checkKind(kind, why);
        }).join();
        (taken ? checked : refused) << tableKindName(kind) + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    }
    std::cout << "checked: " << checked.join(QStringLiteral(", ")).toStdString()
              << (refused.isEmpty() ? std::string()
                                    : "; the kernel refused " + refused.join(QStringLiteral("; ")).toStdString())
              << std::endl;
    if (checked.isEmpty())
        GTEST_SKIP() << "the kernel takes no kind of table: " << refused.join(QStringLiteral("; ")).toStdString();
}

}  // namespace
}  // namespace tc::filter
