#include "ui/screens/settings/settings_view.h"

#include "core/language_manager.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/screens/settings/settings_general_panes.h"

#include "tests/ui_screens/screen_fixtures.h"
#include "tests/ui_settings/settings_fakes.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct SettingsViewTest : ::testing::Test {
    test::ScreenWorld world;
    test::FakeSettingsNotifications notifications;
    test::FakeSettingsFirewall firewall;
    LanguageManager language{*world.defaults};

    SettingsInputs inputs(std::function<void()> onBack = {})
    {
        SettingsInputs in;
        in.language = &language;
        in.notifications = &notifications;
        in.firewall = &firewall;
        in.onBack = std::move(onBack);
        return in;
    }
    std::unique_ptr<SettingsView> view(std::function<void()> onBack = {})
    {
        auto v = std::make_unique<SettingsView>(world.environment(), inputs(std::move(onBack)));
        v->resize(1000, 800);
        return v;
    }
    template <class Pane> Pane* pane(SettingsView& v) { return qobject_cast<Pane*>(v.pane()); }
};

TEST_F(SettingsViewTest, SidebarRowsBackButtonAndFreshSelection)
{
    auto plain = view();
    EXPECT_EQ(plain->backButton(), nullptr);
    EXPECT_EQ(plain->objectName(), "settings-system");
    EXPECT_EQ(plain->selectedCategory(), SettingsCategory::general);
    for (SettingsCategory c : allSettingsCategories()) EXPECT_NE(plain->categoryRow(c), nullptr);
    EXPECT_NE(pane<GeneralPane>(*plain), nullptr);
    // The startup section reads the login item again each time it is shown.
    const int refreshes = world.shell.loginItem.refreshes;
    EXPECT_GE(refreshes, 1);
    plain->categoryRow(SettingsCategory::updates)->click();
    EXPECT_EQ(world.shell.loginItem.refreshes, refreshes);
    plain->categoryRow(SettingsCategory::general)->click();
    EXPECT_EQ(world.shell.loginItem.refreshes, refreshes + 1);

    int backs = 0;
    auto withBack = view([&] { ++backs; });
    ASSERT_NE(withBack->backButton(), nullptr);
    withBack->backButton()->click();
    EXPECT_EQ(backs, 1);
    withBack->categoryRow(SettingsCategory::firewall)->click();
    EXPECT_EQ(withBack->selectedCategory(), SettingsCategory::firewall);
    EXPECT_NE(pane<FirewallPane>(*withBack), nullptr);
}

TEST_F(SettingsViewTest, PendingCategoryIsAdoptedWhenShownAndCleared)
{
    world.shell.navigation.setSettingsCategory(SettingsCategory::monitoring);
    auto v = view();
    EXPECT_EQ(v->selectedCategory(), SettingsCategory::general);  // not before it is shown
    v->show();
    EXPECT_EQ(v->selectedCategory(), SettingsCategory::monitoring);
    EXPECT_EQ(world.shell.navigation.settingsCategory(), std::nullopt);
    v.reset();
    auto next = view();
    next->show();
    EXPECT_EQ(next->selectedCategory(), SettingsCategory::general);
    // Asked for while shown (the tray panel's configure): taken at once.
    world.shell.navigation.setSettingsCategory(SettingsCategory::updates);
    ASSERT_TRUE(test::pumpUntil([&] { return next->selectedCategory() == SettingsCategory::updates; }));
    EXPECT_EQ(world.shell.navigation.settingsCategory(), std::nullopt);
}

TEST_F(SettingsViewTest, PermissionRefreshOnShowActivationAndChoosingNotificationsOnly)
{
    auto v = view();
    v->show();
    EXPECT_EQ(v->authorizationRefreshes(), 1);
    v->select(SettingsCategory::firewall);
    v->select(SettingsCategory::updates);
    EXPECT_EQ(v->authorizationRefreshes(), 1);
    v->categoryRow(SettingsCategory::notifications)->click();
    EXPECT_EQ(v->authorizationRefreshes(), 2);
    v->categoryRow(SettingsCategory::notifications)->click();  // the selected row again
    EXPECT_EQ(v->authorizationRefreshes(), 2);
    v->select(SettingsCategory::firewall);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(v->authorizationRefreshes(), 3);
}

TEST_F(SettingsViewTest, PermissionBannerHiddenUntilARefreshSaysNo)
{
    notifications.answerAtOnce = false;
    auto v = view();
    v->select(SettingsCategory::notifications);
    auto* p = pane<NotificationsPane>(*v);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(v->state().notifAuthorized());
    EXPECT_TRUE(p->permissionBanner()->isHidden());
    notifications.answer(false);
    EXPECT_FALSE(p->permissionBanner()->isHidden());
    // Turning an alert on while refused keeps it on and asks again.
    p->deviceSwitch()->toggle();
    EXPECT_TRUE(p->deviceSwitch()->isOn());
    EXPECT_EQ(notifications.authorizationRequests, 1);
    world.writer.flush();
    EXPECT_EQ(world.defaults->boolValue("notifications.enableDeviceAlerts"), true);
    notifications.answer(true);
    EXPECT_TRUE(p->permissionBanner()->isHidden());
    p->deviceSwitch()->toggle();  // off asks nothing
    EXPECT_EQ(notifications.authorizationRequests, 1);
}

TEST_F(SettingsViewTest, FirewallRulesReloadOnEachShowAndAfterEachEdit)
{
    auto v = view();
    v->select(SettingsCategory::firewall);
    EXPECT_EQ(firewall.loads, 1);
    v->select(SettingsCategory::general);
    v->select(SettingsCategory::firewall);
    EXPECT_EQ(firewall.loads, 2);
    auto* p = pane<FirewallPane>(*v);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->findChild<QWidget*>("firewallNoRules")->isHidden());
    EXPECT_TRUE(p->addButton()->isDisabledState());

    p->actionPicker()->setCurrentIndex(1);  // allow
    p->appField()->setText(QStringLiteral("  Mail "));
    p->portField()->setText(QStringLiteral("70000"));
    EXPECT_TRUE(p->addButton()->isDisabledState());  // a port that can never match
    p->portField()->setText(QStringLiteral("993"));
    EXPECT_FALSE(p->addButton()->isDisabledState());
    p->addRule();
    ASSERT_EQ(firewall.rules.size(), 1u);
    EXPECT_EQ(firewall.rules[0].appName, "Mail");
    EXPECT_EQ(firewall.rules[0].port, 993);
    EXPECT_EQ(firewall.rules[0].action, FilterRule::Action::allow);
    EXPECT_EQ(p->shownRules(), std::vector<QUuid>{firewall.rules[0].id});
    EXPECT_TRUE(p->appField()->text().isEmpty());
    EXPECT_TRUE(p->portField()->text().isEmpty());
    EXPECT_EQ(p->actionPicker()->currentIndex(), 1);  // the action stays
    EXPECT_TRUE(p->findChild<QWidget*>("firewallNoRules")->isHidden());
    EXPECT_EQ(firewall.loads, 3);

    p->deleteRule(firewall.rules[0].id);
    EXPECT_TRUE(firewall.rules.empty());
    EXPECT_TRUE(p->shownRules().empty());
    EXPECT_EQ(firewall.loads, 4);
}

// A save that fails (no rules folder: the filter is not installed) says so and keeps what was typed.
TEST_F(SettingsViewTest, FirewallFailedSaveShowsAnErrorLine)
{
    firewall.installed = false;
    auto v = view();
    v->select(SettingsCategory::firewall);
    auto* p = pane<FirewallPane>(*v);
    p->hostField()->setText(QStringLiteral("ads.example"));
    p->addRule();
    EXPECT_FALSE(p->errorLine()->isHidden());
    EXPECT_FALSE(p->errorLine()->text().isEmpty());
    EXPECT_EQ(p->hostField()->text(), "ads.example");
}

TEST_F(SettingsViewTest, FirewallStatusSwitchAndInteractive)
{
    firewall.setStatus({FirewallStatus::Kind::error, QStringLiteral("service missing")});
    auto v = view();
    v->select(SettingsCategory::firewall);
    auto* p = pane<FirewallPane>(*v);
    EXPECT_EQ(p->statusLine()->text(), "Error: service missing");
    EXPECT_FALSE(p->extensionSwitch()->isOn());
    EXPECT_TRUE(p->approveButton()->isHidden());
    EXPECT_TRUE(firewall.calls.empty());  // showing calls nothing
    p->extensionSwitch()->toggle();
    EXPECT_EQ(p->statusLine()->text(), "Activating…");
    firewall.setStatus({FirewallStatus::Kind::needsApproval, {}});
    EXPECT_FALSE(p->approveButton()->isHidden());
    EXPECT_FALSE(p->extensionSwitch()->isOn());
    p->interactiveSwitch()->toggle();
    EXPECT_EQ(firewall.calls, (std::vector<QString>{"enable", "interactive:on"}));
}

// A registration the user did not confirm at the password prompt is said under the interactive switch, and the
// line goes once the filter takes the app's answers.
TEST_F(SettingsViewTest, FirewallShowsARefusedRegistrationUnderTheInteractiveSwitch)
{
    auto v = view();
    v->select(SettingsCategory::firewall);
    auto* p = pane<FirewallPane>(*v);
    EXPECT_TRUE(p->interactiveRefusalLine()->isHidden());
    firewall.setInteractiveRefusal(QStringLiteral("the registration was not confirmed: dismissed"));
    EXPECT_FALSE(p->interactiveRefusalLine()->isHidden());
    EXPECT_TRUE(p->interactiveRefusalLine()->text().contains(QLatin1String("does not ask this app")))
        << p->interactiveRefusalLine()->text().toStdString();
    EXPECT_TRUE(p->interactiveRefusalLine()->text().contains(QLatin1String("not confirmed: dismissed")));
    firewall.setInteractiveRefusal({});
    EXPECT_TRUE(p->interactiveRefusalLine()->isHidden());
}

// Token writes run one after another in keystroke order; while one runs only the newest text waits, so the
// last text typed is the one kept. A failed write says so under the field.
TEST_F(SettingsViewTest, TokenWritesKeepKeystrokeOrderAndReportFailure)
{
    world.defaults->setString("notifications.routeMode", "pellostra");
    auto v = view();
    v->select(SettingsCategory::notifications);
    auto* p = pane<NotificationsPane>(*v);
    ASSERT_FALSE(p->companionLines()->isHidden());
    EXPECT_TRUE(p->companionTestButton()->isDisabledState());
    emit p->tokenField()->textEdited(QStringLiteral("a"));
    emit p->tokenField()->textEdited(QStringLiteral("ab"));
    emit p->tokenField()->textEdited(QStringLiteral("abc"));
    EXPECT_EQ(notifications.writes, std::vector<QString>{"a"});  // one at a time
    while (notifications.finishWrite()) {}
    EXPECT_EQ(notifications.writes, (std::vector<QString>{"a", "abc"}));
    EXPECT_EQ(notifications.storedToken, "abc");
    EXPECT_TRUE(p->tokenError()->isHidden());
    notifications.failWrites = true;
    emit p->tokenField()->textEdited(QString());
    notifications.finishWrite();
    EXPECT_FALSE(p->tokenError()->isHidden());
}

TEST_F(SettingsViewTest, RouteLinesCompanionTestAndLocalTest)
{
    notifications.storedToken = QStringLiteral("secret");
    auto v = view();
    v->select(SettingsCategory::notifications);
    auto* p = pane<NotificationsPane>(*v);
    EXPECT_TRUE(p->companionLines()->isHidden());  // nothing stored: apple
    p->routePicker()->select(2);                   // both
    EXPECT_FALSE(p->companionLines()->isHidden());
    EXPECT_EQ(p->tokenField()->text(), "secret");
    world.writer.flush();
    EXPECT_EQ(world.defaults->stringValue("notifications.routeMode"), "both");
    p->companionTestButton()->click();
    EXPECT_FALSE(p->companionTestState()->text().isEmpty());
    notifications.events.clear();
    p->sendLocalTest();
    ASSERT_EQ(notifications.events.size(), 2u);
    EXPECT_TRUE(notifications.events[0].startsWith("post:"));
    EXPECT_TRUE(notifications.events[0].contains("|tesmir.test."));
    EXPECT_TRUE(notifications.events[1].startsWith("companion:"));
}

TEST_F(SettingsViewTest, LanguageChangeOffersARestartThatOutlivesTheView)
{
    auto v = view();
    auto* p = pane<GeneralPane>(*v);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->restartBanner()->isHidden());
    // The language already chosen: no change, no banner.
    emit p->languagePicker()->activated(p->languagePicker()->findData(QStringLiteral("system")));
    EXPECT_TRUE(p->restartBanner()->isHidden());
    emit p->languagePicker()->activated(p->languagePicker()->findData(QStringLiteral("en")));
    EXPECT_EQ(language.selectedLanguage(), "en");
    // The window makes a new settings view for the new language; the banner is still offered.
    auto renewed = view();
    EXPECT_EQ(renewed->objectName(), "settings-en");
    EXPECT_FALSE(pane<GeneralPane>(*renewed)->restartBanner()->isHidden());
    pane<GeneralPane>(*renewed)->restart();
    EXPECT_EQ(world.shell.relaunch.relaunches, 1);
}

TEST_F(SettingsViewTest, AppearanceAndAutomaticUpdates)
{
    auto v = view();
    auto* general = pane<GeneralPane>(*v);
    general->appearancePicker()->select(2);
    EXPECT_EQ(world.shell.appearance.mode(), AppearanceMode::dark);
    v->select(SettingsCategory::updates);
    auto* updates = pane<UpdatesPane>(*v);
    ASSERT_NE(updates, nullptr);
    world.shell.updates.canCheck = false;
    emit world.shell.updates.changed();
    EXPECT_TRUE(updates->checkButton()->isDisabledState());
    EXPECT_FALSE(updates->checkButton()->toolTip().isEmpty());
    EXPECT_FALSE(updates->noFeedNote()->isVisibleTo(updates));
    updates->automaticSwitch()->toggle();
    EXPECT_FALSE(world.shell.updates.automaticChecks());
    world.writer.flush();
    EXPECT_EQ(world.defaults->boolValue("updates.automaticDownloads"), false);
}

// A build without an update feed says so, and the switch shows that nothing is checked (it cannot be turned on)
// while the stored choice is kept.
TEST_F(SettingsViewTest, UpdatesPaneSaysWhenNoFeedIsDefined)
{
    world.shell.updates.feed = false;
    world.shell.updates.canCheck = false;
    auto v = view();
    v->select(SettingsCategory::updates);
    auto* updates = pane<UpdatesPane>(*v);
    ASSERT_NE(updates, nullptr);
    EXPECT_TRUE(updates->noFeedNote()->isVisibleTo(updates));
    EXPECT_FALSE(updates->noFeedNote()->text().isEmpty());
    EXPECT_FALSE(updates->automaticSwitch()->isOn());
    EXPECT_FALSE(updates->automaticSwitch()->isEnabled());
    updates->automaticSwitch()->toggle();
    EXPECT_TRUE(world.shell.updates.automaticChecks()) << "the stored choice is kept";
    EXPECT_TRUE(updates->checkButton()->isDisabledState());
}

}  // namespace
}  // namespace tc
