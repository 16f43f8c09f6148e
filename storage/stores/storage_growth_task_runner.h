#pragma once

// The job scheduler's storage-growth task: runs StorageGrowthViewModel::runScheduledScan, and hands every other
// scheduled kind to the runner it wraps.

#include "monitoring/scheduler/scheduler_services.h"

namespace tc {

struct GrowthEnvironment;

class StorageGrowthTaskRunner final : public ScheduledTaskRunning {
public:
    // `env` and `others` must outlive the runner; `others` may be null (other kinds then do nothing).
    StorageGrowthTaskRunner(GrowthEnvironment& env, ScheduledTaskRunning* others);

    // storageGrowth: starts the scheduled growth scan in a main-thread task nobody awaits. Others: delegated
    // (false without a runner to delegate to).
    bool startTaskWork(ScheduledTaskKind kind) override;
    // storageGrowth: when the last category scan finished (also one from the screen, or the loaded growth.json).
    std::optional<QDateTime> lastScanDate(ScheduledTaskKind kind) const override;

private:
    GrowthEnvironment& env_;
    ScheduledTaskRunning* others_;
};

}  // namespace tc
