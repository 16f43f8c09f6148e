#pragma once

// What the job scheduler needs from other features, behind narrow interfaces: the stores that run the
// scheduled scans and the Full Disk Access answer of the permissions manager.

#include "monitoring/scheduler/schedule_types.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tc {

class TesmirLogger;

// The stores that own the scheduled scans.
class ScheduledTaskRunning {
public:
    virtual ~ScheduledTaskRunning();
    // Starts the task's scan on the main thread and returns at once (the growth scan in a main-thread
    // task nobody awaits; the duplicate and leftover stores register their own external jobs). False when
    // nothing was started (no store runs that kind here).
    virtual bool startTaskWork(ScheduledTaskKind kind) = 0;
    // When the store last completed a scan of the kind (also one started from its own screen); none
    // when it has no such date.
    virtual std::optional<QDateTime> lastScanDate(ScheduledTaskKind kind) const = 0;
};

// The permissions manager's Full Disk Access answer (cached after the first probe).
class SchedulerFullDiskAccess {
public:
    virtual ~SchedulerFullDiskAccess();
    virtual bool hasFullDiskAccess() = 0;
};

// The application's answer: PermissionsManager::shared().hasFullDiskAccess() (on Linux, granted when the
// home folder can be listed). Main thread.
class PermissionsFullDiskAccess final : public SchedulerFullDiskAccess {
public:
    bool hasFullDiskAccess() override;
};

// Stand-in until the storage and cleanup stores are wired: starts nothing (returns false) and logs a
// WARNING ("Scheduler: no store for <kind>"); no store dates.
class UnwiredTaskRunner final : public ScheduledTaskRunning {
public:
    explicit UnwiredTaskRunner(TesmirLogger& logger) : logger_(logger) {}
    bool startTaskWork(ScheduledTaskKind kind) override;
    std::optional<QDateTime> lastScanDate(ScheduledTaskKind) const override { return std::nullopt; }

private:
    TesmirLogger& logger_;
};

}  // namespace tc
