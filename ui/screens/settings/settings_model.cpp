#include "ui/screens/settings/settings_model.h"

#include "core/l10n.h"
#include "core/language_manager.h"

#include <QLocale>
#include <QUuid>

namespace tc {

namespace {

struct CategoryRow {
    SettingsCategory category;
    const char* raw;
    SettingsGroup group;
    const char* titleKey;
    const char* symbol;
};

// The categories in sidebar order.
constexpr CategoryRow kCategories[] = {
    {SettingsCategory::general, "general", SettingsGroup::general, "settings.general", "gearshape"},
    {SettingsCategory::monitoring, "monitoring", SettingsGroup::general, "monitor.settingsTitle", "menubar.rectangle"},
    {SettingsCategory::notifications, "notifications", SettingsGroup::general, "settings.notifications", "bell"},
    {SettingsCategory::updates, "updates", SettingsGroup::general, "settings.updates", "arrow.down.circle"},
    {SettingsCategory::firewall, "firewall", SettingsGroup::network, "settings.firewall", "lock.shield"},
    {SettingsCategory::deviceDatabase, "deviceDatabase", SettingsGroup::network, "settings.deviceDatabase", "cpu"},
    {SettingsCategory::locationDatabase, "locationDatabase", SettingsGroup::network, "settings.geoDatabase", "globe"},
    {SettingsCategory::compatibility, "compatibility", SettingsGroup::system, "compat.settings.title",
     "checkmark.seal"},
    {SettingsCategory::permissions, "permissions", SettingsGroup::system, "settings.permissions", "lock"},
    {SettingsCategory::developerAPIs, "developerAPIs", SettingsGroup::system, "settings.developerAPIs",
     "chevron.left.forwardslash.chevron.right"},
};

const CategoryRow& row(SettingsCategory category)
{
    for (const CategoryRow& r : kCategories)
        if (r.category == category) return r;
    return kCategories[0];
}

QString lookup(const QString& key) { return L10n::format(key, {}); }

}  // namespace

const std::vector<SettingsGroup>& allSettingsGroups()
{
    static const std::vector<SettingsGroup> groups{SettingsGroup::general, SettingsGroup::network,
                                                   SettingsGroup::system};
    return groups;
}

QString rawValue(SettingsGroup group)
{
    switch (group) {
    case SettingsGroup::general: return QStringLiteral("general");
    case SettingsGroup::network: return QStringLiteral("network");
    case SettingsGroup::system: return QStringLiteral("system");
    }
    return {};
}

QString titleKey(SettingsGroup group) { return QStringLiteral("settings.group.") + rawValue(group); }

QString title(SettingsGroup group) { return lookup(titleKey(group)); }

const std::vector<SettingsCategory>& categories(SettingsGroup group)
{
    static const auto make = [](SettingsGroup g) {
        std::vector<SettingsCategory> list;
        for (const CategoryRow& r : kCategories)
            if (r.group == g) list.push_back(r.category);
        return list;
    };
    static const std::vector<SettingsCategory> general = make(SettingsGroup::general);
    static const std::vector<SettingsCategory> network = make(SettingsGroup::network);
    static const std::vector<SettingsCategory> system = make(SettingsGroup::system);
    switch (group) {
    case SettingsGroup::general: return general;
    case SettingsGroup::network: return network;
    case SettingsGroup::system: return system;
    }
    return general;
}

const std::vector<SettingsCategory>& allSettingsCategories()
{
    static const std::vector<SettingsCategory> all = [] {
        std::vector<SettingsCategory> list;
        for (const CategoryRow& r : kCategories) list.push_back(r.category);
        return list;
    }();
    return all;
}

std::optional<SettingsCategory> settingsCategoryFromRaw(const QString& raw)
{
    for (const CategoryRow& r : kCategories)
        if (raw == QLatin1String(r.raw)) return r.category;
    return std::nullopt;
}

SettingsGroup group(SettingsCategory category) { return row(category).group; }

QString titleKey(SettingsCategory category) { return QString::fromLatin1(row(category).titleKey); }

QString title(SettingsCategory category) { return lookup(titleKey(category)); }

QString icon(SettingsCategory category) { return QString::fromLatin1(row(category).symbol); }

QString settingsViewIdentity(const QString& language) { return QStringLiteral("settings-") + language; }

QString settingsContentIdentity(const QString& language) { return QStringLiteral("settings-content-") + language; }

QString aboutVersionText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) return value.toString();
    return QStringLiteral("1.0");
}

QString aboutBuildText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) return value.toString();
    return QStringLiteral("1");
}

FirewallStatusLine firewallStatusLine(const FirewallStatus& status)
{
    switch (status.kind) {
    case FirewallStatus::Kind::disabled: return {L10n::string(QStringLiteral("status.off")), false};
    case FirewallStatus::Kind::activating: return {L10n::string(QStringLiteral("settings.firewall.statusActivating")), false};
    case FirewallStatus::Kind::needsApproval: return {L10n::string(QStringLiteral("settings.firewall.statusNeedsApproval")), true};
    case FirewallStatus::Kind::enabled: return {L10n::string(QStringLiteral("status.on")), false};
    case FirewallStatus::Kind::error:
        return {L10n::format(QStringLiteral("settings.statusError"), {L10n::arg(status.message)}), false};
    }
    return {};
}

bool firewallSwitchOn(const FirewallStatus& status) { return status.kind == FirewallStatus::Kind::enabled; }

QString firewallInteractiveLine(const QString& refusal)
{
    if (refusal.isEmpty()) return {};
    return L10n::format(QStringLiteral("settings.firewall.interactiveRefused"), {L10n::arg(refusal)});
}

bool firewallShowsApprove(const FirewallStatus& status) { return status.kind == FirewallStatus::Kind::needsApproval; }

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin))) ++begin;
    while (end > begin && blank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

PortText parseRulePort(const QString& text)
{
    const QString t = trimSpacesAndTabs(text);
    if (t.isEmpty()) return {PortText::Kind::empty, 0};
    qsizetype i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')) {
        negative = t.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (i == t.size()) return {PortText::Kind::notANumber, 0};
    qint64 value = 0;
    bool huge = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {PortText::Kind::notANumber, 0};
        if (!huge) {
            value = value * 10 + (c.unicode() - '0');
            if (value > 65535) huge = true;
        }
    }
    if (negative) value = -value;
    if (huge || value < 1 || value > 65535) return {PortText::Kind::outOfRange, 0};
    return {PortText::Kind::port, value};
}

bool canAdd(const RuleForm& form)
{
    const PortText port = parseRulePort(form.port);
    if (port.kind == PortText::Kind::outOfRange) return false;
    return !trimSpacesAndTabs(form.host).isEmpty() || !trimSpacesAndTabs(form.app).isEmpty() ||
           port.kind == PortText::Kind::port;
}

std::optional<FilterRule> buildRule(const RuleForm& form, double createdAt)
{
    if (!canAdd(form)) return std::nullopt;
    const QString host = trimSpacesAndTabs(form.host);
    const QString app = trimSpacesAndTabs(form.app);
    const PortText port = parseRulePort(form.port);
    FilterRule rule;
    rule.id = QUuid::createUuid();
    rule.action = form.action;
    if (!app.isEmpty()) rule.appName = app;
    if (!host.isEmpty()) rule.host = host;
    if (port.kind == PortText::Kind::port) rule.port = port.value;
    rule.createdAt = createdAt;
    return rule;
}

bool companionLinesVisible(const QString& storedRoute) { return storedRoute != QLatin1String("apple"); }

const std::vector<QString>& routeValues()
{
    static const std::vector<QString> values{QStringLiteral("apple"), QStringLiteral("pellostra"),
                                             QStringLiteral("both")};
    return values;
}

std::optional<int> routeIndex(const QString& storedRoute)
{
    const auto& values = routeValues();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == storedRoute) return int(i);
    return std::nullopt;
}

std::optional<qint64> parseCompanionPort(const QString& text)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const qlonglong value = locale.toLongLong(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return qint64(value);
}

QString companionPortText(qint64 port)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(qlonglong(port));
}

const std::vector<AppearanceMode>& appearanceModes()
{
    static const std::vector<AppearanceMode> modes{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};
    return modes;
}

QString appearanceTitleKey(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return QStringLiteral("appearance.system");
    case AppearanceMode::light: return QStringLiteral("appearance.light");
    case AppearanceMode::dark: return QStringLiteral("appearance.dark");
    }
    return {};
}

QString appearanceDetailKey(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return QStringLiteral("appearance.followsSystem");
    case AppearanceMode::light: return QStringLiteral("appearance.alwaysLight");
    case AppearanceMode::dark: return QStringLiteral("appearance.alwaysDark");
    }
    return {};
}

QString appearanceSymbol(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return QStringLiteral("circle.lefthalf.filled");
    case AppearanceMode::light: return QStringLiteral("sun.max.fill");
    case AppearanceMode::dark: return QStringLiteral("moon.fill");
    }
    return {};
}

std::vector<LanguageEntry> languagePickerEntries(const LanguageManager& manager)
{
    std::vector<LanguageEntry> entries;
    entries.push_back(
        {QString::fromLatin1(LanguageManager::kSystem), L10n::string(QStringLiteral("settings.language.system"))});
    for (const OfferedLanguage& language : manager.availableLanguages())
        if (language.code != QLatin1String(LanguageManager::kSystem)) entries.push_back({language.code, language.name});
    return entries;
}

QString testNotificationIdentifier()
{
    return QStringLiteral("tesmir.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace tc
