#pragma once

// Each flow is decided once: after its verdict the filter writes the verdict into the flow's connection-tracking
// entry (its connection mark), and the filter's table accepts or drops packets of marked flows in the kernel,
// before they could reach the queue. Without it, a UDP flow that is never answered stays "new" and every one of
// its datagrams would wait for the filter.
//
// The filter owns four bits of the connection mark (kMarkField, bits 24-27) and leaves the others as they are:
//   bits 24-25  the verdict the table applies: allow (accept), block (drop), or re-judge (queue again);
//   bit 26      the verdict was the user's answer, not a rule;
//   bit 27      that answer was "allow".
// When the rules change, every flow marked allow or block is set to re-judge (keeping bits 26-27): its next
// packet goes through the queue and the current rules again. A flow the user answered about and that no rule
// covers keeps that answer then, without a second question. A flow marked by an earlier run of the filter is
// re-judged the same way when the filter starts.

#include "filter-extension/daemon/flow_identity.h"

#include <cstdint>
#include <optional>

namespace tc::filter {

inline constexpr std::uint32_t kMarkField = 0x0f000000;
inline constexpr std::uint32_t kMarkVerdictBits = 0x03000000;
inline constexpr std::uint32_t kMarkAllow = 0x01000000;
inline constexpr std::uint32_t kMarkBlock = 0x02000000;
inline constexpr std::uint32_t kMarkRejudge = 0x03000000;
inline constexpr std::uint32_t kMarkAnswered = 0x04000000;
inline constexpr std::uint32_t kMarkAnswerAllow = 0x08000000;

// The socket mark bit the filter's kernel part sets on a socket of the served user whose every holder it judged
// allowed whatever the flow (ebpf/flow_owner.bpf.c, daemon/program_verdicts.h), and clears when that no longer
// holds at a later call: the table marks such a socket's new, unmarked flow allowed (as the filter would) and
// passes it without the queue. Only the kernel part sets it (SO_MARK needs CAP_NET_ADMIN).
inline constexpr std::uint32_t kSocketJudgedMark = 0x10000000;

// The socket mark bit the kernel part sets on a UDP socket of the served user that is not allowed whatever the flow
// when a call starts a flow new to the socket (its own new flow, or the addresses and ports another socket sent
// last) or is a process's first on it: a connection mark is a verdict for the holders judged, so the table sends
// such a socket's datagrams to the queue whatever their flow's mark, until the filter has judged the socket for
// that flow (FlowOwnerLookup::judged); the kernel part clears the bit at the socket's next call.
inline constexpr std::uint32_t kSocketRejudgeMark = 0x20000000;

// The socket mark bit of a ping or raw socket of the served user one of whose holders a rule blocks whatever the
// flow: the table drops its packets before anything else looks at them, so that its sends fail with EPERM at once
// (the kernel runs no hook of the filter's kernel part at their call). Set by the kernel part when such a socket is
// made or connected; the filter sets and clears it on the open ping and raw sockets whenever the blocked programs
// change (KernelOwnerMaps).
inline constexpr std::uint32_t kSocketBlockedMark = 0x40000000;

// The mark (within kMarkField) of a flow decided `accept`, by the user's answer or not.
constexpr std::uint32_t markFor(bool accept, bool answered)
{
    return (accept ? kMarkAllow : kMarkBlock) | (answered ? kMarkAnswered | (accept ? kMarkAnswerAllow : 0) : 0);
}

// The mark a marked flow gets when the rules change: re-judge, keeping what the user answered.
constexpr std::uint32_t rejudgeMark(std::uint32_t mark)
{
    return (mark & (kMarkAnswered | kMarkAnswerAllow)) | kMarkRejudge;
}

// The user's answer a mark keeps, if any.
constexpr std::optional<bool> answerInMark(std::uint32_t mark)
{
    if (!(mark & kMarkAnswered)) return std::nullopt;
    return (mark & kMarkAnswerAllow) != 0;
}

// Where the marks are written (the kernel's connection tracking).
class FlowMarks {
public:
    virtual ~FlowMarks() = default;
    // The flow got its verdict (its packets' verdicts are sent): marks its entry; whether that worked.
    // `again`: a later packet of the flow came after the verdict.
    virtual bool settled(const FlowKey& key, bool accept, bool answered, bool again) = 0;
    // The mark of a flow queued again for re-judging; none when it has none or it cannot be read.
    virtual std::optional<std::uint32_t> markOf(const FlowKey& key) = 0;
    // The rules changed: every marked flow is judged again at its next packet.
    virtual void rulesChanged() = 0;
};

}  // namespace tc::filter
