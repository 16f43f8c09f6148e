#include "app/ui/detail_screens.h"

#include "app/shell/navigation.h"
#include "core/permissions/permissions_manager.h"
#include "monitoring/jobs/job_center.h"
#include "monitoring/scheduler/job_scheduler.h"
#include "platform/clock.h"
#include "ui/screens/jobs/jobs_view.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"

namespace tc {

DetailScreenFactory makeDetailScreenFactory(ScreenData& data, NavigationCoordinator& navigation)
{
    return [&data, &navigation](DetailScreen screen, std::optional<SidebarItem>, QWidget* parent) -> QWidget* {
        const auto onSelect = [&navigation](const QString& raw) {
            if (const auto item = sidebarItemFromRaw(raw))
                navigation.navigate(*item);
        };
        switch (screen) {
        case DetailScreen::dashboard: return new ComputerDashboardView(ScreenEnvironment::system(data, onSelect), parent);
        case DetailScreen::insights: return new InsightsView(ScreenEnvironment::system(data, onSelect), parent);
        case DetailScreen::applications: return new ApplicationsView(ScreenEnvironment::system(data, onSelect), parent);
        case DetailScreen::jobs: return new JobsView(JobCenter::shared(), JobScheduler::shared(), &PermissionsManager::shared(), Clock::system(), parent);
        default: return nullptr;
        }
    };
}

}  // namespace tc
