// Every sidebar item reaches a screen that an area registered, and the registry keeps one view per screen.

#include "ui/screens/common/screen_registry.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"
#include "ui/screens/network/network_view.h"
#include "ui/screens/support/report_issue_view.h"

#include "tests/ui_screens/screen_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tc {
namespace {

// Screens whose area is not built yet: the detail column shows a placeholder. Settings is drawn by the
// window itself over the split view. Take a screen off this list in the change that registers it.
const std::vector<DetailScreen> kNotRegisteredYet{
    DetailScreen::settings,
};

bool waiting(DetailScreen screen)
{
    return std::find(kNotRegisteredYet.begin(), kNotRegisteredYet.end(), screen) != kNotRegisteredYet.end();
}

TEST(ScreenRegistryTest, EverySidebarItemReachesARegisteredScreen)
{
    const ScreenRegistry& registry = ScreenRegistry::all();
    EXPECT_TRUE(registry.rejected().empty());
    for (SidebarItem item : allSidebarItems()) {
        const DetailScreen screen = detailScreenFor(item);
        SCOPED_TRACE(rawValue(item).toStdString() + " -> " + rawValue(screen).toStdString());
        // A registered screen must be off the waiting list, so the list cannot hide a lost registration.
        EXPECT_NE(registry.has(screen), waiting(screen));
    }
    EXPECT_TRUE(registry.has(detailScreenFor(std::nullopt)));
    // No screen is unreachable from the sidebar.
    for (DetailScreen screen : registry.screens()) {
        const auto& items = allSidebarItems();
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](SidebarItem i) {
            return detailScreenFor(i) == screen;
        })) << rawValue(screen).toStdString();
    }
}

TEST(ScreenRegistryTest, RegisteredMakersBuildTheirViewsOverTheEnvironment)
{
    test::ScreenWorld world;
    const ScreenRegistry& registry = ScreenRegistry::all();
    QWidget parent;
    const ScreenEnvironment env = world.environment();
    EXPECT_TRUE(qobject_cast<ComputerDashboardView*>(registry.make(DetailScreen::dashboard, env, &parent)));
    EXPECT_TRUE(qobject_cast<InsightsView*>(registry.make(DetailScreen::insights, env, &parent)));
    auto* apps = registry.make(DetailScreen::applications, env, &parent);
    EXPECT_TRUE(qobject_cast<ApplicationsView*>(apps));
    EXPECT_EQ(apps->parent(), &parent);
    EXPECT_TRUE(qobject_cast<NetworkView*>(registry.make(DetailScreen::network, env, &parent)));
    EXPECT_TRUE(qobject_cast<ReportIssueView*>(registry.make(DetailScreen::reportIssue, env, &parent)));
}

TEST(ScreenRegistryTest, ASecondRegistrationOfAScreenIsRecordedAndTheFirstKept)
{
    ScreenRegistry registry;
    int first = 0, second = 0;
    registry.add(DetailScreen::jobs, [&](const ScreenEnvironment&, QWidget*) -> QWidget* {
        ++first;
        return nullptr;
    });
    registry.add(DetailScreen::jobs, [&](const ScreenEnvironment&, QWidget*) -> QWidget* {
        ++second;
        return nullptr;
    });
    registry.add(DetailScreen::battery, ScreenMaker{});
    registry.make(DetailScreen::jobs, ScreenEnvironment{}, nullptr);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(registry.rejected(), (std::vector<DetailScreen>{DetailScreen::jobs, DetailScreen::battery}));
    EXPECT_FALSE(registry.has(DetailScreen::battery));
}

}  // namespace
}  // namespace tc
