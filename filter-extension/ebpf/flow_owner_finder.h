#pragma once

// How the filter finds the processes behind a flow: from the kernel's own records where the kernel takes the
// filter's kernel part (flow_owner.bpf.c, loaded and attached to the root of the unified cgroup hierarchy),
// else, and for what those records do not know, by the socket tables and /proc (ProcFlowOwnerLookup). Which
// one is in use is logged once when the filter starts.

#include "filter-extension/daemon/kernel_flow_owners.h"

#include <memory>
#include <vector>

struct flow_owner_bpf;
struct bpf_link;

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

private:
    KernelOwnerMaps() = default;
    flow_owner_bpf* skeleton_ = nullptr;
    std::vector<bpf_link*> links_;
    int flows_ = -1, sockets_ = -1, inodes_ = -1, executables_ = -1;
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
    bool usesKernelRecords() const { return kernel_ != nullptr; }

private:
    ProcFlowOwnerLookup proc_;
    std::unique_ptr<KernelOwnerMaps> maps_;
    std::unique_ptr<KernelFlowOwnerLookup> kernel_;
};

}  // namespace tc::filter
