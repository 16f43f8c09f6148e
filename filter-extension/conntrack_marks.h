#pragma once

// The flows' marks (daemon/flow_marks.h) in the kernel's connection tracking, written over its netlink
// interface (ctnetlink). Only flows with ports (TCP, UDP, UDP-Lite) are marked; the others go through the queue
// as before.
//
// An allowed flow's entry exists once its first packet passed (the kernel confirms the entry while the
// verdict is sent), so the mark is written right after the verdict. A dropped first packet takes its entry with
// it: when a blocked UDP or UDP-Lite flow sends again, the filter makes the entry itself (marked block,
// unanswered, expiring like one after kBlockedEntrySeconds without a packet), so that its further datagrams are
// dropped before the queue. Only a flow that sends again gets one: a program sending one datagram each to many
// places cannot fill the kernel's table with entries of the filter's making. A blocked TCP flow's retransmitted
// first packets keep coming to the queue, where the decider's memory answers them. Re-marking every flow after a rule change (every entry marked allow or block, found by a dump
// the kernel filters by mark) runs on a thread of its own, so a large table never holds the queue up.

#include "filter-extension/daemon/flow_marks.h"
#include "filter-extension/netfilter_socket.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tc::filter {

// Puts the flow's tuple as attribute `type` (CTA_TUPLE_ORIG, CTA_TUPLE_REPLY) of a ctnetlink message: as sent, or
// as answered (`reply`: the two ends swapped).
void putFlowTuple(nlmsghdr* nlh, std::uint16_t type, const FlowKey& key, bool reply);

class ConntrackMarks : public FlowMarks {
public:
    static constexpr std::uint32_t kBlockedEntrySeconds = 30;
    // rulesChanged(): the marked flows are set to re-judge at once, then at most once per this spacing.
    static constexpr std::chrono::seconds kRejudgeSpacing{1};

    ConntrackMarks() = default;
    ~ConntrackMarks() override;

    // Opens the connection-tracking socket; none on success, else why not (then nothing is marked).
    std::optional<QString> open();

    bool settled(const FlowKey& key, bool accept, bool answered, bool again) override;
    std::optional<std::uint32_t> markOf(const FlowKey& key) override;
    void rulesChanged() override;

    // Sets every flow marked allow or block to re-judge, on this thread; how many, or none when the kernel
    // refused. The filter calls it once at start, before its table reads marks again.
    std::optional<std::size_t> rejudgeAllNow();

    std::uint64_t marked() const { return marked_; }

private:
    void rejudgeLoop();

    NetfilterSocket socket_;
    std::uint64_t marked_ = 0;
    std::thread worker_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool quit_ = false;
};

}  // namespace tc::filter
