#include "ui/screens/common/screen_registry.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"

namespace tc {

void registerScreenArea_dashboard(ScreenRegistry& registry)
{
    registry.add<ComputerDashboardView>(DetailScreen::dashboard);
    registry.add<InsightsView>(DetailScreen::insights);
    registry.add<ApplicationsView>(DetailScreen::applications);
}

}  // namespace tc
