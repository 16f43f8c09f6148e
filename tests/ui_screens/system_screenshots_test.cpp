// Renders the battery, performance and system screens from fixtures in both appearances when
// TC_SCREENSHOT_DIR names a folder (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "tests/support/screenshots.h"
#include "ui/design/preflight_view.h"
#include "ui/screens/system/battery_view.h"
#include "ui/screens/system/performance_view.h"
#include "ui/screens/system/system_view.h"

#include "tests/ui_screens/screen_fixture_data.h"
#include "tests/ui_screens/system_fixtures.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tc {
namespace {

template <class View> void shoot(View& view, int height, const QString& dir, const QString& name)
{
    view.resize(1000, height);
    view.show();
    if constexpr (std::is_same_v<View, BatteryView>) test::pumpUntil([&] { return view.readingsApplied() > 0; });
    test::pumpUntil([&] { return !view.refreshPending(); });
    test::pumpFor(80);
    saveShot(&view, dir, name);
}

SecurityStatus unknownSecurity()
{
    SecurityStatus s;
    const char* names[] = {"Malware definitions", "Threat removal", "App verification",
                           "Disk encryption",     "Firewall",       "System integrity protection"};
    for (int i = 0; i < 6; ++i) {
        SecurityFeature f;
        f.humanName = QString::fromLatin1(names[i]);
        f.humanDescription = QStringLiteral("Not available on this system.");
        f.technicalName = f.humanName;
        f.icon = QStringLiteral("shield.fill");
        f.category = i < 2 ? SecurityCategory::malwareProtection : SecurityCategory::systemProtection;
        s.features.push_back(f);
    }
    s.overallStatus = SecurityOverallStatus::unknown;
    return s;
}

std::vector<StartupItem> startupItems(int n)
{
    std::vector<StartupItem> items;
    const char* names[] = {"Cloud sync", "Chat", "Updater", "Backup agent", "Clipboard", "Printer helper", "Music"};
    for (int i = 0; i < n; ++i) {
        StartupItem item;
        item.name = QString::fromLatin1(names[i % 7]);
        item.isEnabled = i != 2;
        item.source = StartupItem::StartupSource(i % 4);
        items.push_back(item);
    }
    return items;
}

TEST(ScreenshotsTest, RenderSystemScreens)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    using Cat = ThermalSensor::SensorCategory;
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // ---- Battery ----
        {
            test::ScreenWorld world;
            BatteryView view(world.environment(), std::make_shared<test::FixedBatteryReader>(test::noBattery()));
            shoot(view, 1300, dir, "battery-none" + suffix);
        }
        {
            test::ScreenWorld world;
            BatteryReadings r = test::withBattery(test::batterySource(18, false, false, 25));
            r.storedCycleCount = 640;  // estimated: health 0.68
            r.loadAverage = 5.5;
            r.last12Hours = {
                {test::cpuUse("org.chromium.Chromium", "Browser", 21000), test::cpuUse("org.gnome.Mail", "Mail", 4000),
                 test::cpuUse("com.slack.Slack", "Team chat", 3500), test::cpuUse("org.gnome.Music", "Music", 1500)},
                12 * 3600};
            BatteryView view(world.environment(), std::make_shared<test::FixedBatteryReader>(r));
            shoot(view, 1500, dir, "battery-low-health" + suffix);
        }
        {
            test::ScreenWorld world;
            BatteryReadings r = test::withBattery(test::batterySource(64, true, true, -1, 75),
                                                  QVariantMap{{"CycleCount", qint64(212)},
                                                              {"DesignCapacity", qint64(57000)},
                                                              {"AppleRawMaxCapacity", qint64(53000)},
                                                              {"PowerDrawWatts", 31.4}});
            r.powerMode = PowerMode::highPerformance;
            BatteryView view(world.environment(), std::make_shared<test::FixedBatteryReader>(r));
            shoot(view, 1300, dir, "battery-charging" + suffix);
        }
        // ---- Performance ----
        {
            test::ScreenWorld world;
            PerformanceView view(world.environment());
            shoot(view, 1000, dir, "performance-empty" + suffix);
        }
        {
            test::ScreenWorld world;
            auto snapshots = test::busySnapshots(world.clock.now());
            auto memory = std::get<MemoryTelemetry>(snapshots.at(Domain::memory));
            memory.pressureLevel = MemoryPressureLevel::critical;
            memory.swapUsedBytes = 2LL << 30;
            memory.freeBytes = 400LL << 20;
            snapshots[Domain::memory] = memory;
            world.data.setSnapshots(snapshots);
            PerformanceView view(world.environment());
            shoot(view, 1300, dir, "performance-memory-constrained" + suffix);
        }
        {
            test::ScreenWorld world;
            world.workspace.setRunningApplications({WorkspaceApplication{101, "Browser", "org.example.Browser", {}}});
            auto snapshots = test::busySnapshots(world.clock.now());
            auto cpu = std::get<CPUTelemetry>(snapshots.at(Domain::cpu));
            cpu.load1 = 10.4;
            cpu.topProcesses.push_back(
                makeProcessUsage(950, "swift-frontend", 41.0, "%", std::nullopt, ProcessType::systemDaemon));
            snapshots[Domain::cpu] = cpu;
            StartupTelemetry startup;
            startup.items = startupItems(6);
            snapshots.emplace(Domain::startup, startup);
            world.data.setSnapshots(snapshots);
            QWidget window;
            window.resize(1000, 1900);
            auto* view = new PerformanceView(world.environment(), &window);
            view->resize(1000, 1900);
            view->expandTopConsumers();
            view->expandBackgroundServices();
            view->expandStartupItems();
            window.show();
            test::pumpUntil([&] { return !view->refreshPending(); });
            test::pumpFor(400);
            saveShot(view, dir, "performance-elevated-open" + suffix);
            if (!view->quickWins().empty()) {
                view->showPreflight(view->quickWins().front());
                if (test::pumpUntil([&] { return view->sheet() != nullptr; })) {
                    test::pumpFor(80);
                    saveShot(view->sheet(), dir, "performance-preflight" + suffix);
                    view->cancelPreflight();
                }
            }
            ActionReceipt receipt;
            receipt.actionTitle = QStringLiteral("Quit Browser");
            receipt.totalImpact.itemsProcessed = 1;
            view->showReceipt(receipt);
            test::pumpFor(400);
            saveShot(view, dir, "performance-toast" + suffix);
        }
        // ---- System ----
        {
            test::ScreenWorld world;
            SystemView view(
                world.environment(), [](auto) {}, QStringLiteral("Intel Core i7-1260P"));
            shoot(view, 1300, dir, "system-none" + suffix);
        }
        {
            test::ScreenWorld world;
            BatteryTelemetry battery;
            battery.isAvailable = true;
            battery.currentCapacity = 42;
            battery.maxCapacity = 33060;
            battery.designCapacity = 57000;
            battery.capacityUnit = QStringLiteral("mWh");
            battery.healthPercentage = 58;
            battery.cycleCount = 1104;
            battery.isPluggedIn = true;
            StartupTelemetry startup;
            startup.items = startupItems(6);
            world.data.setSnapshots(
                {{Domain::battery, battery},
                 {Domain::energy, test::energyWith({test::thermalSensor("coretemp/temp1", Cat::cpu, 71.0),
                                                    test::thermalSensor("coretemp/temp2", Cat::cpu, 88.5),
                                                    test::thermalSensor("amdgpu/temp1", Cat::gpu, 64.0),
                                                    test::thermalSensor("nvme/temp1", Cat::ssd, 72.5),
                                                    test::thermalSensor("BAT0/temp1", Cat::battery, 41.0),
                                                    test::thermalSensor("jc42/temp1", Cat::memory, 44.0)},
                                                   QStringLiteral("Intel Core i7-1260P"))},
                 {Domain::startup, startup}});
            SystemView view(
                world.environment(), [](std::function<void(SecurityStatus)> done) { done(unknownSecurity()); },
                QStringLiteral("Intel Core i7-1260P"));
            shoot(view, 2300, dir, "system-hot-low-health" + suffix);
        }
        {
            test::ScreenWorld world;
            world.data.setSnapshots(
                {{Domain::energy,
                  test::energyWith(
                      {test::thermalSensor("thermal-state", Cat::cpu, 85.0)},
                      QStringLiteral("AMD Ryzen 7 7840U w/ Radeon 780M Graphics (estimated from thermal state)"))}});
            SystemView view(
                world.environment(), [](auto) {}, QStringLiteral("Intel Core i7-1260P"));
            shoot(view, 1600, dir, "system-estimated" + suffix);
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
