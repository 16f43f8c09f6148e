#include "storage/stores/storage_growth_task_runner.h"

#include "storage/stores/storage_growth_view_model.h"

namespace tc {

StorageGrowthTaskRunner::StorageGrowthTaskRunner(GrowthEnvironment& env, ScheduledTaskRunning* others)
    : env_(env), others_(others)
{}

bool StorageGrowthTaskRunner::startTaskWork(ScheduledTaskKind kind)
{
    if (kind == ScheduledTaskKind::storageGrowth) {
        spawn(StorageGrowthViewModel::runScheduledScan(&env_));
        return true;
    }
    return others_ && others_->startTaskWork(kind);
}

std::optional<QDateTime> StorageGrowthTaskRunner::lastScanDate(ScheduledTaskKind kind) const
{
    if (kind == ScheduledTaskKind::storageGrowth) return env_.cache.lastCategoryScanAt;
    return others_ ? others_->lastScanDate(kind) : std::nullopt;
}

}  // namespace tc
