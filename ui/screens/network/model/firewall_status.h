#pragma once

// The firewall as the overview card reads it. On Linux the card shows the host firewall exactly as the security
// checks read it (core/security/host_firewall.h) and lists the per-application rules of our own filter, or says
// why there are none. The Mac's application firewall (four command outputs turned, in step order, into the card's
// fields, and the tool's application list parsed into rows) is kept behind an injectable runner. Reads run on a
// worker; the fields are applied on the main thread.

#include "core/security/host_firewall.h"
#include "network/firewall/filter_rule.h"

#include <QString>
#include <QUuid>

#include <functional>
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

std::vector<FirewallAppRule> parseFirewallAppList(const QString& output);

struct FirewallState {
    std::optional<bool> enabled;
    QString statusText;
    bool stealthMode = false;
    bool blockAll = false;
    std::vector<FirewallAppRule> appRules;
    bool showApps = false;
    bool readFinished = false;  // a read has completed
    // Read from the host firewall (Linux): there are no stealth and block-all rows, no settings path, and the
    // list holds our filter's rules whatever the host firewall's state.
    bool hostReading = false;
    std::optional<bool> filterRunning;  // our filter: running, installed but stopped, none not installed
};

// The host firewall into the card's fields: enabled from its state (unknown: none), the sentence from its note,
// whether our filter runs. The list is not touched (filterAppRules fills it from the rules).
void applyHostFirewall(FirewallState& state, const HostFirewallState& host);

// Our filter's per-program rules as list rows, in file order: rules that name an application (its name, else its
// bundle id) and no host or port; allowed for an allow rule.
std::vector<FirewallAppRule> filterAppRules(const std::vector<FilterRule>& rules);

// What stands in place of an empty list on Linux: "network.firewall.filterOff" when our filter does not run,
// "network.firewall.noAppRules" when it has no per-program rule; "" when there are rows (or on the Mac).
QString firewallAppsPlaceholder(const FirewallState& state);

// Runs one command line; none when it could not be started (or the tool is unavailable here).
using FirewallCommandRunner = std::function<std::optional<QString>(const QString& commandLine)>;

// The four command lines, in step order.
const std::vector<QString>& firewallCommands();

// The outputs of one read (one per step, none where the command could not run).
struct FirewallOutputs {
    std::optional<QString> globalState;
    std::optional<QString> stealthMode;
    std::optional<QString> blockAll;
    std::optional<QString> appList;
};

// Runs the four steps (blocking; call off the main thread).
FirewallOutputs runFirewallRead(const FirewallCommandRunner& runner);

// Applies a read's outputs to the card's fields in step order. Steps 2 and 3 change their field only when
// the output holds "enabled" or "disabled", so a silent tool never shows block-all on.
void applyFirewallOutputs(FirewallState& state, const FirewallOutputs& outputs);

// The badge text key: "status.enabled", "status.disabled", "status.loading" while no read has finished, and
// "domain.status.unknown" after a read that determined nothing.
QString firewallBadgeKey(const FirewallState& state);
// The status sentence: the status text, else "network.firewall.statusUnknown" after a read that determined
// nothing, else the text of "network.blockAllIncoming".
QString firewallSentence(const FirewallState& state);

}  // namespace tc
