#include "ui/screens/settings/settings_model.h"

#include "core/language_manager.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(SettingsModelTest, GroupsAndCategoriesInSidebarOrder)
{
    struct Row {
        SettingsCategory category;
        const char* raw;
        SettingsGroup group;
        const char* titleKey;
        const char* icon;
    };
    const Row rows[] = {
        {SettingsCategory::general, "general", SettingsGroup::general, "settings.general", "gearshape"},
        {SettingsCategory::monitoring, "monitoring", SettingsGroup::general, "monitor.settingsTitle",
         "menubar.rectangle"},
        {SettingsCategory::notifications, "notifications", SettingsGroup::general, "settings.notifications", "bell"},
        {SettingsCategory::updates, "updates", SettingsGroup::general, "settings.updates", "arrow.down.circle"},
        {SettingsCategory::firewall, "firewall", SettingsGroup::network, "settings.firewall", "lock.shield"},
        {SettingsCategory::deviceDatabase, "deviceDatabase", SettingsGroup::network, "settings.deviceDatabase", "cpu"},
        {SettingsCategory::locationDatabase, "locationDatabase", SettingsGroup::network, "settings.geoDatabase",
         "globe"},
        {SettingsCategory::compatibility, "compatibility", SettingsGroup::system, "compat.settings.title",
         "checkmark.seal"},
        {SettingsCategory::permissions, "permissions", SettingsGroup::system, "settings.permissions", "lock"},
        {SettingsCategory::developerAPIs, "developerAPIs", SettingsGroup::system, "settings.developerAPIs",
         "chevron.left.forwardslash.chevron.right"},
    };
    ASSERT_EQ(allSettingsCategories().size(), std::size(rows));
    std::vector<SettingsCategory> fromGroups;
    for (SettingsGroup g : allSettingsGroups())
        for (SettingsCategory c : categories(g)) fromGroups.push_back(c);
    EXPECT_EQ(fromGroups, allSettingsCategories());  // the groups list every category once, in order
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        const SettingsCategory c = allSettingsCategories()[i];
        EXPECT_EQ(c, rows[i].category);
        EXPECT_EQ(rawValue(c), rows[i].raw);
        EXPECT_EQ(settingsCategoryFromRaw(rows[i].raw), c);
        EXPECT_EQ(group(c), rows[i].group);
        EXPECT_EQ(titleKey(c), rows[i].titleKey);
        EXPECT_EQ(icon(c), rows[i].icon);
        EXPECT_NE(title(c), titleKey(c)) << "no English text for " << rows[i].titleKey;
    }
    EXPECT_EQ(settingsCategoryFromRaw("General"), std::nullopt);
    EXPECT_EQ(settingsCategoryFromRaw(""), std::nullopt);

    const std::vector<std::pair<SettingsGroup, const char*>> groups{{SettingsGroup::general, "settings.group.general"},
                                                                    {SettingsGroup::network, "settings.group.network"},
                                                                    {SettingsGroup::system, "settings.group.system"}};
    ASSERT_EQ(allSettingsGroups().size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(allSettingsGroups()[i], groups[i].first);
        EXPECT_EQ(titleKey(groups[i].first), groups[i].second);
        EXPECT_NE(title(groups[i].first), groups[i].second);
    }
    EXPECT_EQ(categories(SettingsGroup::network).size(), 3u);
    EXPECT_EQ(settingsViewIdentity("de"), "settings-de");
    EXPECT_EQ(settingsContentIdentity("system"), "settings-content-system");
}

TEST(SettingsModelTest, AboutRowsFallBackEachOnTheirOwn)
{
    EXPECT_EQ(aboutVersionText(QVariant(QStringLiteral("2.3.1"))), "2.3.1");
    EXPECT_EQ(aboutVersionText(QVariant()), "1.0");
    EXPECT_EQ(aboutVersionText(QVariant(3)), "1.0");  // not text
    EXPECT_EQ(aboutVersionText(QVariant(QString())), "1.0");
    EXPECT_EQ(aboutBuildText(QVariant(QStringLiteral("417"))), "417");
    EXPECT_EQ(aboutBuildText(QVariant()), "1");
    EXPECT_EQ(aboutBuildText(QVariant(417)), "1");
}

TEST(SettingsModelTest, FirewallStatusLine)
{
    using K = FirewallStatus::Kind;
    struct Case {
        FirewallStatus status;
        const char* text;
        bool warning;
        bool switchOn;
        bool approve;
    };
    const Case cases[] = {
        {{K::disabled, {}}, "Off", false, false, false},
        {{K::activating, {}}, "Activating…", false, false, false},
        {{K::needsApproval, {}},
         "Action needed: approve the filter service when the system asks for your password",
         true,
         false,
         true},
        {{K::enabled, {}}, "On", false, true, false},
        {{K::error, QStringLiteral("pkexec refused")}, "Error: pkexec refused", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FirewallStatusLine line = firewallStatusLine(c.status);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        EXPECT_EQ(line.warning, c.warning);
        EXPECT_EQ(firewallSwitchOn(c.status), c.switchOn);
        EXPECT_EQ(firewallShowsApprove(c.status), c.approve);
    }
}

TEST(SettingsModelTest, RulePortText)
{
    using K = PortText::Kind;
    const std::vector<std::tuple<QString, K, qint64>> cases{
        {"", K::empty, 0},
        {" \t ", K::empty, 0},
        {"80", K::port, 80},
        {"+443", K::port, 443},
        {"\t8080 ", K::port, 8080},
        {"65535", K::port, 65535},
        {"abc", K::notANumber, 0},
        {"8o", K::notANumber, 0},
        {"+", K::notANumber, 0},
        {"1 2", K::notANumber, 0},
        {"0x50", K::notANumber, 0},
        {"80\n", K::notANumber, 0},
        {"-1", K::outOfRange, 0},
        {"0", K::outOfRange, 0},
        {"70000", K::outOfRange, 0},
        {"65536", K::outOfRange, 0},
        {"99999999999999999999999", K::outOfRange, 0},
    };
    for (const auto& [text, kind, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        const PortText p = parseRulePort(text);
        EXPECT_EQ(p.kind, kind);
        EXPECT_EQ(p.value, value);
    }
    EXPECT_EQ(trimSpacesAndTabs(QStringLiteral(" \tmail \t")), "mail");
    EXPECT_EQ(trimSpacesAndTabs(QStringLiteral("\nmail\n")), "\nmail\n");  // line breaks stay
}

// Which forms can add a rule, and what rule they make. A port that reads as a number outside 1-65535 could
// never match a flow: it keeps the button disabled whatever else is filled.
TEST(SettingsModelTest, AddFormCanAddAndBuildsTheRule)
{
    struct Case {
        const char* name;
        RuleForm form;
        bool canAdd;
        std::optional<QString> app;
        std::optional<QString> host;
        std::optional<qint64> port;
    };
    using A = FilterRule::Action;
    const Case cases[] = {
        {"empty", {A::block, "", "", ""}, false, {}, {}, {}},
        {"only blanks", {A::block, "  ", "\t", " "}, false, {}, {}, {}},
        {"port alone", {A::block, "", "", "80"}, true, {}, {}, 80},
        {"port not a number alone", {A::block, "", "", "abc"}, false, {}, {}, {}},
        {"host drops a bad port", {A::allow, "", "example.com", "abc"}, true, {}, QStringLiteral("example.com"), {}},
        {"app trimmed", {A::block, "  Mail\t", "", ""}, true, QStringLiteral("Mail"), {}, {}},
        {"signed port", {A::block, "", "h", "+443"}, true, {}, QStringLiteral("h"), 443},
        {"negative port", {A::block, "", "h", "-1"}, false, {}, {}, {}},
        {"port too large", {A::block, "App", "h", "70000"}, false, {}, {}, {}},
        {"everything",
         {A::allow, "App", " h.example ", "22"},
         true,
         QStringLiteral("App"),
         QStringLiteral("h.example"),
         22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canAdd(c.form), c.canAdd);
        const std::optional<FilterRule> rule = buildRule(c.form, 1234.5);
        ASSERT_EQ(rule.has_value(), c.canAdd);
        if (!rule) continue;
        EXPECT_FALSE(rule->id.isNull());
        EXPECT_EQ(rule->action, c.form.action);
        EXPECT_EQ(rule->appName, c.app);
        EXPECT_EQ(rule->appBundleID, std::nullopt);
        EXPECT_EQ(rule->host, c.host);
        EXPECT_EQ(rule->port, c.port);
        EXPECT_EQ(rule->note, std::nullopt);
        EXPECT_EQ(rule->createdAt, 1234.5);
    }
    EXPECT_NE(buildRule({A::block, "a", "", ""}, 0)->id, buildRule({A::block, "a", "", ""}, 0)->id);
}

TEST(SettingsModelTest, RouteVisibilityAndCompanionPort)
{
    const std::vector<std::tuple<QString, bool, std::optional<int>>> routes{
        {"apple", false, 0},           {"pellostra", true, 1},   {"both", true, 2},
        {"Apple", true, std::nullopt}, {"", true, std::nullopt}, {"other", true, std::nullopt}};
    for (const auto& [stored, visible, index] : routes) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_EQ(companionLinesVisible(stored), visible);
        EXPECT_EQ(routeIndex(stored), index);
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(parseCompanionPort("19878"), 19878);
    EXPECT_EQ(parseCompanionPort("0"), 0);
    EXPECT_EQ(parseCompanionPort("19,878"), std::nullopt);  // no grouping
    EXPECT_EQ(parseCompanionPort("12a"), std::nullopt);
    EXPECT_EQ(parseCompanionPort(""), std::nullopt);
    EXPECT_EQ(companionPortText(19878), "19878");
    QLocale::setDefault(QLocale::c());
}

TEST(SettingsModelTest, AppearanceAndLanguageChoices)
{
    ASSERT_EQ(appearanceModes().size(), 3u);
    EXPECT_EQ(appearanceModes()[0], AppearanceMode::system);
    EXPECT_EQ(appearanceModes()[2], AppearanceMode::dark);
    EXPECT_EQ(appearanceSymbol(AppearanceMode::light), "sun.max.fill");
    EXPECT_EQ(appearanceDetailKey(AppearanceMode::system), "appearance.followsSystem");

    // Only languages whose tables ship, in the offered order with their own names.
    const auto entries = languagePickerEntries(LanguageManager::shared());
    const auto shipped = LanguageManager::shared().availableLanguages();
    ASSERT_EQ(entries.size(), shipped.size());
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].code, "system");
    EXPECT_FALSE(entries[0].name.isEmpty());
    EXPECT_EQ(entries[1].code, "en");
    EXPECT_EQ(entries[1].name, "English");
    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].code, shipped[i].code);
        EXPECT_EQ(entries[i].name, shipped[i].name);
    }
    EXPECT_TRUE(testNotificationIdentifier().startsWith("tesmir.test."));
}

}  // namespace
}  // namespace tc
