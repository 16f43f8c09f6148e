#pragma once

// The host firewall as a user can read it, without administrator rights and without changing anything: our own
// filter (when it runs), firewalld (its state over the system bus), ufw (its configuration file) and rules that
// systemd loads at start-up (nftables.service, netfilter-persistent.service). The security checks, the privacy
// score and the network screen's firewall card all read it here, so they agree.
//
// A reading blocks (a D-Bus call of at most a few seconds, small file reads): call it off the main thread.

#include "core/looked_up_text.h"
#include "core/security/security_records.h"

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tc {

struct HostFirewallState {
    // active: at least one firewall is in force; inactive: none is (one may be installed but off); unknown: nothing
    // in force and at least one source could not be read.
    FeatureState state = FeatureState::unknown;
    // What was found: the sentence of each source in force (else of each one found off), joined by
    // "security.firewall.noteSeparator".
    LookedUpText note;
    // The firewalls in force, in source order ("TesmirControl filter", "firewalld", ...): our filter and the start-up
    // rules by their looked-up names, the others by their own.
    std::vector<LookedUpText> inForce;
    std::optional<bool> ownFilterRunning;  // what the filter source said (none: not installed or not asked)
};

class HostFirewallReader {
public:
    struct Sources {
        // Put before every fixed file path ("" on this machine; a fixture tree in tests).
        QString root;
        // Whether our own filter runs: true running, false installed but stopped, none not installed.
        std::function<std::optional<bool>()> ownFilter;
        // The bus firewalld answers on (the system bus); none: not asked.
        std::optional<QDBusConnection> systemBus;
        int busTimeoutMs = 3000;
    };

    explicit HostFirewallReader(Sources sources) : sources_(std::move(sources)) {}

    // This machine: the system bus and the real files; `ownFilter` as given.
    static HostFirewallReader system(std::function<std::optional<bool>()> ownFilter);

    HostFirewallState read() const;

private:
    Sources sources_;
};

}  // namespace tc
