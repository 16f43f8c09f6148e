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

// A program is refused at the call only where every flow of it would be dropped by the queue.
TEST(ProgramVerdictsTest, AProgramIsBlockedAtTheCallOnlyWhenEveryFlowOfItIsBlocked)
{
    const QString curl = QStringLiteral("curl");
    struct Case {
        const char* name;
        std::vector<FilterRule> rules;
        bool blocked;
    } cases[] = {
        {"no rules", {}, false},
        {"a block naming the program", {rule("block", curl)}, true},
        {"named by a part of its name, letter case aside", {rule("block", QStringLiteral("CUR"))}, true},
        {"a block naming another program", {rule("block", QStringLiteral("wget"))}, false},
        {"a block of one host only", {rule("block", curl, QStringLiteral("example.test"))}, false},
        {"a block of one port only", {rule("block", curl, std::nullopt, 443)}, false},
        {"an allow of one host before the block", {rule("allow", curl, QStringLiteral("a.test")), rule("block", curl)},
         false},
        {"an allow of a port for every program before the block",
         {rule("allow", std::nullopt, std::nullopt, 53), rule("block", curl)},
         false},
        {"a block of one host before the block", {rule("block", curl, QStringLiteral("a.test")), rule("block", curl)},
         true},
        {"an allow of another program before the block", {rule("allow", QStringLiteral("wget")), rule("block", curl)},
         true},
        {"an allow of the program before the block", {rule("allow", curl), rule("block", curl)}, false},
        {"a rule with a bundle id never matches", {rule("allow", curl, std::nullopt, std::nullopt, QStringLiteral("b")),
                                                   rule("block", curl)},
         true},
        {"a rule without any condition matches nothing", {rule("allow", std::nullopt), rule("block", curl)}, true},
        {"an empty name names no program", {rule("block", QString())}, false},
        {"an empty host is no condition", {rule("block", curl, QString())}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programBlockedWhateverTheFlow(c.rules, curl), c.blocked);
    }
}

}  // namespace
}  // namespace tc::filter
