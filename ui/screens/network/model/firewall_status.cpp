#include "ui/screens/network/model/firewall_status.h"

#include "core/l10n.h"

namespace tc {

QString FirewallAppRule::displayName() const
{
    const QString last = path.split(u'/').last();
    return last.endsWith(QStringLiteral(".app")) ? last.left(last.size() - 4) : last;
}

void applyUnreadFirewall(FirewallState& state)
{
    state.enabled.reset();
    state.statusText = L10n::string(QStringLiteral("network.firewall.statusUnknown"));
    state.readFinished = true;
}

void applyHostFirewall(FirewallState& state, const HostFirewallState& host)
{
    state.hostReading = true;
    switch (host.state) {
    case FeatureState::active: state.enabled = true; break;
    case FeatureState::inactive: state.enabled = false; break;
    case FeatureState::unknown: state.enabled.reset(); break;
    }
    state.statusText = host.note.shown();
    state.filterRunning = host.ownFilterRunning;
    state.readFinished = true;
}

std::vector<FirewallAppRule> filterAppRules(const std::vector<FilterRule>& rules)
{
    std::vector<FirewallAppRule> rows;
    for (const FilterRule& rule : rules) {
        const bool forHost = (rule.host && !rule.host->isEmpty()) || rule.port;
        const std::optional<QString> name = rule.appName && !rule.appName->isEmpty() ? rule.appName : rule.appBundleID;
        if (forHost || !name || name->isEmpty()) continue;
        FirewallAppRule row;
        row.name = *name;
        row.path = *name;
        row.isAllowed = rule.action == FilterRule::Action::allow;
        rows.push_back(row);
    }
    return rows;
}

QString firewallAppsPlaceholder(const FirewallState& state)
{
    if (!state.hostReading || !state.appRules.empty()) return {};
    if (state.filterRunning != true) return L10n::string(QStringLiteral("network.firewall.filterOff"));
    return L10n::string(QStringLiteral("network.firewall.noAppRules"));
}

QString firewallBadgeKey(const FirewallState& state)
{
    if (state.enabled) return *state.enabled ? QStringLiteral("status.enabled") : QStringLiteral("status.disabled");
    return state.readFinished ? QStringLiteral("domain.status.unknown") : QStringLiteral("status.loading");
}

QString firewallSentence(const FirewallState& state)
{
    if (!state.statusText.isEmpty()) return state.statusText;
    if (state.readFinished) return L10n::string(QStringLiteral("network.firewall.statusUnknown"));
    return L10n::string(QStringLiteral("network.blockAllIncoming"));
}

}  // namespace tc
