#include "app/shell/firewall_services.h"
#include "network/firewall/filter_decision_center.h"
#include "network/firewall/network_filter_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/collecting_log_sink.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

class NoPrompt : public DecisionPrompt {
public:
    void ask(const DecisionPromptTexts&, std::function<void(int)> done) override { done(-1); }
};

TEST(FirewallSwitchesTest, SwitchesLogTheirLineThenCallTheManager)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    ManualClock clock;
    CollectingLogSink log;
    NoPrompt prompt;
    // Never the real installation: on a machine with pkexec and systemd that would install the filter service.
    FirewallServices firewall(defaults, clock, log, prompt, std::make_unique<UnavailableFilterActivation>(),
                              std::make_unique<UnavailableDecisionChannel>());
    auto performers = firewall.performers();

    performers.at(LaunchStep::firewallActivate)();
    EXPECT_EQ(log.lines.value(0), QStringLiteral("[firewall] CLI --fw-activate → enable()"));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[firewall] enable() called")));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("firewall.enabledIntent")), true);
    // The filter is unavailable: the activation fails and the firewall shows the reason.
    ASSERT_TRUE(
        test::pumpUntil([&] { return firewall.manager().status().kind == NetworkFilterManager::Status::Kind::error; }));

    performers.at(LaunchStep::firewallDeactivate)();
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[firewall] CLI --fw-deactivate → disable()")));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("firewall.enabledIntent")), false);
}

}  // namespace
}  // namespace tc
