#include "ui/design/preflight_view.h"
#include "ui/design/security_section.h"
#include "ui/design/button.h"
#include "ui/design/quick_wins.h"
#include "ui/screens/system/battery_view.h"
#include "ui/screens/system/battery_widgets.h"
#include "ui/screens/system/performance_view.h"
#include "ui/screens/system/system_view.h"
#include "telemetry/linux/thermal_sensors.h"
#include "telemetry/thermal_estimate.h"

#include "tests/ui_screens/screen_fixture_data.h"
#include "tests/ui_screens/system_fixtures.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>

#include <gtest/gtest.h>

namespace tc {
namespace {

template <class T> T* findNamed(QWidget* root, const QString& name) { return root->findChild<T*>(name); }

void hover(QWidget* w, bool on)
{
    if (on) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
}

TEST(BatteryViewTest, NoBatteryShowsEverythingButTheBatteryCard)
{
    test::ScreenWorld world;
    auto reader = std::make_shared<test::FixedBatteryReader>(test::noBattery());
    BatteryView view(world.environment(), reader);
    view.resize(900, 1200);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return view.readingsApplied() == 1 && !view.refreshPending(); }));
    EXPECT_FALSE(view.model().hasBattery);
    EXPECT_FALSE(findNamed<QWidget>(&view, "batteryCard")->isVisible());
    EXPECT_TRUE(findNamed<QWidget>(&view, "noConsumers")->isVisible());
    // Every tip promises battery life: none here.
    EXPECT_TRUE(view.model().tips.empty());
    EXPECT_FALSE(findNamed<QWidget>(&view, "tipsSection")->isVisible());
    // The power card says the machine runs from the mains; no draw is shown (none is measured) and no charge state.
    EXPECT_EQ(findNamed<DSText>(&view, "powerSource")->text(), L10n::string(QStringLiteral("battery.noBattery")));
    EXPECT_FALSE(findNamed<QWidget>(&view, "chargingStatus")->isVisible());
    EXPECT_FALSE(findNamed<QWidget>(&view, "powerDraw")->isVisible());
}

TEST(BatteryViewTest, RefreshesEvery30SecondsWhileShownAndKeepsTheTips)
{
    test::ScreenWorld world;
    auto reader =
        std::make_shared<test::FixedBatteryReader>(test::withBattery(test::batterySource(50, false, false, 200)));
    BatteryView view(world.environment(), reader);
    view.resize(900, 1200);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return view.readingsApplied() == 1; }));
    EXPECT_TRUE(view.isMonitoring());
    const auto tips = view.model().tips;
    ASSERT_EQ(tips.size(), 2u);  // brightness, low power (on battery)

    reader->set(test::withBattery(test::batterySource(48, true, true, -1, 90)));
    world.clock.advance(std::chrono::seconds(29));
    test::pumpFor(50);
    EXPECT_EQ(view.readingsApplied(), 1);
    world.clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(test::pumpUntil([&] { return view.readingsApplied() == 2 && !view.refreshPending(); }));
    EXPECT_TRUE(view.model().isCharging);
    EXPECT_EQ(view.model().tips, tips);  // a tick does not rebuild the tips
    EXPECT_EQ(findNamed<DSText>(&view, "timeValue")->text(), formatBatteryTime(90));

    view.hide();
    EXPECT_FALSE(view.isMonitoring());
    const int reads = reader->reads;
    world.clock.advance(std::chrono::seconds(120));
    test::pumpFor(50);
    EXPECT_EQ(reader->reads, reads);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return view.readingsApplied() == 3; }));
    EXPECT_TRUE(view.isMonitoring());
}

// Measured figures are shown as they are; what the battery does not report is "not reported", never a figure.
TEST(BatteryViewTest, MeasuredFiguresAreShownAndUnreportedOnesAreNot)
{
    struct Case {
        std::optional<QVariantMap> measured;
        bool batteryEstimated;
        const char* draw;
    } cases[] = {
        {std::nullopt, false, "not reported"},
        {QVariantMap{{"CycleCount", qint64(320)},
                     {"DesignCapacity", qint64(50000)},
                     {"AppleRawMaxCapacity", qint64(38000)},
                     {"PowerDrawWatts", 8.5}},
         false, "8.5 W"},
    };
    for (const Case& c : cases) {
        test::ScreenWorld world;
        auto reader = std::make_shared<test::FixedBatteryReader>(
            test::withBattery(test::batterySource(64, false, false, 150), c.measured));
        BatteryView view(world.environment(), reader);
        view.resize(900, 1200);
        view.show();
        ASSERT_TRUE(test::pumpUntil([&] { return view.readingsApplied() == 1 && !view.refreshPending(); }));
        EXPECT_EQ(findNamed<QWidget>(&view, "batteryEstimated")->isVisible(), c.batteryEstimated);
        EXPECT_EQ(findNamed<DSText>(&view, "powerDraw")->text(), c.draw);
        EXPECT_EQ(findNamed<DSText>(&view, "chargeValue")->text(), "64%");
        if (!c.measured) {
            EXPECT_EQ(findNamed<DSText>(&view, "cycleValue")->text(), "not reported");
            EXPECT_EQ(findNamed<DSText>(&view, "healthValue")->text(), "not reported");
            EXPECT_FALSE(findNamed<QWidget>(&view, "healthWarning")->isVisible());
        } else {
            EXPECT_EQ(findNamed<DSText>(&view, "cycleValue")->text(), "320");
            EXPECT_EQ(findNamed<DSText>(&view, "healthValue")->text(), "76%");
            EXPECT_TRUE(findNamed<QWidget>(&view, "healthWarning")->isVisible());
        }
    }
}

TEST(BatteryViewTest, ConsumerRowsShowTheApplicationsIconOrTheAppSymbol)
{
    test::ScreenWorld world;
    const QString iconFile = world.dir.file(QStringLiteral("browser.png"));
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(iconFile));
    world.workspace.addInstalledApplication(
        {QStringLiteral("org.example.chrome"), QStringLiteral("Browser"), iconFile});
    world.workspace.addInstalledApplication(
        {QStringLiteral("org.example.slack"), QStringLiteral("Chat"), QStringLiteral("/nonexistent/chat.png")});
    BatteryReadings readings = test::withBattery(test::batterySource(64, false, false, 150));
    readings.last12Hours = {{test::cpuUse(QStringLiteral("org.example.chrome"), QStringLiteral("Browser"), 9000),
                             test::cpuUse(QStringLiteral("org.example.slack"), QStringLiteral("Chat"), 3000)},
                            12 * 3600};
    auto reader = std::make_shared<test::FixedBatteryReader>(readings);
    BatteryView view(world.environment(), reader);
    view.resize(900, 1200);
    view.show();
    auto rowNamed = [&](const QString& name) -> EnergyConsumerRowView* {
        for (auto* row : view.findChildren<EnergyConsumerRowView*>())
            if (row->nameLabel()->text() == name) return row;
        return nullptr;
    };
    ASSERT_TRUE(test::pumpUntil(
        [&] { return rowNamed(QStringLiteral("Browser")) && rowNamed(QStringLiteral("Browser"))->showsAppIcon(); }));
    test::pumpFor(50);
    ASSERT_TRUE(rowNamed(QStringLiteral("Chat")));
    EXPECT_FALSE(rowNamed(QStringLiteral("Chat"))->showsAppIcon());  // no icon file: the "app" symbol stays
}

SecurityStatus unknownStatus()
{
    SecurityStatus s;
    SecurityFeature f;
    f.humanName = QStringLiteral("Firewall");
    f.technicalName = QStringLiteral("Firewall");
    f.category = SecurityCategory::systemProtection;
    s.features = {f};
    s.overallStatus = SecurityOverallStatus::unknown;
    return s;
}

TEST(SystemViewTest, SecurityRunsOncePerScreenAndShowsItsResult)
{
    test::ScreenWorld world;
    std::function<void(SecurityStatus)> pending;
    int runs = 0;
    SecurityRunner runner = [&](std::function<void(SecurityStatus)> done) {
        ++runs;
        pending = std::move(done);
    };
    SystemView view(world.environment(), runner, QString());
    view.resize(900, 1600);
    view.show();
    test::pumpFor(20);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(findNamed<QWidget>(&view, "securityLoading")->isVisible());
    auto* summary = findNamed<DSText>(&view, "summary");
    EXPECT_EQ(summary->text(), L10n::string(QStringLiteral("system.summary.checking")));
    pending(unknownStatus());
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_FALSE(findNamed<QWidget>(&view, "securityLoading")->isVisible());
    // Nothing could be checked: the header does not say all is in order.
    EXPECT_EQ(summary->text(), L10n::string(QStringLiteral("system.summary.notChecked")));
    auto* section = findNamed<DSSecuritySection>(&view, "securityResult");
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->isVisible());
    // New snapshots and showing again keep the status; the checks do not run again.
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    view.hide();
    view.show();
    test::pumpFor(20);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(findNamed<DSSecuritySection>(&view, "securityResult"), section);
}

// One verdict per screen: the header follows the security section when it is at risk, and a thermal state that was
// only estimated (no sensor read) says so, with no temperature anywhere.
TEST(SystemViewTest, HeaderAgreesWithSecurityAndAnEstimateIsMarked)
{
    test::ScreenWorld world;
    std::function<void(SecurityStatus)> pending;
    SystemView view(
        world.environment(), [&](std::function<void(SecurityStatus)> done) { pending = std::move(done); }, QString());
    view.resize(900, 1600);
    world.data.setSnapshots(
        {{Domain::energy, energyFromThermal(thermalEstimate(ProcessThermalState::fair, QStringLiteral("Unknown")))}});
    view.show();
    test::pumpFor(20);
    auto* pill = findNamed<DSText>(&view, "statusText");
    EXPECT_EQ(pill->text(), L10n::string("system.status.optimal"));
    ASSERT_TRUE(pending);
    SecurityStatus atRisk = unknownStatus();
    atRisk.features.front().state = FeatureState::inactive;
    atRisk.features.front().technicalName = QStringLiteral("Secure Boot");
    atRisk.overallStatus = SecurityOverallStatus::atRisk;
    pending(atRisk);
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_EQ(pill->text(), L10n::string("system.status.atRisk"));

    EXPECT_TRUE(findNamed<QWidget>(&view, "estimatedThermal")->isVisible());
    const QString title = findNamed<DSText>(&view, "estimatedTitle")->text();
    EXPECT_TRUE(title.contains("estimated")) << title.toStdString();
    for (const DSText* text : view.findChildren<DSText*>())
        EXPECT_FALSE(text->isVisible() && text->text().contains(QStringLiteral("°C"))) << text->text().toStdString();
}

TEST(SystemViewTest, SectionsFollowTheSnapshots)
{
    test::ScreenWorld world;
    SystemView view(
        world.environment(), [](auto) {}, QStringLiteral("AMD Ryzen 7 7840U w/ Radeon 780M Graphics"));
    view.resize(900, 1600);
    view.show();
    test::pumpFor(20);
    // Nothing yet: no battery details, the fallback energy card with the processor's name.
    EXPECT_FALSE(findNamed<QWidget>(&view, "batteryDetails")->isVisible());
    EXPECT_TRUE(findNamed<QWidget>(&view, "energyFallback")->isVisible());
    EXPECT_EQ(findNamed<DSText>(&view, "fallbackChip")->text(), "AMD Ryzen 7 7840U w/ Radeon 780M Graphics");
    EXPECT_TRUE(findNamed<QWidget>(&view, "startupUnavailable")->isVisible());

    BatteryTelemetry battery;
    battery.isAvailable = true;
    battery.currentCapacity = 57;
    battery.healthPercentage = 79;
    battery.cycleCount = 412;
    battery.isCharging = true;
    battery.isPluggedIn = true;
    battery.timeToFull = 40;
    using Cat = ThermalSensor::SensorCategory;
    world.data.setSnapshots({{Domain::battery, battery},
                             {Domain::energy, test::energyWith({test::thermalSensor("c1", Cat::cpu, 70),
                                                                test::thermalSensor("c2", Cat::cpu, 85),
                                                                test::thermalSensor("s1", Cat::ssd, 40)},
                                                               QStringLiteral("Intel Core i7"))}});
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_TRUE(findNamed<QWidget>(&view, "batteryDetails")->isVisible());
    EXPECT_TRUE(findNamed<QWidget>(&view, "powerRow")->isVisible());
    EXPECT_EQ(findNamed<DSText>(&view, "statusText")->text(), L10n::string("system.status.warm"));
    EXPECT_TRUE(findNamed<QWidget>(&view, "thermalSensorsCard")->isVisible());
    EXPECT_EQ(findNamed<DSText>(&view, "thermalBadge")->text(), "Elevated");
    EXPECT_EQ(findNamed<DSText>(&view, "chipTag")->text(), "Intel Core i7");
    EXPECT_TRUE(findNamed<QWidget>(&view, "overview_battery"));
    EXPECT_TRUE(findNamed<QWidget>(&view, "overview_thermal"));
}

// The startup quick win and "Manage" open this program's Startup Items screen, where the items are managed.
TEST(SystemViewTest, StartupActionsOpenTheStartupItemsScreen)
{
    test::ScreenWorld world;
    SystemView view(
        world.environment(), [](auto) {}, QString());
    view.resize(900, 1600);
    view.show();
    StartupTelemetry startup;
    for (int i = 0; i < 9; ++i) {
        StartupItem item;
        item.name = QStringLiteral("service%1").arg(i);
        startup.items.push_back(item);
    }
    world.data.setSnapshots({{Domain::startup, startup}});
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));

    auto* manage = findNamed<DSClickable>(&view, "manageLoginItems");
    ASSERT_TRUE(manage);
    EXPECT_TRUE(manage->acceptsClicks());
    manage->click();
    EXPECT_EQ(world.shell.navigation.navigated, std::vector<SidebarItem>{SidebarItem::startup});

    auto* section = findNamed<QWidget>(&view, "startupQuickWin");
    ASSERT_TRUE(section && section->isVisible());
    auto* win = section->findChild<DSRecommendedActionCompact*>();
    ASSERT_TRUE(win);
    win->click();
    EXPECT_EQ(world.shell.navigation.navigated, (std::vector<SidebarItem>{SidebarItem::startup, SidebarItem::startup}));
}

// Startup rows are keyed by the entry's file: two autostart entries of the same Name= are two rows, as the total
// counts them.
TEST(SystemViewTest, TwoStartupEntriesOfTheSameNameAreTwoRows)
{
    test::ScreenWorld world;
    SystemView view(
        world.environment(), [](auto) {}, QString());
    view.resize(900, 1600);
    view.show();
    StartupTelemetry startup;
    startup.isAvailable = true;
    for (const char* file : {"/home/u/.config/autostart/sync.desktop", "/etc/xdg/autostart/sync-helper.desktop"}) {
        StartupItem item;
        item.name = QStringLiteral("Sync");
        item.source = StartupItem::StartupSource::loginItem;
        item.path = QString::fromLatin1(file);
        startup.items.push_back(item);
    }
    world.data.setSnapshots({{Domain::startup, startup}});
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    int shown = 0;
    for (const DSText* name : view.findChildren<DSText*>(QStringLiteral("itemName")))
        if (name->text() == "Sync") ++shown;
    EXPECT_EQ(shown, 2);
}

TEST(PerformanceViewTest, AQuitAsksFirstAndGoesToTheRowsPid)
{
    test::ScreenWorld world;
    // The row is "Browser" at pid 101; another application carries the same name at 201.
    world.workspace.setRunningApplications({WorkspaceApplication{201, "Browser", "org.example.Other", {}},
                                            WorkspaceApplication{101, "Browser", "org.example.Browser", {}}});
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    QWidget window;
    window.resize(1000, 1200);
    auto* view = new PerformanceView(world.environment(), &window);
    view->resize(1000, 1200);
    window.show();
    view->expandTopConsumers();
    test::pumpFor(20);
    const auto cpu = std::get<CPUTelemetry>(world.data.snapshots().at(Domain::cpu));
    TopProcessRowView* row = view->processRow(QStringLiteral("cpu"), cpu.topProcesses.front().pid);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->quitButton());
    hover(row, true);
    ASSERT_TRUE(row->quitButton());
    static_cast<ScreenBox*>(row->quitButton())->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->sheet() != nullptr; }));
    test::pumpFor(50);
    EXPECT_TRUE(world.terminator.requested().empty());
    view->sheetView()->cancelButton()->click();
    test::pumpFor(50);
    EXPECT_TRUE(world.terminator.requested().empty());

    hover(row, false);
    EXPECT_FALSE(row->quitButton());
    hover(row, true);
    static_cast<ScreenBox*>(row->quitButton())->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->sheet() != nullptr; }));
    world.terminator.setEnds(true);
    const int passes = world.data.refreshRequests;
    view->sheetView()->proceedButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !world.terminator.requested().empty(); }));
    EXPECT_EQ(world.terminator.requested(), std::vector<qint32>{101});
    ASSERT_TRUE(test::pumpUntil([&] { return view->toast() != nullptr; }));
    // Once it has ended, its rows go with no new snapshot (they stayed a pass, 6 s), and a pass is asked for.
    ASSERT_TRUE(test::pumpUntil([&] {
        return !view->processRow(QStringLiteral("cpu"), 101) && !view->processRow(QStringLiteral("memory"), 101);
    }));
    EXPECT_GT(world.data.refreshRequests, passes);
    EXPECT_TRUE(view->processRow(QStringLiteral("cpu"), 102)) << "the others stay";
}

TEST(PerformanceViewTest, HelperRowsNeverOfferAQuit)
{
    test::ScreenWorld world;
    CPUTelemetry cpu;
    cpu.load1 = 1;
    cpu.coreCount = 4;
    cpu.topProcesses = {makeProcessUsage(7, "indexer", 12, "%", std::nullopt, ProcessType::helper)};
    world.data.setSnapshots({{Domain::cpu, cpu}});
    PerformanceView view(world.environment());
    view.resize(1000, 1000);
    view.show();
    view.expandTopConsumers();
    test::pumpFor(20);
    TopProcessRowView* row = view.processRow(QStringLiteral("cpu"), cpu.topProcesses.front().pid);
    ASSERT_TRUE(row);
    hover(row, true);
    EXPECT_FALSE(row->quitButton());
    EXPECT_EQ(row->badgeLabel()->text(), label(ProcessBehavior::idleHeavy));
}

// The system monitor and the power settings are the desktop's own, found by their desktop entries: each button
// opens its tool where one is installed, and is disabled with the reason only where none is (the applications
// screen's button: screens_widget_test.cpp).
TEST(DesktopToolButtonsTest, OpenTheInstalledToolOrSayWhyNot)
{
    struct Screen {
        const char* name;
        std::function<std::unique_ptr<QWidget>(const ScreenEnvironment&)> make;
        const char* button;
        DesktopTool tool;
    };
    auto reader =
        std::make_shared<test::FixedBatteryReader>(test::withBattery(test::batterySource(50, false, false, 200)));
    const std::vector<Screen> screens = {
        {"system, power",
         [](const ScreenEnvironment& env) {
             return std::make_unique<SystemView>(
                 env, [](auto) {}, QString());
         },
         "batterySettings", DesktopTool::powerSettings},
        {"system, monitor",
         [](const ScreenEnvironment& env) {
             return std::make_unique<SystemView>(
                 env, [](auto) {}, QString());
         },
         "activityMonitor", DesktopTool::systemMonitor},
        {"battery", [reader](const ScreenEnvironment& env) { return std::make_unique<BatteryView>(env, reader); },
         "learnMore", DesktopTool::powerSettings},
    };
    for (const Screen& screen : screens) {
        for (const bool installed : {false, true}) {
            SCOPED_TRACE(std::string(screen.name) + (installed ? ", installed" : ", none installed"));
            test::ScreenWorld world;
            if (installed) world.desktopTools.installed = {DesktopTool::systemMonitor, DesktopTool::powerSettings};
            const auto view = screen.make(world.environment());
            view->resize(900, 1200);
            view->show();
            auto* button = view->findChild<DSButton*>(QString::fromLatin1(screen.button));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->toolTip().isEmpty(), installed);
            button->click();
            EXPECT_EQ(world.desktopTools.opened, installed ? std::vector{screen.tool} : std::vector<DesktopTool>{});
        }
    }
}

}  // namespace
}  // namespace tc
