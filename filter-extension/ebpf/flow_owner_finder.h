#pragma once

// How the filter finds the processes behind a flow: from the kernel's own records where the kernel takes the
// filter's kernel part (flow_owner.bpf.c, loaded and attached to the root of the unified cgroup hierarchy),
// else, and for what those records do not know, by the socket tables and /proc (ProcFlowOwnerLookup). Which
// one is in use is logged once when the filter starts. The kernel part also refuses, at the call, connect() and
// sendmsg() of sockets held by a program the rules block whatever the flow; where the kernel refuses the part,
// the queue alone enforces every rule (each flow's first packet is judged by the programs /proc shows).

#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/kernel_flow_owners.h"
#include "filter-extension/daemon/program_verdicts.h"
#include "filter-extension/rules/rules_reader.h"

#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <vector>

struct flow_owner_bpf;
struct bpf_link;
struct ring_buffer;

namespace tc::filter {

// The kernel part, loaded and attached; its records read back. Detached when destroyed (and by the kernel when
// the filter ends in any way: the attachments live as long as the filter's descriptors).
class KernelOwnerMaps : public OwnerRecords {
public:
    ~KernelOwnerMaps() override;
    KernelOwnerMaps(const KernelOwnerMaps&) = delete;
    KernelOwnerMaps& operator=(const KernelOwnerMaps&) = delete;

    // Loads the kernel part, recording the sockets of the network namespace `netnsCookie` (0: of every
    // namespace), and attaches it to the cgroup folder `cgroupFd`. None, with `error`, when the kernel refuses.
    static std::unique_ptr<KernelOwnerMaps> attach(int cgroupFd, std::uint64_t netnsCookie, QString* error);

    std::optional<tc_flow> flow(const tc_flow_key& key) override;
    std::optional<tc_socket> socket(std::uint64_t cookie) override;
    std::optional<std::uint64_t> cookieOfInode(std::uint64_t inode) override;
    std::optional<QString> executableName(std::uint32_t dev, std::uint64_t ino) override;
    void socketJudged(std::uint64_t cookie, const tc_flow_key& flow, std::uint32_t joins) override;

    // Program rules at the call (flow_owner.bpf.c, daemon/program_verdicts.h). The calls of `servedUid` are judged;
    // `markJudgedSockets`: sockets whose holders are all allowed whatever the flow get the judged mark
    // (kSocketJudgedMark), and UDP sockets waiting to be judged for a flow the re-judge mark (kSocketRejudgeMark),
    // which the filter's table reads.
    void serve(std::uint32_t servedUid, bool markJudgedSockets = true);
    // Whether the application answers for flows no rule covers (then a program no rule covers is not allowed
    // whatever the flow). Thread-safe.
    void setAsking(bool asking);
    // The rules in force: the executables they block whatever the flow are worked out again (every executable
    // the records know and every running process's), when they changed. Thread-safe.
    void rulesInForce(const RulesReader::Snapshot& rules);
    // Records the sockets made before the kernel part was attached, with the processes /proc shows holding them
    // (each one's first holder lends its descriptor for a moment: pidfd_getfd).
    void recordExistingSockets();
    // The machine's own addresses, to which calls are never refused.
    void refreshLocalAddresses();
    // The ring buffer of the kernel part (readable: readEvents()).
    int eventsFd() const;
    // Judges executables seen for the first time and logs refused calls.
    void readEvents();
    // The executables blocked at the call now (device as the kernel encodes it, inode).
    const std::set<std::pair<std::uint32_t, std::uint64_t>>& blockedExecutables() const { return blocked_; }

private:
    KernelOwnerMaps();
    static int onEvent(void* self, void* data, std::size_t size);
    using Executables = std::set<std::pair<std::uint32_t, std::uint64_t>>;
    // The executable's verdict under the rules in force (an executable seen for the first time).
    void judge(std::uint32_t dev, std::uint64_t ino, const QString& fileName);
    // Every known executable judged again (the rules or the asking changed).
    void rejudgeAll();
    void setExecutables(int map, Executables& current, const Executables& wanted);
    void rulesChanged();
    // The open ping and raw sockets with a holder among `changed` (executables blocked, or no longer blocked,
    // since the last call) get the blocked mark (kSocketBlockedMark) while one of their holders is blocked, and
    // lose it when none is.
    void markBlockedSockets(const Executables& changed);

    flow_owner_bpf* skeleton_ = nullptr;
    std::vector<bpf_link*> links_;
    ring_buffer* events_ = nullptr;
    int flows_ = -1, sockets_ = -1, inodes_ = -1, executables_ = -1, records_ = -1, blockedMap_ = -1,
        allowedMap_ = -1, localMap_ = -1, judgedMap_ = -1;
    struct Refused {
        QString what;     // the call, the program and the destination
        QString blocked;  // the debug line's text
        int count;
    };
    // rulesInForce() may be called from the control thread (a replacement put in force) while the packet thread
    // reads events.
    std::mutex mutex_;
    std::vector<Refused> refusedBatch_;  // the refusals of the events being read
    RulesReader::Snapshot rules_;
    std::unique_ptr<ProgramRules> programRules_;  // of rules_
    Executables blocked_, allowed_;
    // The verdicts each executable got under the names it ran under: one that ran under names the rules judge
    // differently (hard links of one file) is neither blocked nor allowed whatever the flow; the queue judges it.
    std::map<std::pair<std::uint32_t, std::uint64_t>, std::set<int>> verdictsSeen_;
    bool asking_ = false;
    std::set<std::array<std::uint8_t, 16>> local_;
    LogLimiter refusals_;
};

// The cookie of the calling thread's network namespace (0 when the kernel does not tell it).
std::uint64_t currentNetnsCookie();

class FlowOwnerFinder : public FlowOwnerLookup {
public:
    struct Options {
        // Where a unified cgroup hierarchy may be mounted for a moment when none is (a folder only root may
        // write).
        QByteArray scratchFolder = "/run/tesmircontrol-filter";
        QByteArray mountinfoPath = "/proc/self/mountinfo";
        // Behave as if the kernel refused the kernel part (the test build's --refuse-bpf).
        bool refuseKernelPart = false;
    };

    explicit FlowOwnerFinder(const Options& options);
    ~FlowOwnerFinder() override;

    FlowOwners ownersOf(const FlowKey& key, const PacketInfo& info) override;
    std::optional<std::uint64_t> callingSocketOf(const FlowKey& key) override
    {
        return kernel_ ? kernel_->callingSocketOf(key) : std::nullopt;
    }
    // The process that made the call of the flow's socket, where the kernel's records tell.
    std::optional<tc_process> callerOf(const FlowKey& key, const PacketInfo& info)
    {
        return kernel_ ? kernel_->callerOf(key, info) : std::nullopt;
    }
    std::optional<JudgedSocket> callingSocket(const FlowKey& key) override
    {
        return kernel_ ? kernel_->callingSocket(key) : std::nullopt;
    }
    void judged(const FlowKey& key, const std::vector<JudgedSocket>& sockets) override
    {
        if (kernel_) kernel_->judged(key, sockets);
    }
    bool usesKernelRecords() const { return kernel_ != nullptr; }
    // The kernel part, where the kernel took it (none: flows' programs come from /proc and program rules are
    // enforced by the queue alone).
    KernelOwnerMaps* kernelPart() { return maps_.get(); }

private:
    ProcFlowOwnerLookup proc_;
    std::unique_ptr<KernelOwnerMaps> maps_;
    std::unique_ptr<KernelFlowOwnerLookup> kernel_;
};

}  // namespace tc::filter
