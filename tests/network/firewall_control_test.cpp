#include "network/firewall/filter_decision_center.h"
#include "network/firewall/filter_rule_store.h"
#include "network/firewall/network_filter_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/system_log.h"
#include "tests/network/firewall_fakes.h"
#include "tests/support/collecting_log_sink.h"
#include "tests/support/fake_rules_writer.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

using Kind = NetworkFilterManager::Status::Kind;

// A prompt that keeps each question's callback for the test to answer.
class FakePrompt : public DecisionPrompt {
public:
    void ask(const DecisionPromptTexts& texts, std::function<void(int)> done) override
    {
        asked.push_back(texts);
        pending.push_back(std::move(done));
    }
    void answer(std::size_t i, int button) { pending.at(i)(button); }
    std::vector<DecisionPromptTexts> asked;
    std::vector<std::function<void(int)>> pending;
};

class FirewallTest : public ::testing::Test {
protected:
    FirewallTest()
        : defaults(dir.file("defaults.json")), firewallLog(log, QStringLiteral("firewall")),
          writer([this](const FilterRule& rule, std::function<void()> done) {
              written.push_back(rule);
              done();
          }),
          center(channel, prompt, writer, clock)
    {}
    std::unique_ptr<NetworkFilterManager> manager()
    {
        return std::make_unique<NetworkFilterManager>(NetworkFilterManager::Dependencies{
            defaults, activation, firewallLog, &center, QStringLiteral("/opt/tc/bin")});
    }

    test::TempDir dir;
    UserDefaults defaults;
    CollectingLogSink log;
    CategoryLogSink firewallLog;
    FakeFilterActivation activation;
    FakeDecisionChannel channel;
    FakePrompt prompt;
    ManualClock clock;
    std::vector<FilterRule> written;
    RuleWriter writer;
    FilterDecisionCenter center;
};

TEST_F(FirewallTest, CreationAppliesTheStoredIntent)
{
    {
        auto m = manager();
        EXPECT_EQ(m->status().kind, Kind::disabled);
        EXPECT_TRUE(activation.submissions.empty());
        ASSERT_FALSE(log.lines.isEmpty());
        EXPECT_EQ(
            log.lines[0],
            QStringLiteral(
                "[firewall] NetworkFilterManager init — bundle=/opt/tc/bin ext=com.morvavandel.TesmirControl.filter"));
    }
    defaults.setBool(QStringLiteral("firewall.enabledIntent"), true);
    defaults.setBool(QStringLiteral("firewall.interactive"), true);
    auto m = manager();
    EXPECT_EQ(m->status().kind, Kind::activating);
    ASSERT_EQ(activation.submissions.size(), 1u);
    EXPECT_EQ(activation.submissions[0].kind, ExtensionRequestKind::activation);
    EXPECT_TRUE(center.isRunning());  // interactive mode starts the centre, whether or not the filter is on
}

TEST_F(FirewallTest, EnableTwiceSubmitsOnceThenFinishEnables)
{
    auto m = manager();
    m->enable();
    m->enable();
    EXPECT_EQ(activation.submissions.size(), 1u);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[firewall] submitActivation skipped — request already in flight")));
    EXPECT_EQ(m->status().kind, Kind::activating);

    m->requestNeedsUserApproval(ExtensionRequestKind::activation);
    EXPECT_EQ(m->status().kind, Kind::needsApproval);
    m->enable();  // still pending: skipped
    EXPECT_EQ(activation.submissions.size(), 1u);
    EXPECT_EQ(m->status().kind, Kind::activating);

    // Result 1 (after a reboot) configures like 0: a new configuration gets its description and switches.
    m->requestFinished(ExtensionRequestKind::activation, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return m->status().kind == Kind::enabled; }));
    ASSERT_EQ(activation.saves.size(), 1u);
    EXPECT_EQ(activation.saves[0], (FilterConfiguration{true, true, false, QStringLiteral("Tesmir Control"), true}));
    EXPECT_FALSE(m->requestInFlight());
}

TEST_F(FirewallTest, ExistingConfigurationKeepsItsDescriptionAndSwitches)
{
    activation.configuration = {true, false, true, QStringLiteral("Mine"), false};
    auto m = manager();
    m->enable();
    m->requestFinished(ExtensionRequestKind::activation, 0);
    ASSERT_TRUE(test::pumpUntil([&] { return m->status().kind == Kind::enabled; }));
    EXPECT_EQ(activation.configuration, (FilterConfiguration{true, false, true, QStringLiteral("Mine"), true}));
}

TEST_F(FirewallTest, FailuresGiveErrorWithTheReason)
{
    auto m = manager();
    m->enable();
    activation.saveError = LookedUpText::verbatim(QStringLiteral("save refused"));
    m->requestFinished(ExtensionRequestKind::activation, 0);
    ASSERT_TRUE(test::pumpUntil([&] { return m->status().kind == Kind::error; }));
    EXPECT_EQ(m->status().message.english(), QStringLiteral("save refused"));

    activation.saveError.reset();
    m->enable();
    m->requestFailed(ExtensionRequestKind::activation,
                     {"Domain", 4, LookedUpText::verbatim(QStringLiteral("no such extension")),
                      QStringLiteral("extensionNotFound")});
    EXPECT_EQ(m->status(),
              (NetworkFilterManager::Status{Kind::error, LookedUpText::verbatim(QStringLiteral("no such extension"))}));
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("[firewall] delegate didFailWithError: domain=Domain code=4 desc=no such extension")));
    EXPECT_TRUE(
        log.lines.contains(QStringLiteral("[firewall]   → OSSystemExtensionError.Code = extensionNotFound (4)")));
    EXPECT_FALSE(m->requestInFlight());
}

TEST_F(FirewallTest, DisableWhileActivationPending)
{
    auto m = manager();
    m->enable();
    m->disable();
    EXPECT_EQ(m->status().kind, Kind::disabled);
    ASSERT_EQ(activation.submissions.size(), 2u);
    EXPECT_EQ(activation.submissions[1].kind, ExtensionRequestKind::deactivation);
    EXPECT_FALSE(activation.configuration.enabled);
    // The activation finishes later: the intent is off, nothing is configured.
    const auto saves = activation.saves.size();
    m->requestFinished(ExtensionRequestKind::activation, 0);
    test::pumpFor(20);
    EXPECT_EQ(activation.saves.size(), saves);
    // An activation failure after disable leaves "disabled".
    m->requestFailed(ExtensionRequestKind::activation,
                     {"D", 1, LookedUpText::verbatim(QStringLiteral("late")), std::nullopt});
    EXPECT_EQ(m->status().kind, Kind::disabled);
}

TEST_F(FirewallTest, DisableFailuresAreNeverASilentDisabled)
{
    auto m = manager();
    m->disable();
    const LookedUpText couldNotRemove = LookedUpText::verbatim(QStringLiteral("could not remove"));
    m->requestFailed(ExtensionRequestKind::deactivation, {"D", 2, couldNotRemove, std::nullopt});
    EXPECT_EQ(m->status(), (NetworkFilterManager::Status{Kind::error, couldNotRemove}));

    auto m2 = manager();
    activation.saveError = LookedUpText::verbatim(QStringLiteral("configuration locked"));
    m2->disable();
    ASSERT_TRUE(test::pumpUntil([&] { return m2->status().kind == Kind::error; }));
    EXPECT_EQ(m2->status().message.english(), QStringLiteral("configuration locked"));
}

TEST_F(FirewallTest, UnavailableBackendShowsError)
{
    UnavailableFilterActivation unavailable;
    NetworkFilterManager m({defaults, unavailable, firewallLog, nullptr, QString()});
    m.enable();
    ASSERT_TRUE(test::pumpUntil([&] { return m.status().kind == Kind::error; }));
    EXPECT_EQ(m.status().message.english(), QStringLiteral("The firewall filter is not available on this system."));
    EXPECT_FALSE(m.openSecuritySettings());
}

TEST_F(FirewallTest, ReplacementsAcceptedExceptDowngrades)
{
    auto m = manager();
    EXPECT_TRUE(m->replaceExtension(QStringLiteral("1.2"), QStringLiteral("1.10")));
    EXPECT_TRUE(m->replaceExtension(QStringLiteral("1.2.0"), QStringLiteral("1.2")));
    EXPECT_FALSE(m->replaceExtension(QStringLiteral("2.0"), QStringLiteral("1.9.9")));
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("[firewall] delegate actionForReplacingExtension: existing v1.2 → new v1.10 — replacing")));
}

TEST_F(FirewallTest, InteractiveSwitchStartsAndStopsTheCentre)
{
    auto m = manager();
    m->setInteractive(true);
    EXPECT_TRUE(center.isRunning());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("firewall.interactive")), true);
    m->setInteractive(false);
    EXPECT_FALSE(center.isRunning());
    EXPECT_EQ(channel.closed, std::vector<quint64>{1});
}

// --- decision centre ------------------------------------------------------------------------------------

TEST_F(FirewallTest, StartConnectsOnceAndOldConnectionsNeverClearNewState)
{
    center.start();
    center.start();
    EXPECT_EQ(channel.connections.size(), 1u);
    center.stop();
    center.stop();
    EXPECT_FALSE(center.isRunning());

    center.start();             // connection 2
    center.connectionEnded(2);  // invalidated: not running, connection kept
    EXPECT_FALSE(center.isRunning());
    center.start();  // closes the dead connection it replaces
    EXPECT_EQ(channel.closed, (std::vector<quint64>{1, 2}));
    EXPECT_TRUE(center.isRunning());
    center.connectionEnded(2);  // the old one's end is ignored
    EXPECT_TRUE(center.isRunning());
}

// The filter refused the registration (the user did not confirm it): the centre stops running and keeps why, the
// manager says its status changed; the refusal of an older connection is ignored, and a new start clears it.
TEST_F(FirewallTest, ARefusedRegistrationIsKeptForTheScreensUntilTheNextStart)
{
    auto m = manager();
    int changes = 0;
    QObject::connect(m.get(), &NetworkFilterManager::statusChanged, [&] { ++changes; });
    m->setInteractive(true);
    ASSERT_EQ(channel.connections.size(), 1u);
    center.registrationRefused(1, QStringLiteral("the registration was not confirmed: dismissed"));
    EXPECT_FALSE(center.isRunning());
    EXPECT_EQ(m->interactiveRefusal(), "the registration was not confirmed: dismissed");
    EXPECT_EQ(changes, 1);
    center.connectionEnded(1);
    EXPECT_EQ(m->interactiveRefusal(), "the registration was not confirmed: dismissed") << "the end keeps why";

    center.start();  // connection 2: asked again
    EXPECT_TRUE(m->interactiveRefusal().isEmpty());
    EXPECT_EQ(changes, 2);
    center.registrationRefused(1, QStringLiteral("late"));
    EXPECT_TRUE(m->interactiveRefusal().isEmpty()) << "an older connection's refusal is ignored";
    EXPECT_TRUE(center.isRunning());
}

TEST_F(FirewallTest, PromptTexts)
{
    using C = FilterDecisionCenter;
    EXPECT_EQ(C::destinationText(QStringLiteral("h"), 443), QStringLiteral("h:443"));
    EXPECT_EQ(C::destinationText(QStringLiteral("h"), 0), QStringLiteral("h"));
    EXPECT_EQ(C::destinationText(std::nullopt, 0), QStringLiteral("?"));
    EXPECT_EQ(C::destinationText(std::nullopt, 53), QStringLiteral("?:53"));
    const auto texts = C::promptTexts(std::nullopt, QStringLiteral("x.org"), 80);
    EXPECT_EQ(texts.body,
              QStringLiteral(
                  "An unknown application wants to connect to x.org:80. No firewall rule covers this connection."));
    EXPECT_EQ(texts.allowOnce, QStringLiteral("Allow Once"));
}

TEST_F(FirewallTest, AnswersRepliesAndRules)
{
    center.start();
    const quint64 c = channel.connections.back();
    const FilterQuestion q{7, QStringLiteral("curl"), QStringLiteral("example.com"), 443};
    struct Case {
        int button;
        bool allow;
        std::optional<FilterRule::Action> rule;
    };
    const std::vector<Case> cases = {
        {0, true, std::nullopt},                // allow once
        {1, true, FilterRule::Action::allow},   // allow always
        {2, false, FilterRule::Action::block},  // block always
        {-1, false, std::nullopt},              // closed without a choice: block once
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        written.clear();
        channel.replies.clear();
        center.questionArrived(c, q);
        prompt.answer(i, cases[i].button);
        ASSERT_EQ(channel.replies.size(), 1u) << i;
        EXPECT_EQ(channel.replies[0], (FakeDecisionChannel::Reply{c, 7, cases[i].allow})) << i;
        ASSERT_EQ(written.size(), cases[i].rule ? 1u : 0u) << i;
        if (cases[i].rule) {
            EXPECT_EQ(written[0].action, *cases[i].rule);
            EXPECT_EQ(written[0].appName, QStringLiteral("curl"));
            EXPECT_EQ(written[0].host, QStringLiteral("example.com"));
            EXPECT_FALSE(written[0].port);
        }
    }
}

TEST_F(FirewallTest, RuleIsWrittenBeforeTheReplyAndNoEmptyRule)
{
    // With the real store: the reply comes only after the rule is in the file.
    const QString folder = dir.file("rules");
    QDir().mkpath(folder);
    test::FolderRulesWriter writer(folder);
    FilterRuleStore store(folder, clock, writer);
    FilterDecisionCenter real(channel, prompt, FilterDecisionCenter::storeWriter(store), clock);
    real.start();
    const quint64 c = channel.connections.back();
    real.questionArrived(c, {1, QStringLiteral("curl"), QStringLiteral("h.org"), 0});
    prompt.answer(prompt.pending.size() - 1, 2);
    EXPECT_TRUE(channel.replies.empty());  // not before the write
    ASSERT_TRUE(test::pumpUntil([&] { return !channel.replies.empty(); }));
    EXPECT_EQ(store.load().size(), 1u);

    // Neither application nor host: always-block writes nothing, the reply still comes.
    real.questionArrived(c, {2, std::nullopt, std::nullopt, 53});
    prompt.answer(prompt.pending.size() - 1, 2);
    test::pumpFor(50);
    ASSERT_EQ(channel.replies.size(), 2u);
    EXPECT_FALSE(channel.replies[1].allow);
    EXPECT_EQ(store.load().size(), 1u);
}

TEST_F(FirewallTest, QuestionsOfAnOldConnectionAreNotPrompted)
{
    center.start();
    center.stop();
    center.questionArrived(1, {3, QStringLiteral("a"), QStringLiteral("b"), 1});
    EXPECT_TRUE(prompt.asked.empty());
    ASSERT_EQ(channel.replies.size(), 1u);
    EXPECT_TRUE(channel.replies[0].allow);
}

}  // namespace
}  // namespace tc
