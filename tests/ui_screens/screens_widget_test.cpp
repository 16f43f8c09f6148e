#include "ui/design/preflight_view.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/reveal.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"

#include "tests/ui_screens/screen_fixture_data.h"

#include <QDialog>
#include <QVariantAnimation>

#include "ui/design/button.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

template <class T> T* findNamed(QWidget* root, const QString& name)
{
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}

TEST(DashboardViewTest, CardsAndRowsNavigate)
{
    test::ScreenWorld world;
    world.data.setReports(test::problemReports());
    ComputerDashboardView view(world.environment());
    view.resize(900, 900);
    view.show();
    auto* focus = findNamed<ScreenBox>(&view, "focusCard");
    ASSERT_TRUE(focus);
    focus->click();
    findNamed<ScreenBox>(&view, "moduleRow1")->click();
    findNamed<ScreenBox>(&view, "profileLine")->click();
    EXPECT_EQ(world.shell.navigation.navigated,
              (std::vector<SidebarItem>{SidebarItem::performance, SidebarItem::storageGrowth, SidebarItem::profiles}));
    EXPECT_EQ(findNamed<DSText>(&view, "greeting")->text(), L10n::string(greetingKeyAt(world.clock.now())));

    // New data reaches the living screen: an all-clear focus card that does not navigate.
    world.data.setReports({});
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    focus = findNamed<ScreenBox>(&view, "focusCard");
    EXPECT_FALSE(focus->isClickEnabled());
    EXPECT_FALSE(findNamed<QWidget>(&view, "updatePill"));
}

TEST(InsightsViewTest, DismissAndRestoreSurviveANewScreen)
{
    test::ScreenWorld world;
    world.data.setReports(test::problemReports());
    {
        InsightsView view(world.environment());
        view.show();
        ASSERT_TRUE(findNamed<QWidget>(&view, "insightCard-disk"));
        auto* card = findNamed<QWidget>(&view, "insightCard-disk");
        findNamed<ScreenBox>(card, "dismissButton")->click();
        ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
        EXPECT_FALSE(findNamed<QWidget>(&view, "insightCard-disk"));
        EXPECT_TRUE(findNamed<QWidget>(&view, "insightsHistory"));
        // A green report shows no actions; the red one with actions does.
        EXPECT_TRUE(findNamed<QWidget>(findNamed<QWidget>(&view, "insightCard-memory"), "actionsSection"));
        EXPECT_FALSE(findNamed<QWidget>(findNamed<QWidget>(&view, "insightCard-cpu"), "actionsSection"));
    }
    world.writer.flush();
    EXPECT_EQ(world.defaults->objectValue(kInsightsDismissedKey)->value("disk").toString(), "yellow");
    // As after a restart: the new screen reads the stored state.
    UserDefaults reread(world.dir.file("defaults.json"));
    EXPECT_EQ(readInsightsHistory(reread).size(), 1u);
    InsightsView view(world.environment());
    view.show();
    EXPECT_FALSE(findNamed<QWidget>(&view, "insightCard-disk"));
    findNamed<ScreenBox>(&view, "restoreButton")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_TRUE(findNamed<QWidget>(&view, "insightCard-disk"));
    EXPECT_FALSE(findNamed<QWidget>(&view, "insightsHistory"));
    world.writer.flush();
    EXPECT_TRUE(world.defaults->objectValue(kInsightsDismissedKey)->isEmpty());

    findNamed<ScreenBox>(findNamed<QWidget>(&view, "insightCard-memory"), "viewDetails")->click();
    EXPECT_EQ(world.shell.navigation.navigated.back(), SidebarItem::performance);
}

// An application quit from the list leaves it as soon as its process has ended, not a pass later (its row stayed
// 6 s); one that keeps running stays; a fresh pass is asked for; the same pid listed again by a later pass shows.
TEST(ApplicationsViewTest, AQuitApplicationLeavesTheListOnceItHasEnded)
{
    test::ScreenWorld world;
    world.workspace.setRunningApplications({WorkspaceApplication{101, "Browser", "org.example.Browser", {}},
                                            WorkspaceApplication{104, "Notes", "org.example.Notes", {}}});
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    QWidget window;
    window.resize(1000, 900);
    auto* view = new ApplicationsView(world.environment(), &window);
    view->resize(1000, 900);
    window.show();
    const auto rowsNamed = [view](const QString& name) {
        int n = 0;
        for (const char* kind : {"heavyAppRow", "appRow"})
            for (ScreenBox* row : view->findChildren<ScreenBox*>(QString::fromLatin1(kind)))
                if (row->isVisibleTo(view) && findNamed<DSText>(row, "appName")->text() == name) ++n;
        return n;
    };
    const auto quitRow = [&](const QString& name) {
        for (const char* kind : {"heavyAppRow", "appRow"})
            for (ScreenBox* row : view->findChildren<ScreenBox*>(QString::fromLatin1(kind)))
                if (findNamed<DSText>(row, "appName")->text() == name) {
                    findNamed<ScreenBox>(row, "quitButton")->click();
                    ASSERT_TRUE(view->sheet());
                    view->sheetView()->proceedButton()->click();
                    return;
                }
        ADD_FAILURE() << "no row " << name.toStdString();
    };
    ASSERT_EQ(rowsNamed("Browser"), 1);

    // Asked to quit, still running: the row stays until a pass says otherwise.
    world.terminator.setEnds(false);
    quitRow("Browser");
    ASSERT_TRUE(test::pumpUntil([&] { return world.terminator.requested().size() == 1; }));
    test::pumpFor(100);
    EXPECT_EQ(rowsNamed("Browser"), 1);

    // Ended: the row goes with no new snapshot, and a pass is asked for.
    world.terminator.setEnds(true);
    const int passes = world.data.refreshRequests;
    quitRow("Browser");
    ASSERT_TRUE(test::pumpUntil([&] { return rowsNamed("Browser") == 0; }));
    EXPECT_GT(world.data.refreshRequests, passes);

    // The pass without it, then a later one that lists pid 101 again (started anew): it shows.
    dashboard::SnapshotMap without = test::busySnapshots(world.clock.now());
    for (auto& [domain, snapshot] : without)
        if (auto* apps = std::get_if<AppsTelemetry>(&snapshot))
            std::erase_if(apps->runningApps, [](const RunningApp& a) { return a.pid == 101; });
    world.data.setSnapshots(without);
    ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
    EXPECT_EQ(rowsNamed("Browser"), 0);
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
    EXPECT_EQ(rowsNamed("Browser"), 1);
}

TEST(ApplicationsViewTest, QuitAsksFirstAndCancelQuitsNothing)
{
    test::ScreenWorld world;
    // A second Browser instance listed first: the quit must still go to the confirmed row's pid (101).
    world.workspace.setRunningApplications({WorkspaceApplication{201, "Browser", "org.example.Browser", {}},
                                            WorkspaceApplication{101, "Browser", "org.example.Browser", {}},
                                            WorkspaceApplication{104, "Notes", "org.example.Notes", {}},
                                            WorkspaceApplication{105, "TesmirControl", "com.tesmir.control", {}}});
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    QWidget window;
    window.resize(1000, 900);
    auto* view = new ApplicationsView(world.environment(), &window);
    view->resize(1000, 900);
    window.show();
    QStringList quit;
    QObject::connect(view, &ApplicationsView::quitRequested, [&](const QStringList& ids) { quit = ids; });

    // The heavy rows show their quit button; this application's own row has none.
    const auto heavyRows = view->findChildren<ScreenBox*>("heavyAppRow");
    ASSERT_EQ(heavyRows.size(), 2);
    for (ScreenBox* row : view->findChildren<ScreenBox*>("appRow")) {
        if (findNamed<DSText>(row, "appName")->text() == "TesmirControl") {
            EXPECT_FALSE(row->findChild<ScreenBox*>("quitButton"));
        }
    }

    findNamed<ScreenBox>(heavyRows[0], "quitButton")->click();
    ASSERT_TRUE(view->sheet());
    EXPECT_EQ(view->sheetView()->rowCount(), 1);
    // The open sheet's background follows a scheme change.
    DSAppearance::shared().setScheme(ColorScheme::dark);
    EXPECT_EQ(view->sheet()->palette().color(QPalette::Window), DSColors(ColorScheme::dark).background());
    DSAppearance::shared().setScheme(ColorScheme::light);
    EXPECT_EQ(view->sheet()->palette().color(QPalette::Window), DSColors(ColorScheme::light).background());
    view->sheetView()->cancelButton()->click();
    EXPECT_FALSE(view->sheet());
    EXPECT_TRUE(quit.isEmpty());
    test::pumpFor(50);
    EXPECT_TRUE(world.terminator.requested().empty());

    findNamed<ScreenBox>(heavyRows[0], "quitButton")->click();
    view->sheetView()->proceedButton()->click();
    EXPECT_EQ(quit, QStringList{"org.example.Browser"});
    ASSERT_TRUE(test::pumpUntil([&] { return !world.terminator.requested().empty(); }));
    EXPECT_EQ(world.terminator.requested(), std::vector<qint32>{101});

    // "Quit unused" asks as well: only the idle Notes (Mail is elevated, this application never).
    auto* quitUnused = findNamed<DSClickable>(view, "quitUnused");
    ASSERT_TRUE(quitUnused);
    quitUnused->click();
    ASSERT_TRUE(view->sheet());
    EXPECT_EQ(view->sheetView()->rowCount(), 1);
    view->sheetView()->proceedButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return world.terminator.requested().size() == 2; }));
    EXPECT_EQ(world.terminator.requested(), (std::vector<qint32>{101, 104}));

    // Background services open and close, and keep their state through a publication.
    EXPECT_EQ(findNamed<DSText>(view, "backgroundCount")->text(), "2");
    view->toggleBackgroundServices();
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
    EXPECT_TRUE(view->showBackgroundServices());
    EXPECT_EQ(view->findChildren<ScreenBox*>("processRow").size(), 2);
}

TEST(ApplicationsViewTest, BackgroundServicesOpenAndCloseWithAnAnimation)
{
    test::ScreenWorld world;
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    QWidget window;
    window.resize(1000, 900);
    auto* view = new ApplicationsView(world.environment(), &window);
    view->resize(1000, 900);
    window.show();
    QVariantAnimation* animation = view->backgroundServicesAnimation();

    // Opening: the list is there at once, partly revealed and faded half-way, whole at the end.
    view->toggleBackgroundServices();
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), 200);
    animation->pause();  // the test drives the time
    ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
    ASSERT_TRUE(findNamed<QWidget>(view, "backgroundList"));
    animation->setCurrentTime(100);
    DSReveal* reveal = view->backgroundServicesReveal();
    ASSERT_TRUE(reveal);
    EXPECT_GT(reveal->progress(), 0.0);
    EXPECT_LT(reveal->progress(), 1.0);
    EXPECT_LT(reveal->contentOpacity(), 1.0);
    animation->setCurrentTime(200);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(reveal->progress(), 1.0);
    EXPECT_DOUBLE_EQ(reveal->contentOpacity(), 1.0);
    EXPECT_EQ(view->findChildren<ScreenBox*>("processRow").size(), 2);

    // Closing: the list stays while it leaves and is gone at the end.
    view->toggleBackgroundServices();
    animation->pause();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
    EXPECT_FALSE(view->showBackgroundServices());
    ASSERT_TRUE(findNamed<QWidget>(view, "backgroundList"));
    animation->setCurrentTime(100);
    EXPECT_LT(view->backgroundServicesReveal()->progress(), 1.0);
    animation->setCurrentTime(200);
    EXPECT_FALSE(view->backgroundServicesReveal());
    EXPECT_FALSE(findNamed<QWidget>(view, "backgroundList"));

    // With no duration the list opens at once.
    view->setBackgroundServicesAnimationDuration(0);
    view->toggleBackgroundServices();
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
    ASSERT_TRUE(findNamed<QWidget>(view, "backgroundList"));
    EXPECT_DOUBLE_EQ(view->backgroundServicesReveal()->progress(), 1.0);
}

TEST(ApplicationsViewTest, ReceiptToastShowsAndHides)
{
    test::ScreenWorld world;
    QWidget window;
    window.resize(800, 600);
    auto* view = new ApplicationsView(world.environment(), &window);
    view->resize(800, 600);
    window.show();
    ActionReceipt receipt;
    receipt.actionTitle = "Quit Browser";
    view->showQuickWinReceipt(receipt);
    ASSERT_TRUE(view->toast());
    world.clock.advance(std::chrono::seconds(5));
    EXPECT_FALSE(view->receipts().current());
    EXPECT_FALSE(view->toast());
}

// The applications screen hands over to the desktop's system monitor where one is installed.
TEST(ApplicationsViewTest, SystemMonitorButtonOpensTheDesktopsMonitorOrSaysWhyNot)
{
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "none installed");
        test::ScreenWorld world;
        if (installed) world.desktopTools.installed = {DesktopTool::systemMonitor};
        ApplicationsView view(world.environment());
        auto* button = view.findChild<DSButton*>(QStringLiteral("activityMonitor"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolTip().isEmpty(), installed);
        button->click();
        EXPECT_EQ(world.desktopTools.opened,
                  installed ? std::vector{DesktopTool::systemMonitor} : std::vector<DesktopTool>{});
    }
}

}  // namespace
}  // namespace tc
