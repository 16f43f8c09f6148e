#include "app/ui/detail_screens.h"

#include "app/shell/navigation.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"
#include "ui/screens/storage/storage_view.h"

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
        case DetailScreen::storageHub: return new StorageView(ScreenEnvironment::system(data, onSelect), StorageServices::system(), parent);
        default: return nullptr;
        }
    };
}

}  // namespace tc
