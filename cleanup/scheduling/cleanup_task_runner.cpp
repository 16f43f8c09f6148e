#include "cleanup/scheduling/cleanup_task_runner.h"

#include "cleanup/duplicates/duplicate_store.h"
#include "cleanup/leftovers/leftover_store.h"

namespace tc {

CleanupTaskRunner::CleanupTaskRunner(std::function<DuplicateStore&()> duplicates,
                                     std::function<LeftoverStore&()> leftovers, ScheduledTaskRunning* others)
    : duplicates_(std::move(duplicates)), leftovers_(std::move(leftovers)), others_(others)
{}

bool CleanupTaskRunner::startTaskWork(ScheduledTaskKind kind)
{
    switch (kind) {
    case ScheduledTaskKind::duplicates: duplicates_().startScan(); return true;
    case ScheduledTaskKind::leftovers: leftovers_().startScan(); return true;
    default: break;
    }
    return others_ && others_->startTaskWork(kind);
}

std::optional<QDateTime> CleanupTaskRunner::lastScanDate(ScheduledTaskKind kind) const
{
    switch (kind) {
    case ScheduledTaskKind::duplicates: return duplicates_().lastScanDate();
    case ScheduledTaskKind::leftovers: return leftovers_().lastScanDate();
    default: break;
    }
    return others_ ? others_->lastScanDate(kind) : std::nullopt;
}

}  // namespace tc
