// Renders the three screens with fixture data in both appearances when TC_SCREENSHOT_DIR names a folder
// (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"

#include "tests/ui_screens/screen_fixture_data.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tc {
namespace {

void save(QWidget* widget, const QString& dir, const QString& name)
{
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

TEST(ScreenshotsTest, RenderScreens)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::ScreenWorld world;
        {
            ComputerDashboardView empty(world.environment());
            empty.resize(1000, 1100);
            empty.show();
            test::pumpFor(50);
            save(&empty, dir, "dashboard-empty" + suffix);
        }
        world.data.setReports(test::problemReports());
        {
            ComputerDashboardView view(world.environment());
            view.resize(1000, 1100);
            view.show();
            test::pumpFor(50);
            save(&view, dir, "dashboard-reports" + suffix);
        }
        {
            InsightsState state;
            dismissInsight(state, test::report(Domain::network, DomainStatus::yellow), world.clock.now().addSecs(-7200));
            state.store(*world.defaults);
            InsightsView view(world.environment());
            view.resize(1000, 1900);
            view.show();
            test::pumpFor(50);
            save(&view, dir, "insights" + suffix);
        }
        world.data.setSnapshots(test::busySnapshots(world.clock.now()));
        {
            QWidget window;
            window.resize(1000, 1500);
            auto* view = new ApplicationsView(world.environment(), &window);
            view->resize(1000, 1500);
            view->toggleBackgroundServices();
            view->refreshNow();
            window.show();
            test::pumpFor(50);
            save(view, dir, "applications" + suffix);
            ActionReceipt receipt;
            receipt.actionTitle = QStringLiteral("Quit Browser");
            receipt.totalImpact.itemsProcessed = 1;
            view->showQuickWinReceipt(receipt);
            test::pumpFor(400);
            save(view, dir, "applications-toast" + suffix);
            const auto rows = view->model().heavyAppRows;
            view->confirmQuit(rows);
            test::pumpFor(50);
            ASSERT_TRUE(view->sheet());
            save(view->sheet(), dir, "applications-sheet" + suffix);
            view->sheetView()->cancelButton()->click();
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
