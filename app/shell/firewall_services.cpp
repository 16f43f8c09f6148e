#include "app/shell/firewall_services.h"

#include "network/firewall/filter_decision_center.h"
#include "network/firewall/filter_rule_store.h"
#include "network/firewall/network_filter_manager.h"

#include "platform/paths.h"

#include <QCoreApplication>

namespace tc {

namespace {

// The filter the application talks to: the packaged program, which its installation runs.
UnixDecisionChannel::Settings channelSettings()
{
    UnixDecisionChannel::Settings s;
    s.filterProgram = InstallLayout::built().filterProgram();
    return s;
}

}  // namespace

FirewallServices::FirewallServices(UserDefaults& defaults, const Clock& clock, SystemLogSink& log,
                                   DecisionPrompt& prompt)
    : defaults_(defaults), clock_(clock), firewallLog_(log, QStringLiteral("firewall")), prompt_(prompt),
      activation_(std::make_unique<ServiceFilterActivation>(ServiceFilterActivation::settingsForThisProcess())),
      channel_(std::make_unique<UnixDecisionChannel>(channelSettings(), &firewallLog_))
{}

FirewallServices::FirewallServices(UserDefaults& defaults, const Clock& clock, SystemLogSink& log,
                                   DecisionPrompt& prompt, std::unique_ptr<FilterActivation> activation,
                                   std::unique_ptr<DecisionChannel> channel)
    : defaults_(defaults), clock_(clock), firewallLog_(log, QStringLiteral("firewall")), prompt_(prompt),
      activation_(std::move(activation)), channel_(std::move(channel))
{}

FirewallServices::~FirewallServices() = default;

NetworkFilterManager& FirewallServices::manager()
{
    if (!manager_) {
        center_ = std::make_unique<FilterDecisionCenter>(
            *channel_, prompt_, FilterDecisionCenter::storeWriter(FilterRuleStore::shared()), clock_);
        manager_ = std::make_unique<NetworkFilterManager>(NetworkFilterManager::Dependencies{
            defaults_, *activation_, firewallLog_, center_.get(), QCoreApplication::applicationDirPath()});
    }
    return *manager_;
}

std::map<LaunchStep, std::function<void()>> FirewallServices::performers()
{
    return {
        {LaunchStep::firewallActivate,
         [this] {
             firewallLog_.write(SystemLogLevel::info, QStringLiteral("CLI --fw-activate → enable()"));
             manager().enable();
         }},
        {LaunchStep::firewallDeactivate,
         [this] {
             firewallLog_.write(SystemLogLevel::info, QStringLiteral("CLI --fw-deactivate → disable()"));
             manager().disable();
         }},
    };
}

}  // namespace tc
