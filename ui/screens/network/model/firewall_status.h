#pragma once

// The platform application firewall as the overview card reads it: four command outputs turned, in step
// order, into the card's fields, and the tool's application list parsed into rows. The read runs its
// commands on a worker through an injectable runner; the fields are applied on the main thread.
// Where the tool does not exist (this platform), the system runner gives no output and the card stays at
// the unknown state.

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
};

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
