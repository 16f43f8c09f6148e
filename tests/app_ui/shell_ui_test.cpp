#include "app/shell/app_mode.h"
#include "app/shell/appearance.h"
#include "app/shell/navigation.h"
#include "app/ui/detail_column.h"
#include "app/ui/detail_screens.h"
#include "app/ui/main_window.h"
#include "app/ui/screen_shell.h"
#include "app/ui/screens.h"
#include "app/ui/set_aside_alert.h"
#include "app/ui/shell_palette.h"
#include "app/ui/sidebar.h"
#include "app/ui/tray_controller.h"
#include "app/ui/window_host.h"

#include "core/language_manager.h"
#include "diagnosis/profiles/profile_manager.h"
#include "tests/support/fixed_scheme_source.h"
#include "tests/support/manual_clock.h"
#include "tests/support/screen_fakes.h"
#include "ui/design/style/appearance.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"
#include "ui/design/controls.h"
#include "ui/screens/settings/settings_general_panes.h"
#include "ui/screens/onboarding/onboarding_view.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QMenuBar>
#include <QTest>
#include <QToolTip>
#include <QListView>
#include <QSystemTrayIcon>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

DomainReport report(Domain domain, DomainStatus status)
{
    DomainReport r;
    r.domain = domain;
    r.status = status;
    return r;
}

struct ShellFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ManualClock clock;
    NavigationCoordinator navigation;
    FixedSchemeSource source;
    AppearanceManager appearance{defaults, source};
    AppModeManager appMode{defaults, clock, true};
    LanguageManager language{defaults};

    ShellContext context() { return {&defaults, &navigation, &appMode, &appearance, &language, nullptr, nullptr, {}}; }
};

TEST_F(ShellFixture, SidebarRowsHeadersAndDots)
{
    SidebarModel model;
    EXPECT_EQ(model.rowCount(), 21);  // five headings, sixteen rows
    EXPECT_EQ(model.flags(model.index(0)), Qt::NoItemFlags);
    EXPECT_EQ(model.itemAt(1), SidebarItem::overview);
    EXPECT_EQ(model.rowOf(SidebarItem::duplicates), -1);
    for (auto item : allSidebarItems()) EXPECT_FALSE(model.dotStatus(item));
    model.setReports({report(Domain::memory, DomainStatus::yellow), report(Domain::cpu, DomainStatus::green),
                      report(Domain::battery, DomainStatus::red), report(Domain::network, DomainStatus::green)});
    EXPECT_EQ(model.dotStatus(SidebarItem::performance), DomainStatus::yellow);
    EXPECT_EQ(model.dotStatus(SidebarItem::battery), DomainStatus::red);
    EXPECT_EQ(model.dotStatus(SidebarItem::system), DomainStatus::red);
    EXPECT_FALSE(model.dotStatus(SidebarItem::network));  // green shows no dot
    EXPECT_EQ(model.data(model.index(model.rowOf(SidebarItem::system)), SidebarModel::StatusRole).toString(), "red");
}

// A sidebar row reads from the leading edge: icon then label from the left in a left-to-right layout, the
// same picture's ink mirrored to the right edge in a right-to-left one.
TEST_F(ShellFixture, SidebarRowsMirrorInARightToLeftLayout)
{
    SidebarModel model;
    SidebarDelegate delegate;
    const QModelIndex row = model.index(model.rowOf(SidebarItem::overview));
    const QSize size(220, 30);
    auto inkSpan = [&](Qt::LayoutDirection direction) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setLayoutDirection(direction);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), size);
        option.direction = direction;
        delegate.paint(&p, option, row);
        p.end();
        int left = size.width(), right = -1;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200) left = std::min(left, x), right = std::max(right, x);
        return std::pair{left, right};
    };
    const auto [ltrLeft, ltrRight] = inkSpan(Qt::LeftToRight);
    const auto [rtlLeft, rtlRight] = inkSpan(Qt::RightToLeft);
    ASSERT_LT(ltrLeft, 30);        // the icon at the left
    ASSERT_GT(ltrRight, 44 + 20);  // the label after it
    EXPECT_NEAR(rtlRight, size.width() - 1 - ltrLeft, 2);
    EXPECT_NEAR(rtlLeft, size.width() - 1 - ltrRight, 2);
}

// The first window fits the screen it opens on (never smaller than its minimum).
TEST_F(ShellFixture, TheFirstWindowFitsTheScreen)
{
    defaults.setBool(kHasCompletedOnboardingKey, true);
    MainWindow window(context());
    const QSize available = window.screen()->availableGeometry().size().expandedTo(window.minimumSize());
    EXPECT_LE(window.width(), available.width());
    EXPECT_LE(window.height(), available.height());
}

// The production wiring: the real screen factory over fixed screen data, the store's reports on the sidebar
// dots and the current profile on the toolbar chip.
TEST_F(ShellFixture, ProductionScreensDotsAndChipFollowTheData)
{
    defaults.setBool(QString::fromLatin1(kHasCompletedOnboardingKey), true);
    FixedScreenData data;
    data.setReports({report(Domain::memory, DomainStatus::yellow), report(Domain::battery, DomainStatus::red)});
    ProfileManager profiles(defaults);
    ShellContext ctx = context();
    ScreenShell shell({&navigation, &appearance, nullptr, nullptr, &appMode});
    ctx.screens = makeDetailScreenFactory(data, shell.services());
    ctx.screenData = &data;
    ctx.profiles = &profiles;
    MainWindow window(ctx);
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(window.sidebar());
    SidebarModel* model = window.sidebar()->model();
    EXPECT_EQ(model->dotStatus(SidebarItem::performance), DomainStatus::yellow);
    EXPECT_EQ(model->dotStatus(SidebarItem::battery), DomainStatus::red);
    data.setReports({report(Domain::memory, DomainStatus::red)});
    EXPECT_EQ(model->dotStatus(SidebarItem::performance), DomainStatus::red);
    EXPECT_FALSE(model->dotStatus(SidebarItem::battery));

    // "general" shows no chip; another profile does, and it follows the scheme.
    EXPECT_FALSE(window.detail()->profileChip());
    profiles.selectProfile(*UserProfile::builtIn(QString::fromLatin1(UserProfile::developerId)));
    ASSERT_TRUE(window.detail()->profileChip());
    const QString lightSheet = window.detail()->profileChip()->styleSheet();
    DSAppearance::shared().setScheme(ColorScheme::dark);
    ASSERT_TRUE(window.detail()->profileChip());
    EXPECT_NE(window.detail()->profileChip()->styleSheet(), lightSheet);
    DSAppearance::shared().setScheme(ColorScheme::light);

    const auto shown = [&](SidebarItem item) {
        navigation.setSelection(item);
        test::pumpFor(20);
        return window.detail()->currentScreen();
    };
    EXPECT_TRUE(qobject_cast<ComputerDashboardView*>(shown(SidebarItem::overview)));
    EXPECT_TRUE(qobject_cast<InsightsView*>(shown(SidebarItem::insights)));
    EXPECT_TRUE(qobject_cast<ApplicationsView*>(shown(SidebarItem::applications)));
    EXPECT_FALSE(qobject_cast<ScreenPage*>(shown(SidebarItem::network)));  // still a placeholder

    // A production screen navigates the window's coordinator: the red memory report's focus card.
    shown(SidebarItem::overview);
    auto* focus = window.detail()->currentScreen()->findChild<ScreenBox*>(QStringLiteral("focusCard"));
    ASSERT_TRUE(focus);
    focus->click();
    EXPECT_EQ(navigation.selection(), SidebarItem::performance);
}

// The shell's side of the screens' interfaces forwards to the real managers.
TEST_F(ShellFixture, ScreenShellForwardsToTheShellsManagers)
{
    ScreenShell shell({&navigation, &appearance, nullptr, nullptr, &appMode});
    const ShellServices services = shell.services();
    ASSERT_TRUE(services.navigation && services.appearance && services.trayMode);
    EXPECT_FALSE(services.loginItem);  // left out: no manager given
    EXPECT_FALSE(services.updates);
    EXPECT_FALSE(services.relaunch);

    std::vector<StorageTab> tabs;
    QObject::connect(services.navigation, &ScreenNavigation::storageTabChanged,
                     [&](StorageTab t) { tabs.push_back(t); });
    services.navigation->navigate(SidebarItem::duplicates);
    EXPECT_EQ(navigation.selection(), SidebarItem::storage);
    EXPECT_EQ(services.navigation->storageTab(), StorageTab::duplicates);
    EXPECT_EQ(tabs, std::vector<StorageTab>{StorageTab::duplicates});
    services.navigation->openSettings(SettingsCategory::updates);
    EXPECT_EQ(navigation.selection(), SidebarItem::settings);
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::updates);

    int appearanceChanges = 0;
    QObject::connect(services.appearance, &AppearanceSetting::changed, [&] { ++appearanceChanges; });
    services.appearance->setMode(AppearanceMode::dark);
    EXPECT_EQ(appearance.mode(), AppearanceMode::dark);
    EXPECT_EQ(services.appearance->effectiveScheme(), EffectiveScheme::dark);
    EXPECT_GT(appearanceChanges, 0);
    services.appearance->setMode(AppearanceMode::light);

    EXPECT_TRUE(services.trayMode->trayAvailable());
    EXPECT_TRUE(services.trayMode->setMode(AppMode::menuBar));
    EXPECT_EQ(appMode.mode(), AppMode::menuBar);
    services.trayMode->setMode(AppMode::window);

    // A relaunch quits only after the new instance started.
    int quits = 0;
    bool starts = false;
    ScreenShell relaunching(
        {nullptr, nullptr, nullptr, nullptr, nullptr, [&] { return starts; }, [&] { ++quits; }, &clock});
    ASSERT_TRUE(relaunching.services().relaunch);
    EXPECT_FALSE(relaunching.services().relaunch->relaunch());
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(quits, 0);
    starts = true;
    EXPECT_TRUE(relaunching.services().relaunch->relaunch());
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(quits, 1);
}

TEST_F(ShellFixture, SidebarSelectionIsBoundToTheCoordinator)
{
    SidebarColumn column(navigation, appMode, "system");
    EXPECT_EQ(column.identity(), "sidebar-system");
    const auto* model = column.model();
    EXPECT_EQ(column.list()->currentIndex().row(), model->rowOf(SidebarItem::overview));
    column.list()->setCurrentIndex(model->index(model->rowOf(SidebarItem::insights)));
    EXPECT_EQ(navigation.selection(), SidebarItem::insights);
    navigation.navigate(SidebarItem::storageGrowth);
    EXPECT_EQ(column.list()->currentIndex().row(), model->rowOf(SidebarItem::storage));
    navigation.setSelection(std::nullopt);
    EXPECT_TRUE(column.list()->selectionModel()->selectedIndexes().isEmpty());
}

// The tray icon was drawn once in the colours of its creation; it follows the scheme now.
TEST_F(ShellFixture, TrayIconIsDrawnAgainWhenTheSchemeChanges)
{
    DSAppearance::shared().setScheme(ColorScheme::light);
    TrayController tray(appMode, navigation);
    tray.install();
    ASSERT_TRUE(tray.trayIcon());
    const QImage light = tray.trayIcon()->icon().pixmap(64, 64).toImage();
    DSAppearance::shared().setScheme(ColorScheme::dark);
    const QImage dark = tray.trayIcon()->icon().pixmap(64, 64).toImage();
    DSAppearance::shared().setScheme(ColorScheme::light);
    EXPECT_NE(light, dark);
    EXPECT_EQ(tray.trayIcon()->icon().pixmap(64, 64).toImage(), light);
}

// Pixels of the icon, laid over a panel colour, that stand out from the panel (contrast ratio of at least 3).
int standingOut(const QImage& icon, const QColor& panel)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    QImage over(icon.size(), QImage::Format_ARGB32_Premultiplied);
    over.fill(panel);
    {
        QPainter p(&over);
        p.drawImage(0, 0, icon);
    }
    const double back = luminance(panel);
    int count = 0;
    for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x) {
            const double l = luminance(over.pixelColor(x, y));
            count += (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05) >= 3.0;
        }
    return count;
}

// The tray icon stands out on a light and on a dark panel, whichever appearance the application has (it was drawn
// in one dark or one light colour and all but vanished on a panel of the same lightness).
TEST_F(ShellFixture, TrayIconStandsOutOnLightAndDarkPanels)
{
    TrayController tray(appMode, navigation);
    tray.install();
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QImage icon = tray.trayIcon()->icon().pixmap(64, 64).toImage();
        for (const QColor panel : {QColor(0xF2, 0xF2, 0xF2), QColor(0x1E, 0x1E, 0x1E)}) {
            SCOPED_TRACE(std::string(scheme == ColorScheme::dark ? "dark" : "light") + " app, panel " +
                         panel.name().toStdString());
            EXPECT_GT(standingOut(icon, panel), 200);
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

TEST_F(ShellFixture, MenuBarButtonSwitchesModeOrIsDisabledWithoutTray)
{
    SidebarColumn column(navigation, appMode, "system");
    column.menuBarButton()->click();
    EXPECT_EQ(appMode.mode(), AppMode::menuBar);
    AppModeManager noTray(defaults, clock, false);
    SidebarColumn other(navigation, noTray, "system");
    EXPECT_FALSE(other.menuBarButton()->isEnabled());
    EXPECT_FALSE(other.menuBarButton()->toolTip().isEmpty());
}

TEST_F(ShellFixture, DetailColumnKeepsItsScreenUntilTheIdentityChanges)
{
    DetailColumn column(navigation, "system");
    EXPECT_EQ(column.identity(), "detail-overview-system");
    QWidget* first = column.currentScreen();
    column.refresh();
    EXPECT_EQ(column.currentScreen(), first);
    navigation.setSelection(SidebarItem::network);
    column.refresh();
    EXPECT_NE(column.currentScreen(), first);
    EXPECT_EQ(column.screen(), DetailScreen::network);
    navigation.setSelection(std::nullopt);
    column.refresh();
    EXPECT_EQ(column.identity(), "detail-none-system");
    EXPECT_EQ(column.screen(), DetailScreen::dashboard);
}

TEST_F(ShellFixture, ProfileChipOnlyForOtherProfilesAndOpensProfiles)
{
    DetailColumn column(navigation, "system");
    EXPECT_EQ(column.profileChip(), nullptr);
    column.setProfile({QStringLiteral("developer"), QStringLiteral("cpu"), QStringLiteral("Developer")});
    ASSERT_NE(column.profileChip(), nullptr);
    EXPECT_EQ(column.profileChip()->text(), "Developer");
    column.profileChip()->click();
    EXPECT_EQ(navigation.selection(), SidebarItem::profiles);
    column.setProfile({});
    EXPECT_EQ(column.profileChip(), nullptr);
}

TEST_F(ShellFixture, OnboardingGateThenSettingsSwapAndBack)
{
    const QDateTime firstLaunch(QDate(2025, 1, 2), QTime(8, 0), Qt::UTC);
    defaults.setDate(QStringLiteral("firstLaunchDate"), firstLaunch);
    MainWindow window(context());
    EXPECT_EQ(window.rootIdentity(), "app-language-system");
    ASSERT_NE(window.onboarding(), nullptr);
    EXPECT_EQ(window.sidebar(), nullptr);
    // The guide's skip button ends it: the flag swaps in the main interface; the first launch keeps its date.
    // The dates are written on the screens' writer thread: wait for them first, so the defaults are never left
    // to that thread; the flag's change may reach the window directly or queued behind the writer's own.
    window.onboarding()->completeOnboarding();
    ASSERT_TRUE(test::pumpUntil([&] { return defaults.contains(QStringLiteral("onboardingCompletedDate")); }));
    ASSERT_TRUE(test::pumpUntil([&] { return window.sidebar() != nullptr; }));
    EXPECT_EQ(window.onboarding(), nullptr);
    EXPECT_EQ(defaults.boolValue(QString::fromLatin1(kHasCompletedOnboardingKey)), true);
    EXPECT_EQ(defaults.dateValue(QStringLiteral("firstLaunchDate")), firstLaunch);

    window.show();
    navigation.setSelection(SidebarItem::insights);
    navigation.setSettingsCategory(SettingsCategory::updates);
    navigation.setSelection(SidebarItem::settings);
    ASSERT_TRUE(test::pumpUntil([&] { return window.settings() != nullptr; }));
    EXPECT_EQ(window.settings()->objectName(), "settings-system");
    ASSERT_TRUE(test::pumpUntil([&] { return window.settings()->selectedCategory() == SettingsCategory::updates; }));
    EXPECT_EQ(navigation.settingsCategory(), std::nullopt);
    // Asked for while the settings are shown (the tray panel's configure): the same window takes it.
    SettingsView* shown = window.settings();
    navigation.setSettingsCategory(SettingsCategory::monitoring);
    ASSERT_TRUE(test::pumpUntil([&] { return shown->selectedCategory() == SettingsCategory::monitoring; }));
    EXPECT_EQ(window.settings(), shown);
    ASSERT_NE(shown->backButton(), nullptr);
    EXPECT_EQ(window.previousSelection(), SidebarItem::insights);
    window.goBackFromSettings();
    EXPECT_EQ(navigation.selection(), SidebarItem::insights);
    ASSERT_TRUE(test::pumpUntil([&] { return window.sidebar() != nullptr; }));
    EXPECT_EQ(window.previousSelection(), SidebarItem::insights);
}

TEST_F(ShellFixture, SettingsBeforeAnyOtherChoiceReturnsToOverview)
{
    defaults.setBool(kHasCompletedOnboardingKey, true);
    MainWindow window(context());
    navigation.setSelection(SidebarItem::settings);
    ASSERT_TRUE(test::pumpUntil([&] { return window.settings() != nullptr; }));
    window.goBackFromSettings();
    EXPECT_EQ(navigation.selection(), SidebarItem::overview);
}

TEST_F(ShellFixture, LanguageChangeRebuildsWithNewIdentitiesAndKeepsSelection)
{
    defaults.setBool(kHasCompletedOnboardingKey, true);
    MainWindow window(context());
    navigation.setSelection(SidebarItem::privacy);
    QWidget* before = window.detail()->currentScreen();
    language.setSelectedLanguage(QStringLiteral("de"));
    window.rebuild();
    EXPECT_EQ(window.rootIdentity(), "app-language-de");
    EXPECT_EQ(window.sidebar()->identity(), "sidebar-de");
    EXPECT_EQ(window.detail()->identity(), "detail-privacy-de");
    EXPECT_NE(window.detail()->currentScreen(), before);
    EXPECT_EQ(navigation.selection(), SidebarItem::privacy);
}

TEST_F(ShellFixture, SettingsAppearanceChoiceAssignsTheMode)
{
    defaults.setBool(kHasCompletedOnboardingKey, true);
    MainWindow window(context());
    navigation.setSelection(SidebarItem::settings);
    ASSERT_TRUE(test::pumpUntil([&] { return window.settings() != nullptr; }));
    auto* general = qobject_cast<GeneralPane*>(window.settings()->pane());
    ASSERT_NE(general, nullptr);
    ASSERT_NE(general->appearancePicker(), nullptr);
    general->appearancePicker()->select(2);
    EXPECT_EQ(appearance.mode(), AppearanceMode::dark);
    EXPECT_EQ(defaults.stringValue("appearanceMode"), "dark");
}

// The keyboard: Escape leaves the settings (also from inside a field), Ctrl+, opens them, Ctrl+W closes the
// window, and the menus show the shortcuts with Ctrl for the Command key.
TEST_F(ShellFixture, EscapeLeavesSettingsCtrlWClosesAndMenusShowTheShortcuts)
{
    defaults.setBool(kHasCompletedOnboardingKey, true);
    MainWindow window(context());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    navigation.setSelection(SidebarItem::network);
    navigation.setSelection(SidebarItem::settings);
    ASSERT_TRUE(test::pumpUntil([&] { return window.settings() != nullptr; }));
    auto* field = window.settings()->findChild<QLineEdit*>();
    QWidget* target = field ? static_cast<QWidget*>(field) : window.settings();
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_EQ(navigation.selection(), SidebarItem::network);
    ASSERT_TRUE(test::pumpUntil([&] { return window.sidebar() != nullptr; }));

    const auto shortcutOf = [&](const char* name) {
        auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
        return action ? action->shortcut() : QKeySequence();
    };
    EXPECT_EQ(shortcutOf("quitAction"), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(shortcutOf("closeWindowAction"), QKeySequence(QStringLiteral("Ctrl+W")));
    EXPECT_EQ(shortcutOf("minimizeAction"), QKeySequence(QStringLiteral("Ctrl+M")));
    EXPECT_EQ(shortcutOf("settingsAction"), QKeySequence(QStringLiteral("Ctrl+,")));
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            EXPECT_FALSE(item->shortcut().toString().contains(QStringLiteral("Meta"))) << item->text().toStdString();

    // Ctrl+, opens the settings from wherever the focus is; Escape leads back.
    window.sidebar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.sidebar(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(navigation.selection(), SidebarItem::settings);
    ASSERT_TRUE(test::pumpUntil([&] { return window.settings() != nullptr; }));
    QTest::keyClick(window.settings(), Qt::Key_Escape);
    EXPECT_EQ(navigation.selection(), SidebarItem::network);
    ASSERT_TRUE(test::pumpUntil([&] { return window.sidebar() != nullptr; }));

    QTest::keyClick(window.sidebar(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
}

// The window is never lost: a second start brings a minimized window back (not only raised while iconified);
// in tray mode a window minimized before it was hidden comes back whole from the panel's "open window", and the
// tray icon stays; in window mode the same button brings a minimized window back.
TEST_F(ShellFixture, SecondStartAndOpenWindowBringAMinimizedWindowBack)
{
    defaults.setBool(kHasCompletedOnboardingKey, true);
    WindowHost host(context(), {});
    appMode.setHost(&host);
    const auto detach = qScopeGuard([&] { appMode.setHost(nullptr); });
    MainWindow* window = host.openMainWindow();
    const auto minimized = [&] { return bool(window->windowState() & Qt::WindowMinimized); };
    window->showMinimized();
    ASSERT_TRUE(minimized());
    host.bringForward();
    EXPECT_FALSE(minimized());
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(appMode.setMode(AppMode::menuBar));
    window->showMinimized();
    clock.advance(std::chrono::seconds(1));  // the hides
    ASSERT_FALSE(window->isVisible());
    ASSERT_TRUE(host.tray()->isInstalled());
    appMode.openWindow();
    EXPECT_EQ(appMode.mode(), AppMode::window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(minimized());
    EXPECT_TRUE(host.tray()->isInstalled()) << "the tray icon went with the switch to the window";

    window->showMinimized();
    appMode.openWindow();
    EXPECT_FALSE(minimized());
    EXPECT_TRUE(host.tray()->isInstalled());
}

// Menus, the menu bar and tooltips take the palette of the scheme in force, not the one they first met.
TEST_F(ShellFixture, MenusAndTooltipsFollowTheScheme)
{
    for (EffectiveScheme scheme : {EffectiveScheme::light, EffectiveScheme::dark, EffectiveScheme::light}) {
        applyScheme(scheme);
        const DSColors c(scheme == EffectiveScheme::dark ? ColorScheme::dark : ColorScheme::light);
        QMenu menu;
        QMenuBar bar;
        menu.ensurePolished();  // as when shown: the class palettes apply
        bar.ensurePolished();
        EXPECT_EQ(menu.palette().color(QPalette::Window), c.surface());
        EXPECT_EQ(bar.palette().color(QPalette::Window), c.background());
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), c.surface());
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), shellPalette(scheme).color(QPalette::ToolTipText));
    }
}

// The files set aside at start are told in one alert over the window, each by its notice, as plain text; nothing
// set aside, no alert.
TEST_F(ShellFixture, SetAsideFilesAreToldInOneAlert)
{
    EXPECT_EQ(openSetAsideAlert({}, nullptr), nullptr);

    QWidget window;
    const SetAsideNotices notices = setAsideNotices(
        {{"/d/reports/<b>x</b>.json", "/d/reports/<b>x</b>.json.not-json-1", "it is not JSON (unexpected end)"},
         {"/c/defaults.json", "/c/defaults.json.too-large-1", "it is larger than 16 MiB (20 MiB)"}});
    QPointer<QMessageBox> box = openSetAsideAlert(notices, &window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->objectName(), "setAsideAlert");
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->windowTitle(), notices.title);
    EXPECT_TRUE(box->text().startsWith(notices.message));
    for (const QString& notice : notices.notices) EXPECT_TRUE(box->text().contains(notice)) << notice.toStdString();
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
}

}  // namespace
}  // namespace tc
