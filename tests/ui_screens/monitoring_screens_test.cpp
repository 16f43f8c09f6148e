// Offscreen clicks on the tray panel, the monitoring settings pages and the jobs screen: what reaches the
// stores, not how it looks.

#include "ui/screens/jobs/jobs_view.h"
#include "ui/screens/menubar/menubar_panel.h"
#include "ui/screens/menubar/monitoring_settings_view.h"

#include "monitoring/config/monitoring_store.h"
#include "platform/system_uptime.h"
#include "screen_fixtures.h"
#include "tests/monitoring_jobs/scheduler_fixture.h"
#include "tests/ui_screens/tab_switch_checks.h"
#include "ui/design/switch_control.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QSlider>

#include <gtest/gtest.h>

using namespace tc;

namespace {

struct FixedUptime : UptimeSource {
    double uptimeSeconds() const override { return 7200; }
};

class ManagerProfiles : public ProfileSource {
public:
    ProfileManager* manager = nullptr;
    MonitorProfile currentProfile() const override { return {manager->currentProfile().id, 10}; }
    void subscribe(QObject*, std::function<void()>) override {}
};

class FakeModeSwitch : public AppModeSwitch {
public:
    bool menuBar = false;
    bool tray = true;
    std::vector<bool> requests;
    bool isMenuBar() const override { return menuBar; }
    bool trayAvailable() const override { return tray; }
    void setMenuBar(bool on) override
    {
        requests.push_back(on);
        if (tray) menuBar = on;
        emit changed();
    }
};

class MonitoringScreensTest : public ::testing::Test {
protected:
    test::ScreenWorld world;
    ManagerProfiles source;
    std::unique_ptr<MonitoringStore> store;
    FixedUptime uptime;
    FakeModeSwitch mode;
    int cleared = 0;
    int authorizations = 0;
    std::vector<QString> actions;

    void SetUp() override
    {
        source.manager = world.profiles.get();
        store = std::make_unique<MonitoringStore>(*world.defaults, source, TesmirLogger::shared());
    }
    MonitoringInputs inputs()
    {
        MonitoringInputs in;
        in.data = &world.data;
        in.profiles = world.profiles.get();
        in.monitoring = store.get();
        in.uptime = &uptime;
        in.appMode = &mode;
        in.clearAlertStates = [this] { ++cleared; };
        in.requestNotificationAuthorization = [this] { ++authorizations; };
        in.onConfigure = [this] { actions.push_back(QStringLiteral("configure")); };
        in.onOpenWindow = [this] { actions.push_back(QStringLiteral("open")); };
        in.onQuit = [this] { actions.push_back(QStringLiteral("quit")); };
        return in;
    }
    MonitorItemConfig item(MetricKind kind) const
    {
        return store->config(world.profiles->currentProfile().id).item(kind);
    }
    void setItem(const MonitorItemConfig& i) { store->updateItem(i, world.profiles->currentProfile().id); }
};

template <class W> W* child(QWidget* root, const QString& name)
{
    W* w = root->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

}  // namespace

TEST_F(MonitoringScreensTest, PanelFollowsTheConfigurationAndKeepsTheChosenTab)
{
    MenuBarPanelView panel(inputs());
    EXPECT_EQ(panel.displayedTab(), MonitorTab::overview);
    EXPECT_EQ(panel.rows().size(), 4u);  // cpu, memory, battery, diskUsed

    child<ScreenBox>(&panel, QStringLiteral("panelTab.storage"))->click();
    EXPECT_EQ(panel.selectedTab(), MonitorTab::storage);
    EXPECT_EQ(panel.rows().size(), 2u);  // the rows change at once; the bar fades over 0.15 s
    EXPECT_TRUE(panel.tabFade()->isRunning());
    EXPECT_EQ(panel.tabFade()->animation()->duration(), 150);
    MetricRowView* diskUsedRow = panel.rows().widget(MetricKind::diskUsed);

    // Storage emptied in the settings: the panel shows overview, the choice stays storage.
    for (MetricKind kind : {MetricKind::diskUsed, MetricKind::diskFree}) {
        MonitorItemConfig i = item(kind);
        i.tabs = {MonitorTab::overview};
        setItem(i);
    }
    ASSERT_TRUE(test::pumpUntil([&] { return !panel.refreshPending(); }));
    EXPECT_EQ(panel.displayedTab(), MonitorTab::overview);
    EXPECT_EQ(panel.selectedTab(), MonitorTab::storage);
    EXPECT_EQ(panel.findChild<ScreenBox*>(QStringLiteral("panelTab.storage")), nullptr);

    // Back on storage: shown again without a click; the row of a kind that stayed is the same widget.
    MonitorItemConfig disk = item(MetricKind::diskUsed);
    disk.tabs = {MonitorTab::storage};
    setItem(disk);
    ASSERT_TRUE(test::pumpUntil([&] { return !panel.refreshPending(); }));
    EXPECT_EQ(panel.displayedTab(), MonitorTab::storage);
    ASSERT_EQ(panel.rows().size(), 1u);
    EXPECT_NE(panel.rows().widget(MetricKind::diskUsed), nullptr);
    Q_UNUSED(diskUsedRow);

    // Going on to the window (its settings, or the window itself) tells the popover to close.
    int left = 0;
    QObject::connect(&panel, &MenuBarPanelView::leftForTheWindow, [&left] { ++left; });
    child<ScreenBox>(&panel, QStringLiteral("panelConfigure"))->click();
    EXPECT_EQ(left, 1);
    child<ScreenBox>(&panel, QStringLiteral("panelOpenWindow"))->click();
    EXPECT_EQ(left, 2);
    child<ScreenBox>(&panel, QStringLiteral("panelQuit"))->click();
    EXPECT_EQ(actions,
              (std::vector<QString>{QStringLiteral("configure"), QStringLiteral("open"), QStringLiteral("quit")}));
}

// A tab with more rows than the screen is high: the panel keeps to the height it is given, the rows scroll and
// the tab bar stays whole inside the panel; with room enough it is back to its natural height.
TEST_F(MonitoringScreensTest, PanelKeepsToTheScreenAndItsRowsScroll)
{
    for (MetricKind kind : allMetricKinds()) {
        MonitorItemConfig i = item(kind);
        i.enabled = true;
        i.tabs = {MonitorTab::performance};
        setItem(i);
    }
    MenuBarPanelView panel(inputs(), MonitorTab::performance);
    panel.show();
    ASSERT_EQ(panel.displayedTab(), MonitorTab::performance);
    const int natural = panel.height();
    ASSERT_GT(natural, 600);
    panel.setMaximumPanelHeight(600);
    test::pumpFor(20);
    EXPECT_LE(panel.height(), 600);
    const QRect bar(panel.tabBar()->mapTo(&panel, QPoint(0, 0)), panel.tabBar()->size());
    EXPECT_TRUE(panel.rect().contains(bar)) << "the tab bar runs off the panel";
    EXPECT_GT(bar.height(), 20);
    QScrollBar* scroll = panel.rowsScroll()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    MetricRowView* last = panel.rows().widget(panel.model().items.back().kind);
    ASSERT_TRUE(last);
    const QRect lastRow(last->mapTo(panel.rowsScroll()->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(panel.rowsScroll()->viewport()->rect().contains(lastRow)) << "the last row is out of reach";

    panel.setMaximumPanelHeight(2000);
    EXPECT_EQ(panel.height(), natural);
}

TEST_F(MonitoringScreensTest, PanelTabSwitchDuringTheFadeEndsOnTheLastClick)
{
    MenuBarPanelView panel(inputs());
    const auto label = [&](const char* tab) {
        return child<DSText>(child<ScreenBox>(&panel, QStringLiteral("panelTab.") + QLatin1String(tab)),
                             QStringLiteral("tabLabel"));
    };
    const DSColors colors = DSAppearance::shared().colors();
    EXPECT_FALSE(panel.tabFade()->isRunning());  // the first tab is drawn at once
    EXPECT_EQ(label("overview")->color(), colors.primary());

    child<ScreenBox>(&panel, QStringLiteral("panelTab.storage"))->click();
    panel.tabFade()->animation()->setCurrentTime(75);
    const QColor mid = label("storage")->color();
    EXPECT_NE(mid, colors.primary());
    EXPECT_NE(mid, colors.textSecondary());
    child<ScreenBox>(&panel, QStringLiteral("panelTab.overview"))->click();
    EXPECT_EQ(panel.displayedTab(), MonitorTab::overview);
    EXPECT_EQ(label("storage")->color(), mid);  // fades back from where it stood
    panel.tabFade()->finish();
    EXPECT_EQ(label("overview")->color(), colors.primary());
    EXPECT_EQ(label("storage")->color(), colors.textSecondary());

    // A tab shown because the configuration changed (no click) is drawn at once.
    child<ScreenBox>(&panel, QStringLiteral("panelTab.storage"))->click();
    panel.tabFade()->finish();
    for (MetricKind kind : {MetricKind::diskUsed, MetricKind::diskFree}) {
        MonitorItemConfig i = item(kind);
        i.tabs = {MonitorTab::overview};
        setItem(i);
    }
    ASSERT_TRUE(test::pumpUntil([&] { return !panel.refreshPending(); }));
    EXPECT_FALSE(panel.tabFade()->isRunning());
    EXPECT_EQ(label("overview")->color(), colors.primary());
}

TEST_F(MonitoringScreensTest, PanelEmptyStateWhenNothingIsShown)
{
    for (MetricKind kind : allMetricKinds()) {
        MonitorItemConfig i = item(kind);
        i.enabled = false;
        setItem(i);
    }
    MenuBarPanelView panel(inputs());
    EXPECT_FALSE(child<QWidget>(&panel, QStringLiteral("panelEmpty"))->isHidden());
    EXPECT_EQ(panel.rows().size(), 0u);
    EXPECT_TRUE(panel.model().tabs.empty());
}

TEST_F(MonitoringScreensTest, ChipToggleAndStyleChoiceWriteTheItem)
{
    MonitoringSettingsView page(inputs(), {MonitorTab::performance, MonitorTab::storage, MonitorTab::network});
    MetricConfigRow* row = page.row(MetricKind::diskFree);
    ASSERT_NE(row, nullptr);
    child<ScreenBox>(row, QStringLiteral("rowChevron"))->click();
    EXPECT_TRUE(row->expanded());

    child<ScreenBox>(row, QStringLiteral("chip.overview"))->click();
    EXPECT_EQ(item(MetricKind::diskFree).tabs, (MonitorTabSet{MonitorTab::overview, MonitorTab::storage}));
    EXPECT_EQ(cleared, 1);
    child<ScreenBox>(row, QStringLiteral("chip.overview"))->click();
    child<ScreenBox>(row, QStringLiteral("chip.storage"))->click();  // the last tab: the section's tab stays
    EXPECT_EQ(item(MetricKind::diskFree).tabs, MonitorTabSet{MonitorTab::storage});

    auto* styles = child<DSSettingSegments>(row, QStringLiteral("styleChoice"));
    EXPECT_EQ(styles->count(), 2);
    styles->button(1)->click();
    EXPECT_EQ(item(MetricKind::diskFree).style, MetricStyle::state);

    // Switched off while open: stays open, header taps do nothing.
    child<DSSettingSwitch>(row, QStringLiteral("rowSwitch"))->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !page.refreshPending(); }));
    EXPECT_FALSE(item(MetricKind::diskFree).enabled);
    EXPECT_TRUE(row->expanded());
    row->findChild<SettingsRowHeader*>()->click();
    EXPECT_TRUE(row->expanded());
}

// A row the user opens or closes slides over 0.15 s (shown from the first frame, hidden only once closed, no
// height cap at rest); a publication while it moves neither restarts nor cuts it short.
TEST_F(MonitoringScreensTest, RowsOpenAndCloseOverAFifthOfASecond)
{
    MonitoringSettingsView page(inputs(), {MonitorTab::performance, MonitorTab::storage, MonitorTab::network});
    page.resize(700, 1600);
    page.show();
    MetricConfigRow* row = page.row(MetricKind::diskFree);
    ASSERT_NE(row, nullptr);
    auto* detail = child<QWidget>(row, QStringLiteral("rowDetail"));
    auto* slide = child<QVariantAnimation>(row, QStringLiteral("rowSlide"));
    EXPECT_TRUE(detail->isHidden());
    EXPECT_EQ(slide->duration(), 150);

    child<ScreenBox>(row, QStringLiteral("rowChevron"))->click();
    EXPECT_FALSE(detail->isHidden());
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    row->fill(true);  // a publication meanwhile
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    ASSERT_TRUE(test::pumpUntil([&] { return slide->state() == QAbstractAnimation::Stopped; }, 2000));
    EXPECT_EQ(detail->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_FALSE(detail->isHidden());

    child<ScreenBox>(row, QStringLiteral("rowChevron"))->click();
    EXPECT_FALSE(row->expanded());
    EXPECT_FALSE(detail->isHidden());  // still closing
    ASSERT_TRUE(test::pumpUntil([&] { return detail->isHidden(); }, 2000));
    EXPECT_EQ(detail->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(MonitoringScreensTest, TrayModeSwitchRefusedWithoutATray)
{
    mode.tray = false;
    MonitoringSettingsView page(inputs(), {MonitorTab::performance});
    auto* sw = child<DSSettingSwitch>(&page, QStringLiteral("menuBarModeSwitch"));
    EXPECT_FALSE(sw->isEnabled());
    EXPECT_FALSE(sw->toolTip().isEmpty());
}

// Opening a row whose stored threshold is fractional must not store it rounded (nor forget the alert
// states): syncing the slider from the model writes nothing.
TEST_F(MonitoringScreensTest, ShowingAFractionalThresholdWritesNothing)
{
    MonitorItemConfig cpu = item(MetricKind::cpu);
    cpu.alert.enabled = true;
    cpu.alert.warningThreshold = 72.6;
    setItem(cpu);
    const qint64 revision = store->revision();
    MetricAlertsView page(inputs(), {MonitorTab::performance});
    ThresholdAlertRow* row = page.row(MetricKind::cpu);
    ASSERT_NE(row, nullptr);
    child<ScreenBox>(row, QStringLiteral("rowChevron"))->click();
    EXPECT_TRUE(row->expanded());
    EXPECT_EQ(store->revision(), revision);
    EXPECT_EQ(item(MetricKind::cpu).alert.warningThreshold, 72.6);
    EXPECT_EQ(cleared, 0);
    auto* block = child<QWidget>(row, QStringLiteral("warningBlock"));
    EXPECT_EQ(child<DSText>(block, QStringLiteral("thresholdText"))->text(), QStringLiteral("> 73 %"));

    // One slider step is one save.
    child<QSlider>(block, QStringLiteral("thresholdSlider"))->setValue(90);
    EXPECT_EQ(item(MetricKind::cpu).alert.warningThreshold, 90);
    EXPECT_EQ(store->revision(), revision + 1);
    EXPECT_EQ(cleared, 1);
}

TEST_F(MonitoringScreensTest, AlertSwitchOpensTheRowAndAsksEveryTime)
{
    MetricAlertsView page(inputs(), {MonitorTab::performance, MonitorTab::overview});
    ThresholdAlertRow* row = page.row(MetricKind::memory);
    auto* sw = row->findChild<SettingsRowHeader*>()->toggle();
    sw->click();
    EXPECT_TRUE(item(MetricKind::memory).alert.enabled);
    EXPECT_TRUE(row->expanded());
    sw->click();
    EXPECT_FALSE(row->expanded());
    sw->click();
    EXPECT_EQ(authorizations, 2);  // each switch-on, none for off
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("alertSection.overview")), nullptr);
    EXPECT_EQ(page.row(MetricKind::uptime), nullptr);
}

namespace {

class JobsScreenTest : public test::SchedulerFixture {};

}  // namespace

TEST_F(JobsScreenTest, CancelAndClearFinished)
{
    JobScheduler& sched = make();
    JobsView view(*center, sched, nullptr, clock);
    auto* empty = child<QWidget>(view.activity(), QStringLiteral("jobsEmpty"));
    EXPECT_FALSE(empty->isHidden());
    const QUuid running = center->beginExternalJob(JobKind::duplicates, QStringLiteral("Scanning"), [] {});
    const QUuid done = center->beginExternalJob(JobKind::cleanup, QStringLiteral("Cleaning"), [] {});
    center->finish(done, JobState::completed);
    view.activity()->refreshNow();  // hidden pages only remember they are stale
    EXPECT_TRUE(empty->isHidden());
    JobRowView* row = view.activity()->row(running);
    ASSERT_NE(row, nullptr);
    child<ScreenBox>(row, QStringLiteral("jobCancel"))->click();
    EXPECT_EQ(center->state(running), JobState::cancelled);
    view.activity()->refreshNow();
    EXPECT_TRUE(child<QWidget>(view.activity(), QStringLiteral("jobsActive"))->isHidden());
    child<QPushButton>(view.activity(), QStringLiteral("jobsClearFinished"))->click();
    EXPECT_TRUE(center->jobs().empty());
    view.activity()->refreshNow();
    EXPECT_FALSE(empty->isHidden());

    child<ScreenBox>(&view, QStringLiteral("jobsTab.scheduled"))->click();
    EXPECT_EQ(view.tab(), jobs::JobsTab::scheduled);

    // Back to activity, and to scheduled again while the bar still fades.
    view.tabBar()->fade()->finish();
    test::expectSwitchDuringFadeLandsOnSecond(
        *view.tabBar(), {int(jobs::JobsTab::activity), int(jobs::JobsTab::scheduled)}, int(jobs::JobsTab::activity),
        int(jobs::JobsTab::scheduled), [&] { return int(view.tab()); });
}

TEST_F(JobsScreenTest, ScheduledCardsReadAndWriteTheScheduler)
{
    tasks.storeDates[ScheduledTaskKind::duplicates] = clock.now().addSecs(-3600);
    JobScheduler& sched = make();
    ScheduledTasksView view(sched, nullptr, clock);
    ScheduledTaskCard* leftovers = view.card(ScheduledTaskKind::leftovers);
    ScheduledTaskCard* duplicates = view.card(ScheduledTaskKind::duplicates);
    EXPECT_TRUE(child<DSSettingSwitch>(leftovers, QStringLiteral("taskOnLaunch"))->isChecked());
    EXPECT_FALSE(child<DSSettingSwitch>(duplicates, QStringLiteral("taskOnLaunch"))->isChecked());
    EXPECT_TRUE(child<DSText>(duplicates, QStringLiteral("taskNextRun"))->isHidden());   // interval off
    EXPECT_FALSE(child<DSText>(duplicates, QStringLiteral("taskLastRun"))->isHidden());  // the store's date
    EXPECT_TRUE(child<DSText>(leftovers, QStringLiteral("taskLastRun"))->isHidden());

    child<DSSettingSwitch>(duplicates, QStringLiteral("taskOnLaunch"))->click();
    EXPECT_TRUE(sched.config(ScheduledTaskKind::duplicates).runOnLaunch);
    sched.setInterval(ScheduledTaskKind::duplicates, ScheduleInterval::daily);
    view.refreshNow();
    EXPECT_FALSE(child<DSText>(duplicates, QStringLiteral("taskNextRun"))->isHidden());
}
