#include "app/shell/scheduler_stores.h"

#include "cleanup/duplicates/duplicate_store.h"
#include "cleanup/leftovers/leftover_store.h"
#include "cleanup/scheduling/cleanup_task_runner.h"
#include "monitoring/scheduler/job_scheduler.h"
#include "storage/stores/growth_environment.h"
#include "storage/stores/storage_growth_task_runner.h"

namespace tc {

void provideSchedulerStores()
{
    // The storage growth scan runs its own task; duplicate and leftover scans go to their shared stores.
    auto* cleanup = new CleanupTaskRunner([]() -> DuplicateStore& { return DuplicateStore::shared(); },
                                          []() -> LeftoverStore& { return LeftoverStore::shared(); }, nullptr);
    JobScheduler::provideSharedTaskRunner(new StorageGrowthTaskRunner(GrowthEnvironment::shared(), cleanup));
}

}  // namespace tc
