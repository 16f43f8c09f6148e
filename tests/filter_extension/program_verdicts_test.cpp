#include "filter-extension/daemon/program_verdicts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tc::filter {
namespace {

// One rule as the file writes it: "action", then any of "appName", "host", "port", "appBundleID".
FilterRule rule(const char* action, std::optional<QString> app, std::optional<QString> host = std::nullopt,
                std::optional<qint64> port = std::nullopt, std::optional<QString> bundle = std::nullopt)
{
    FilterRule r;
    r.action = QLatin1String(action) == QLatin1String("allow") ? FilterRule::Action::allow : FilterRule::Action::block;
    r.appName = std::move(app);
    r.host = std::move(host);
    r.port = port;
    r.appBundleID = std::move(bundle);
    return r;
}

// A program is decided at the call only where the queue would decide every flow of it the same way.
TEST(ProgramVerdictsTest, AProgramIsDecidedAtTheCallOnlyWhenEveryFlowOfItIsDecidedAlike)
{
    const QString curl = QStringLiteral("curl");
    constexpr auto blocked = ProgramVerdict::blocked, allowed = ProgramVerdict::allowed,
                   depends = ProgramVerdict::dependsOnTheFlow;
    struct Case {
        const char* name;
        std::vector<FilterRule> rules;
        ProgramVerdict verdict;
        ProgramVerdict asking;  // while the application answers for unmatched flows
    } cases[] = {
        {"no rules", {}, allowed, depends},
        {"a block naming the program", {rule("block", curl)}, blocked, blocked},
        {"named by a part of its name, letter case aside", {rule("block", QStringLiteral("CUR"))}, blocked, blocked},
        {"an allow naming the program", {rule("allow", curl)}, allowed, allowed},
        {"a block naming another program", {rule("block", QStringLiteral("wget"))}, allowed, depends},
        {"a block of one host only", {rule("block", curl, QStringLiteral("example.test"))}, depends, depends},
        {"a block of one port only", {rule("block", curl, std::nullopt, 443)}, depends, depends},
        {"a block of a port for every program", {rule("block", std::nullopt, std::nullopt, 443)}, depends, depends},
        {"an allow of one host before the block", {rule("allow", curl, QStringLiteral("a.test")), rule("block", curl)},
         depends, depends},
        {"an allow of a port for every program before the block",
         {rule("allow", std::nullopt, std::nullopt, 53), rule("block", curl)},
         depends, depends},
        {"a block of one host before the block", {rule("block", curl, QStringLiteral("a.test")), rule("block", curl)},
         blocked, blocked},
        {"a block of one host before an allow", {rule("block", curl, QStringLiteral("a.test")), rule("allow", curl)},
         depends, depends},
        {"an allow of one host before an allow", {rule("allow", curl, QStringLiteral("a.test")), rule("allow", curl)},
         allowed, allowed},
        {"an allow of another program before the block", {rule("allow", QStringLiteral("wget")), rule("block", curl)},
         blocked, blocked},
        {"an allow of the program before the block", {rule("allow", curl), rule("block", curl)}, allowed, allowed},
        {"a rule with a bundle id never matches", {rule("allow", curl, std::nullopt, std::nullopt, QStringLiteral("b")),
                                                   rule("block", curl)},
         blocked, blocked},
        {"a rule without any condition matches nothing", {rule("allow", std::nullopt), rule("block", curl)}, blocked,
         blocked},
        {"an empty name names no program", {rule("block", QString())}, allowed, depends},
        {"an empty host is no condition", {rule("block", curl, QString())}, blocked, blocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programVerdict(c.rules, curl, false), c.verdict);
        EXPECT_EQ(programVerdict(c.rules, curl, true), c.asking);
    }
}

}  // namespace
}  // namespace tc::filter
