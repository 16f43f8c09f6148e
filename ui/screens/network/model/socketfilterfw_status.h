#pragma once

// Readers of the other system's application firewall tool (socketfilterfw): its four outputs (global state, stealth
// mode, block all, the application list) turned, in step order, into the firewall card's fields. Pure functions on
// captured text, tested on fixture text; this system's firewall is read by core/security/host_firewall.h.

#include "ui/screens/network/model/firewall_status.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

// "<n>:   <path>" lines of the application list, each allowed unless the next line holds no "allow".
std::vector<FirewallAppRule> parseFirewallAppList(const QString& output);

// The outputs of one read (one per step, none where the tool did not answer).
struct FirewallOutputs {
    std::optional<QString> globalState;
    std::optional<QString> stealthMode;
    std::optional<QString> blockAll;
    std::optional<QString> appList;
};

// Applies a read's outputs to the card's fields in step order. Steps 2 and 3 change their field only when
// the output holds "enabled" or "disabled", so a silent tool never shows block-all on.
void applyFirewallOutputs(FirewallState& state, const FirewallOutputs& outputs);

}  // namespace tc
