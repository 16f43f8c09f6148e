#include "app/shell/app_mode.h"
#include "app/shell/appearance.h"

#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/fixed_scheme_source.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tc {
namespace {

using namespace std::chrono_literals;

class RecordingHost : public AppModeHost {
public:
    void activateApplication() override { calls.push_back("activate"); }
    bool raiseMainWindow() override
    {
        calls.push_back("raise");
        return hasWindow;
    }
    void hideMainWindows() override { calls.push_back("hide"); }
    void installStatusItem() override { calls.push_back("install"); }
    bool hasWindow = true;
    std::vector<std::string> calls;
    int count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

struct ModeFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ManualClock clock;
    RecordingHost host;
};

TEST_F(ModeFixture, StoredModeParsingIsExact)
{
    EXPECT_EQ(startingAppMode(std::nullopt, true), AppMode::window);
    EXPECT_EQ(startingAppMode(QStringLiteral("menuBar"), true), AppMode::menuBar);
    EXPECT_EQ(startingAppMode(QStringLiteral("MenuBar"), true), AppMode::window);
    EXPECT_EQ(startingAppMode(QStringLiteral("menuBar"), false), AppMode::window);
    EXPECT_FALSE(appModeFromRaw(QStringLiteral("Window")));
    EXPECT_EQ(appModeFromRaw(QStringLiteral("window")), AppMode::window);
}

TEST_F(ModeFixture, FirstLaunchWritesNothingAndSameModeDoesNothing)
{
    AppModeManager manager(defaults, clock, true);
    manager.setHost(&host);
    EXPECT_EQ(manager.mode(), AppMode::window);
    EXPECT_TRUE(manager.setMode(AppMode::window));
    EXPECT_FALSE(defaults.contains(QStringLiteral("appMode")));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ModeFixture, MenuBarThenBackQuicklyKeepsTheWindow)
{
    AppModeManager manager(defaults, clock, true);
    manager.setHost(&host);
    int announced = 0;
    QObject::connect(&manager, &AppModeManager::modeChanged, [&] { ++announced; });
    ASSERT_TRUE(manager.setMode(AppMode::menuBar));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appMode")), QStringLiteral("menuBar"));
    EXPECT_EQ(host.count("install"), 1);
    clock.advance(200ms);  // the hides at 0 and 0.15 s ran
    EXPECT_EQ(host.count("hide"), 2);
    EXPECT_EQ(manager.activationPolicy(), ActivationPolicy::accessory);

    manager.setMode(AppMode::window);
    EXPECT_TRUE(manager.isSwitchingToWindow());
    EXPECT_EQ(host.count("raise"), 1);
    clock.advance(700ms);  // the hides at 0.4 and 0.8 s find window mode
    EXPECT_EQ(host.count("hide"), 2);
    EXPECT_EQ(manager.activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(manager.isSwitchingToWindow());
    clock.advance(400ms);
    EXPECT_FALSE(manager.isSwitchingToWindow());
    EXPECT_EQ(announced, 2);
}

TEST_F(ModeFixture, WindowModeReopensWhenNoWindowIsLeft)
{
    defaults.setString(QStringLiteral("appMode"), QStringLiteral("menuBar"));
    AppModeManager manager(defaults, clock, true);
    host.hasWindow = false;
    manager.setHost(&host);
    int reopened = 0;
    manager.setMode(AppMode::window);  // no reopen closure: nothing opens, still regular
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(manager.activationPolicy(), ActivationPolicy::regular);
    manager.setMode(AppMode::menuBar);
    manager.setReopenMainWindow([&] { ++reopened; });
    manager.setMode(AppMode::window);
    EXPECT_EQ(reopened, 1);
}

// The tray panel's "open window" always brings the window forward: also in window mode (a minimized window),
// and a window closed meanwhile is opened again. The mode and the stored choice stay as they are.
TEST_F(ModeFixture, OpenWindowBringsTheWindowForwardInEitherMode)
{
    AppModeManager manager(defaults, clock, true);
    manager.setHost(&host);
    int reopened = 0;
    manager.setReopenMainWindow([&] { ++reopened; });
    manager.openWindow();
    EXPECT_EQ(host.count("activate"), 1);
    EXPECT_EQ(host.count("raise"), 1);
    EXPECT_EQ(reopened, 0);
    EXPECT_FALSE(defaults.contains(QStringLiteral("appMode")));
    host.hasWindow = false;
    manager.openWindow();
    EXPECT_EQ(reopened, 1);

    host.hasWindow = true;
    ASSERT_TRUE(manager.setMode(AppMode::menuBar));
    host.calls.clear();
    manager.openWindow();
    EXPECT_EQ(manager.mode(), AppMode::window);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appMode")), QStringLiteral("window"));
    EXPECT_EQ(host.count("raise"), 1);
}

TEST_F(ModeFixture, MenuBarWithoutTrayIsRefused)
{
    AppModeManager manager(defaults, clock, false);
    manager.setHost(&host);
    EXPECT_FALSE(manager.setMode(AppMode::menuBar));
    EXPECT_EQ(manager.mode(), AppMode::window);
    EXPECT_FALSE(defaults.contains(QStringLiteral("appMode")));
    manager.apply();
    clock.advance(2s);
    EXPECT_EQ(host.count("hide"), 0);
}

TEST_F(ModeFixture, LastWindowRule)
{
    EXPECT_FALSE(shouldQuitAfterLastWindowClosed(true, std::nullopt));
    EXPECT_TRUE(shouldQuitAfterLastWindowClosed(false, std::nullopt));
    EXPECT_FALSE(shouldQuitAfterLastWindowClosed(false, QStringLiteral("menuBar")));
    EXPECT_TRUE(shouldQuitAfterLastWindowClosed(false, QStringLiteral("window")));
    EXPECT_TRUE(shouldQuitAfterLastWindowClosed(false, QStringLiteral("menubar")));
}

TEST_F(ModeFixture, AppearanceParsingAndWrites)
{
    FixedSchemeSource source(EffectiveScheme::dark);
    {
        defaults.setString(QStringLiteral("appearanceMode"), QStringLiteral("Dark"));
        AppearanceManager manager(defaults, source);
        EXPECT_EQ(manager.mode(), AppearanceMode::system);
        EXPECT_EQ(manager.applyCount(), 1);
        EXPECT_FALSE(manager.appliedAppearance());
        EXPECT_EQ(manager.effectiveScheme(), EffectiveScheme::dark);
        int applied = 0;
        QObject::connect(&manager, &AppearanceManager::schemeApplied, [&] { ++applied; });
        source.setScheme(EffectiveScheme::light);
        EXPECT_EQ(applied, 1);
        EXPECT_EQ(manager.effectiveScheme(), EffectiveScheme::light);
        manager.setMode(AppearanceMode::dark);
        manager.setMode(AppearanceMode::dark);
        EXPECT_EQ(manager.applyCount(), 3);
        EXPECT_EQ(manager.appliedAppearance(), EffectiveScheme::dark);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("appearanceMode")), QStringLiteral("dark"));
        manager.setMode(AppearanceMode::light);
    }
    AppearanceManager next(defaults, source);
    EXPECT_EQ(next.mode(), AppearanceMode::light);
    EXPECT_EQ(next.appliedAppearance(), EffectiveScheme::light);
}

TEST(AppearanceTest, NoStoredValueIsSystemAndWritesNothing)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    FixedSchemeSource source;
    AppearanceManager manager(defaults, source);
    EXPECT_EQ(manager.mode(), AppearanceMode::system);
    EXPECT_FALSE(defaults.contains(QStringLiteral("appearanceMode")));
    EXPECT_EQ(titleKey(AppearanceMode::dark), "appearance.dark");
    EXPECT_EQ(detailKey(AppearanceMode::system), "appearance.followsSystem");
}

TEST(AppearanceTest, PortalValueMeaning)
{
    EXPECT_EQ(PortalSchemeSource::schemeFromPortalValue(QVariant(uint(1))), EffectiveScheme::dark);
    EXPECT_EQ(PortalSchemeSource::schemeFromPortalValue(QVariant(uint(2))), EffectiveScheme::light);
    EXPECT_EQ(PortalSchemeSource::schemeFromPortalValue(QVariant()), EffectiveScheme::light);
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(1))))));
    EXPECT_EQ(PortalSchemeSource::schemeFromPortalValue(wrapped), EffectiveScheme::dark);
}

}  // namespace
}  // namespace tc
