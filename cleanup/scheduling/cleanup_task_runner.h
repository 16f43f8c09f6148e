#pragma once

// The job scheduler's duplicate and leftover tasks: startScan() on the shared stores (each registers its own
// external job), and their lastScanDate. Every other scheduled kind is handed to the runner it wraps.

#include "monitoring/scheduler/scheduler_services.h"

#include <functional>

namespace tc {

class DuplicateStore;
class LeftoverStore;

class CleanupTaskRunner final : public ScheduledTaskRunning {
public:
    // The stores are asked for on first use (so none is created before a task needs it); `others` may be null.
    CleanupTaskRunner(std::function<DuplicateStore&()> duplicates, std::function<LeftoverStore&()> leftovers,
                      ScheduledTaskRunning* others);

    bool startTaskWork(ScheduledTaskKind kind) override;
    std::optional<QDateTime> lastScanDate(ScheduledTaskKind kind) const override;

private:
    std::function<DuplicateStore&()> duplicates_;
    std::function<LeftoverStore&()> leftovers_;
    ScheduledTaskRunning* others_;
};

}  // namespace tc
