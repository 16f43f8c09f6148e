#pragma once

// The firewall's objects for a windowed run, made on first use (the settings pane, or a "--fw-activate" /
// "--fw-deactivate" switch), not at start: the rule store, the decision centre and the filter manager, over
// the filter program's service activation (pkexec, systemd) and its decision channel (the control socket).

#include "app/shell/launch_plan.h"
#include "network/firewall/filter_channel.h"
#include "network/firewall/service_activation.h"
#include "platform/system_log.h"

#include <functional>
#include <map>
#include <memory>

namespace tc {

class Clock;
class DecisionPrompt;
class FilterDecisionCenter;
class NetworkFilterManager;
class UserDefaults;

class FirewallServices {
public:
    // `prompt` shows the questions (a message box in the windowed run); `log` is the system log, to which the
    // firewall writes under the category "firewall".
    FirewallServices(UserDefaults& defaults, const Clock& clock, SystemLogSink& log, DecisionPrompt& prompt);
    // The same over other backends (tests: never the real service installation).
    FirewallServices(UserDefaults& defaults, const Clock& clock, SystemLogSink& log, DecisionPrompt& prompt,
                     std::unique_ptr<FilterActivation> activation, std::unique_ptr<DecisionChannel> channel);
    ~FirewallServices();

    NetworkFilterManager& manager();
    SystemLogSink& firewallLog() { return firewallLog_; }

    // The "--fw-activate" and "--fw-deactivate" performers: the switch's log line, then the manager's call.
    std::map<LaunchStep, std::function<void()>> performers();

private:
    UserDefaults& defaults_;
    const Clock& clock_;
    CategoryLogSink firewallLog_;
    DecisionPrompt& prompt_;
    std::unique_ptr<FilterActivation> activation_;
    std::unique_ptr<DecisionChannel> channel_;
    std::unique_ptr<FilterDecisionCenter> center_;
    std::unique_ptr<NetworkFilterManager> manager_;
};

}  // namespace tc
