#pragma once

// What the settings window works out without widgets: its groups and categories (order, titles, symbols),
// the About rows' fallbacks, the firewall's status line and add form, the companion notifier's port and the
// appearance and language choices.

#include "network/firewall/filter_rule.h"
#include "ui/screens/contracts/navigation_targets.h"
#include "ui/screens/contracts/shell_services.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace tc {

class LanguageManager;

// The sidebar's groups, in order.
enum class SettingsGroup { general, network, system };

const std::vector<SettingsGroup>& allSettingsGroups();
QString rawValue(SettingsGroup group);
QString titleKey(SettingsGroup group);
QString title(SettingsGroup group);
// The group's categories in sidebar order.
const std::vector<SettingsCategory>& categories(SettingsGroup group);

// Every category in sidebar order.
const std::vector<SettingsCategory>& allSettingsCategories();
std::optional<SettingsCategory> settingsCategoryFromRaw(const QString& raw);
SettingsGroup group(SettingsCategory category);
QString titleKey(SettingsCategory category);
QString title(SettingsCategory category);
// The category's symbol name.
QString icon(SettingsCategory category);

// "settings-<language>" (the window) and "settings-content-<language>" (its content).
QString settingsViewIdentity(const QString& language);
QString settingsContentIdentity(const QString& language);

// The About rows: the value when it is a non-empty text, else "1.0" (version) or "1" (build).
QString aboutVersionText(const QVariant& value);
QString aboutBuildText(const QVariant& value);

// The firewall's extension state as the pane sees it.
struct FirewallStatus {
    enum class Kind { error, disabled, activating, needsApproval, enabled };
    Kind kind = Kind::disabled;
    QString message;  // error: the reason, in the interface language
};

struct FirewallStatusLine {
    QString text;          // in the interface language
    bool warning = false;  // DSColors.warning, else textSecondary
};
FirewallStatusLine firewallStatusLine(const FirewallStatus& status);
// The switch shows on exactly while the extension is enabled; approve shows while it waits for approval.
bool firewallSwitchOn(const FirewallStatus& status);
// The line under the interactive switch from why the filter refused to take the application's answers
// (SettingsFirewall::interactiveRefusal), or empty (nothing shown). Fixed English text, like the status line.
QString firewallInteractiveLine(const QString& refusal);
bool firewallShowsApprove(const FirewallStatus& status);

// Spaces and tabs off both ends (line breaks stay).
QString trimSpacesAndTabs(const QString& text);

// A port text read as a whole decimal integer with an optional leading "+" or "-".
struct PortText {
    enum class Kind { empty, notANumber, outOfRange, port };
    Kind kind = Kind::empty;
    qint64 value = 0;  // the port when kind is port
};
// Reads the trimmed port text; a number outside 1-65535 is outOfRange (it could never match a flow).
PortText parseRulePort(const QString& text);

// The add form of the firewall pane.
struct RuleForm {
    FilterRule::Action action = FilterRule::Action::block;
    QString app;
    QString host;
    QString port;
};
// Whether the form can make a rule: a host, an application name or a port, and never a port out of range.
bool canAdd(const RuleForm& form);
// The rule the form makes (fresh id, `createdAt` as given); none when canAdd is false. A port text that is
// not a number beside a host or application is dropped.
std::optional<FilterRule> buildRule(const RuleForm& form, double createdAt);

// The companion lines (port, token, test) show for any stored route other than exactly "apple".
bool companionLinesVisible(const QString& storedRoute);
// The route picker's options in order, and the stored value's index (anything else: none selected).
const std::vector<QString>& routeValues();
std::optional<int> routeIndex(const QString& storedRoute);

// The companion notifier's port field: a whole number in the current locale without grouping; none for
// anything else (the stored value then stays).
std::optional<qint64> parseCompanionPort(const QString& text);
QString companionPortText(qint64 port);

// The appearance segments in order system, light, dark.
const std::vector<AppearanceMode>& appearanceModes();
QString appearanceTitleKey(AppearanceMode mode);
QString appearanceDetailKey(AppearanceMode mode);
QString appearanceSymbol(AppearanceMode mode);

// The language picker's entries: the system entry ("system", localised name), then every language of `manager`
// whose string table ships, in table order with its native name.
struct LanguageEntry {
    QString code;
    QString name;
};
std::vector<LanguageEntry> languagePickerEntries(const LanguageManager& manager);

// The identifier of the local test notification: "tesmir.test." + a fresh UUID.
QString testNotificationIdentifier();

}  // namespace tc
