#pragma once

// The Full Disk Access re-check on every activation of the application, without blocking the main
// thread: the probe runs on a serial queue of its own, and each answer is applied on the main thread in
// the order the activations came.

#include <memory>

namespace tc {

class PermissionsManager;
class SerialQueue;

class ActivationRecheck {
public:
    // The manager must be owned by a shared pointer; the re-check holds it weakly.
    explicit ActivationRecheck(std::weak_ptr<PermissionsManager> manager);
    ~ActivationRecheck();
    ActivationRecheck(const ActivationRecheck&) = delete;
    ActivationRecheck& operator=(const ActivationRecheck&) = delete;

    // Call on the main thread at each activation. Returns at once; later, on the main thread and after
    // the answers of earlier activations, PermissionsManager::applyActivationCheck gets the probe's answer
    // (nothing when the manager is gone by then).
    void applicationDidBecomeActive();

private:
    std::weak_ptr<PermissionsManager> manager_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace tc
