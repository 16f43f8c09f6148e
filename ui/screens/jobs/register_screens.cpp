#include "core/permissions/permissions_manager.h"
#include "monitoring/jobs/job_center.h"
#include "monitoring/scheduler/job_scheduler.h"
#include "platform/clock.h"
#include "ui/screens/common/screen_registry.h"
#include "ui/screens/jobs/jobs_view.h"

namespace tc {

void registerScreenArea_jobs(ScreenRegistry& registry)
{
    registry.add(DetailScreen::jobs, [](const ScreenEnvironment&, QWidget* parent) -> QWidget* {
        return new JobsView(JobCenter::shared(), JobScheduler::shared(), &PermissionsManager::shared(), Clock::system(),
                            parent);
    });
}

}  // namespace tc
