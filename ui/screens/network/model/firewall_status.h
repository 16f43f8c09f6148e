#pragma once

// The firewall as the overview card reads it: the host firewall exactly as the security checks read it
// (core/security/host_firewall.h), and the per-application rules of our own filter, or why there are none. The
// other system's firewall tool's output has its reader in socketfilterfw_status.h. Reads run on a worker; the
// fields are applied on the main thread.

#include "core/security/host_firewall.h"
#include "network/firewall/filter_rule.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tc {

struct FirewallAppRule {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    bool isAllowed = true;
    // The last path component without a trailing ".app".
    QString displayName() const;
};

struct FirewallState {
    std::optional<bool> enabled;
    QString statusText;
    bool stealthMode = false;
    bool blockAll = false;
    std::vector<FirewallAppRule> appRules;
    bool showApps = false;
    bool readFinished = false;  // a read has completed
    // Read from the host firewall: there are no stealth and block-all rows, no settings path, and the list holds
    // our filter's rules whatever the host firewall's state.
    bool hostReading = false;
    std::optional<bool> filterRunning;  // our filter: running, installed but stopped, none not installed
};

// The host firewall into the card's fields: enabled from its state (unknown: none), the sentence from its note (in the interface language),
// whether our filter runs. The list is not touched (filterAppRules fills it from the rules).
void applyHostFirewall(FirewallState& state, const HostFirewallState& host);

// Our filter's per-program rules as list rows, in file order: rules that name an application (its name, else its
// bundle id) and no host or port; allowed for an allow rule.
std::vector<FirewallAppRule> filterAppRules(const std::vector<FilterRule>& rules);

// What stands in place of an empty list of the host firewall's reading: "network.firewall.filterOff" when our filter
// does not run, "network.firewall.noAppRules" when it has no per-program rule; "" when there are rows or the
// reading is not the host firewall's.
QString firewallAppsPlaceholder(const FirewallState& state);

// No reader answered: the state is unknown and the read finished.
void applyUnreadFirewall(FirewallState& state);

// The badge text key: "status.enabled", "status.disabled", "status.loading" while no read has finished, and
// "domain.status.unknown" after a read that determined nothing.
QString firewallBadgeKey(const FirewallState& state);
// The status sentence: the status text, else "network.firewall.statusUnknown" after a read that determined
// nothing, else the text of "network.blockAllIncoming".
QString firewallSentence(const FirewallState& state);

}  // namespace tc
