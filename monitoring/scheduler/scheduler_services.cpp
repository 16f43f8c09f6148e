#include "monitoring/scheduler/scheduler_services.h"

#include "core/logger.h"
#include "core/permissions/permissions_manager.h"

namespace tc {

ScheduledTaskRunning::~ScheduledTaskRunning() = default;
SchedulerFullDiskAccess::~SchedulerFullDiskAccess() = default;

bool PermissionsFullDiskAccess::hasFullDiskAccess() { return PermissionsManager::shared().hasFullDiskAccess(); }

bool UnwiredTaskRunner::startTaskWork(ScheduledTaskKind kind)
{
    logger_.warning(LogCategory::scan, QStringLiteral("Scheduler: no store for ") + rawValue(kind));
    return false;
}

}  // namespace tc
