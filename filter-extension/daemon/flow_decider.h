#pragma once

// Decides every new outbound flow of the served user: the first matching rule of the rules file wins; an
// unmatched flow is allowed, or, while the application is registered as decision-maker, held and asked about.
// Only an explicit "block" answer drops it; no answer within the time-out, a broken channel or the filter's stop
// allow it. Flows of every other user (root included; the uid the queue gives with the packet) and the kernel's
// own packets pass at once, as if no filter ran: no rule, no question. Where the queue cannot tell the uid,
// every program's flow counts as the served user's.
//
// The flow's host is the name its address was last resolved from (DNS answers the machine received), else the
// address; a host condition holds for any name known for the address and for the address itself. The flow's
// programs are looked up only when a rule that could decide the flow names a program, or when the application
// is asked. They are the programs of the processes known to hold the flow's socket, the one that made the call
// first: the flow is judged for each, and when the first rule that decides it for any of them blocks, the flow
// is blocked; otherwise the first rule for the caller decides, and the application is asked about the caller.
// When a program's socket sent the flow but no program can be told (the socket closed before the filter reached
// the packet and nothing recorded it), the flow is an unknown program's: a block rule naming a program whose
// other conditions hold drops it, since that program may be the one it names; an allow rule naming a program
// does not let it through; the other rules, and the question to the application ("app": null), go on as for
// any flow. The kernel's own packets (no socket) come from no program: rules naming one pass over them.
//
// Nothing here waits: a held flow keeps its packet ids until its answer or its deadline, both delivered by
// the event loop (answer(), expire()), and the rules are those in force (RulesReader::current(); the file is
// never read here). A dropped first packet leaves no conntrack entry, so the flow's retransmits come back as new
// packets: while the flow is held they join it; for a while after its verdict they get the same verdict without a
// question, as long as they come from the socket judged (where the kernel's records tell it): a packet of the
// same addresses and ports from another socket (a program that took the ports of another's flow) is judged
// again. The connection mark speaks only for the holders judged: a UDP socket waiting to be judged for its flow
// (kSocketRejudgeMark: a flow or a holder new to the socket) comes to the queue whatever the mark, and the memory
// of verdicts answers for it only when it was judged with the holders it has now.
//
// Each flow is decided once: after its verdict the flow is marked (flow_marks.h) and the table passes or drops
// its later packets itself. When the rules change, the memory of verdicts is forgotten and every marked flow is
// judged again at its next packet; a flow the user answered about keeps that answer when no rule covers it.

#include "filter-extension/daemon/dns_names.h"
#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/flow_identity.h"
#include "filter-extension/daemon/flow_marks.h"
#include "filter-extension/rules/rules_reader.h"

#include <chrono>
#include <map>
#include <unordered_map>
#include <vector>

namespace tc::filter {

// Where verdicts go (the queue).
class VerdictSink {
public:
    virtual ~VerdictSink() = default;
    virtual void verdict(std::uint32_t packetId, bool accept) = 0;
};

// Who is asked about unmatched flows (the registered application).
class FlowQuestioner {
public:
    virtual ~FlowQuestioner() = default;
    virtual bool hasDecisionMaker() = 0;
    // Sends the question; the question's id, or none when it could not be sent.
    virtual std::optional<quint64> ask(const std::optional<QString>& app, const std::optional<QString>& host,
                                       qint64 port) = 0;
};

class FlowDecider {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kAnswerTimeout{10};
    static constexpr std::chrono::seconds kRetransmitMemory{60};
    static constexpr std::size_t kMaxHeldFlows = 1024;

    FlowDecider(RulesReader& rules, FlowOwnerLookup& owners, FlowQuestioner& questioner, VerdictSink& verdicts,
                uid_t servedUid, HostNameSource* names = nullptr, FlowMarks* marks = nullptr)
        : rules_(rules), owners_(owners), questioner_(questioner), verdicts_(verdicts), servedUid_(servedUid),
          names_(names), marks_(marks)
    {}

    // A packet the queue handed over.
    void packet(std::uint32_t packetId, const FlowKey& key, Clock::time_point now, const PacketInfo& info = {});
    // A packet whose headers did not read: allowed.
    void unreadablePacket(std::uint32_t packetId) { verdicts_.verdict(packetId, true); }

    // The answer to a question (none: the channel ended or failed before an answer).
    void answer(quint64 question, std::optional<bool> allow, Clock::time_point now);
    // Allows every held flow whose deadline has passed.
    void expire(Clock::time_point now);
    // The earliest deadline of a held flow.
    std::optional<Clock::time_point> nextDeadline() const;
    // The filter stops: every held flow is allowed.
    void stop(Clock::time_point now);

    std::size_t heldFlows() const { return byQuestion_.size(); }
    // How many flows were judged (by the rules, an earlier answer or a question), not counting packets answered
    // from the memory of verdicts.
    std::uint64_t decisions() const { return decisions_; }

    // Looks whether the rules changed since the last packet (the event loop calls it now and then, since
    // marked flows bring no packets): if so, verdicts are forgotten and marked flows judged again.
    void checkRules() { noticeRules(rules_.current()); }

private:
    struct Held {
        FlowKey key;
        std::vector<std::uint32_t> packets;
        Clock::time_point deadline;
        std::vector<JudgedSocket> sockets;  // judged with their holders (FlowOwners::sockets)
        bool waiting = false;               // a packet came from a socket waiting to be judged
    };
    struct Recent {
        bool accept;
        Clock::time_point until;
        bool answered = false;  // the verdict is the user's answer
        bool marked = false;    // the flow's entry carries it
        std::optional<std::uint64_t> socket;  // the socket judged (FlowOwnerLookup::callingSocketOf)
        std::vector<JudgedSocket> sockets;    // the sockets whose every holder was judged
    };

    void settle(quint64 question, bool accept, Clock::time_point now);
    // Sends the verdict of every packet, marks the flow and remembers its verdict for a while.
    // `sockets` were judged with every holder; `waiting`: a packet came from a socket waiting to be judged (the
    // kernel part is told, so that its later datagrams pass by the mark).
    void conclude(const FlowKey& key, const std::vector<std::uint32_t>& packets, bool accept, bool answered,
                  Clock::time_point now, std::vector<JudgedSocket> sockets = {}, bool waiting = false);
    void noticeRules(const RulesReader::Snapshot& rules);
    void forgetOldVerdicts(Clock::time_point now);

    RulesReader& rules_;
    FlowOwnerLookup& owners_;
    FlowQuestioner& questioner_;
    VerdictSink& verdicts_;
    const uid_t servedUid_;
    HostNameSource* names_;
    FlowMarks* marks_;
    RulesReader::Snapshot lastRules_;
    std::uint64_t decisions_ = 0;
    std::map<quint64, Held> byQuestion_;
    std::unordered_map<FlowKey, quint64, FlowKeyHash> heldByKey_;
    std::unordered_map<FlowKey, Recent, FlowKeyHash> recent_;
    std::multimap<Clock::time_point, quint64> deadlines_;
    std::optional<Clock::time_point> lastOverflowLog_;
    // Flows whose address carries no known name while rules name hosts: the rules by address decide them.
    LogLimiter unnamed_{LogLevel::info, "filter",
                        QStringLiteral("%1 more flow(s) with no known host name decided by the rules by address in the "
                                       "last minute"),
                        5};
    Clock::time_point lastPrune_{};
};

}  // namespace tc::filter
