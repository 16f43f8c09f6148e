#pragma once

// The host firewall and the security checks of this machine, as the screens read them: our filter's service is
// asked with `systemctl is-active`, firewalld over the system bus, the rest from files (core/security).

#include "core/security/host_firewall.h"
#include "core/security/linux_security_checks.h"

#include <memory>
#include <optional>

namespace tc {

class Clock;

// Whether our filter's service runs: true active, false installed but not active, none not installed (or systemd
// cannot be asked). Blocks for a short child process: call it off the main thread.
std::optional<bool> ownFilterRunning();

// This machine's host firewall, our filter included.
HostFirewallReader systemHostFirewall();

// This machine's six security checks (the home folder of the paths given, the system bus, our filter).
std::shared_ptr<const LinuxSecurityChecks> systemSecurityChecks(const Clock& clock);

}  // namespace tc
