#include "app/shell/scheduler_stores.h"

#include "core/logger.h"
#include "monitoring/scheduler/job_scheduler.h"
#include "monitoring/scheduler/scheduler_services.h"
#include "storage/stores/growth_environment.h"
#include "storage/stores/storage_growth_task_runner.h"

namespace tc {

void provideSchedulerStores()
{
    // The storage growth scan runs its own task; duplicates and leftovers have no store in this build yet.
    auto* others = new UnwiredTaskRunner(TesmirLogger::shared());
    JobScheduler::provideSharedTaskRunner(new StorageGrowthTaskRunner(GrowthEnvironment::shared(), others));
}

}  // namespace tc
