// The rule index against the walk over every rule it replaces: on random rule sets and flows drawn from small
// sets of names (so that names contain each other, hosts lie below each other, ports and letter cases collide),
// both must name the same rule and look the program up in the same cases, for each program holding the flow's
// socket.

#include "filter-extension/rules/rule_index.h"

#include <gtest/gtest.h>

#include <random>

namespace tc::filter {
namespace {

// The first rule whose conditions hold, walking in file order, with the program looked up when a rule naming one
// is reached (an unknown program's flow: a block rule naming a program holds, an allow rule does not).
std::optional<std::size_t> walk(const std::vector<FilterRule>& rules, const FlowDescription& flow, bool fromProgram,
                                const std::optional<QString>& program, int& lookups)
{
    bool looked = false;
    std::optional<QString> name;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const FilterRule& rule = rules[i];
        if (!conditionsApartFromProgramHold(rule, flow)) continue;
        if (!namesProgram(rule)) return i;
        if (!looked) {
            looked = true;
            if (fromProgram) {
                ++lookups;
                name = program;
            }
        }
        if (name) {
            if (programConditionHolds(rule, name)) return i;
        } else if (fromProgram && rule.action == FilterRule::Action::block) {
            return i;
        }
    }
    return std::nullopt;
}

template <class T> const T& pick(std::mt19937& random, const std::vector<T>& from)
{
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

const std::vector<std::optional<QString>> kRuleNames = {std::nullopt,
                                                        QString(),
                                                        QStringLiteral("a"),
                                                        QStringLiteral("ab"),
                                                        QStringLiteral("Ab"),
                                                        QStringLiteral("b"),
                                                        QStringLiteral("curl"),
                                                        QStringLiteral("CURL"),
                                                        QStringLiteral("url"),
                                                        QStringLiteral("\u00e9"),
                                                        QStringLiteral("E\u0301"),
                                                        QStringLiteral("\u00df"),
                                                        QStringLiteral("ss"),
                                                        QStringLiteral("\u212a"),
                                                        QStringLiteral("k"),
                                                        QStringLiteral("\U0001F600")};
const std::vector<std::optional<QString>> kRuleHosts = {std::nullopt,
                                                        QString(),
                                                        QStringLiteral("."),
                                                        QStringLiteral("a"),
                                                        QStringLiteral("b.a"),
                                                        QStringLiteral("A."),
                                                        QStringLiteral("c.b.a"),
                                                        QStringLiteral("x.b.a"),
                                                        QStringLiteral(".a"),
                                                        QStringLiteral("0.1"),
                                                        QStringLiteral("198.18.0.1"),
                                                        QStringLiteral("\u00e9.fr"),
                                                        QStringLiteral("E\u0301.FR"),
                                                        QStringLiteral("fd00::1")};
const std::vector<std::optional<qint64>> kRulePorts = {std::nullopt, std::nullopt, 0, 1, 53, 443, -1, 70000};
const std::vector<QString> kFlowHosts = {QStringLiteral("a"),         QStringLiteral("b.a"),
                                         QStringLiteral("c.b.a"),     QStringLiteral("A"),
                                         QStringLiteral("b.a."),      QStringLiteral("xb.a"),
                                         QStringLiteral("z..a"),      QStringLiteral("198.18.0.1"),
                                         QStringLiteral("\u00c9.fr"), QStringLiteral("www.e\u0301.fr"),
                                         QStringLiteral("fd00::1")};
const std::vector<std::optional<qint64>> kFlowPorts = {0, 1, 53, 443, std::nullopt};
const std::vector<std::optional<QString>> kPrograms = {std::nullopt,
                                                       QStringLiteral("curl"),
                                                       QStringLiteral("xcurly"),
                                                       QStringLiteral("AB"),
                                                       QStringLiteral("abc"),
                                                       QStringLiteral("\u00df"),
                                                       QStringLiteral("SS"),
                                                       QStringLiteral("k"),
                                                       QStringLiteral("\u00c9diteur"),
                                                       QStringLiteral("b\U0001F600"),
                                                       QString()};

FilterRule randomRule(std::mt19937& random)
{
    FilterRule r;
    r.action = random() % 2 ? FilterRule::Action::block : FilterRule::Action::allow;
    r.appName = pick(random, kRuleNames);
    r.host = pick(random, kRuleHosts);
    r.port = pick(random, kRulePorts);
    if (random() % 16 == 0) r.appBundleID = QStringLiteral("com.example");
    return r;
}

TEST(RuleIndexTest, NamesTheSameRuleAsTheWalk)
{
    std::mt19937 random(20261218);
    int decided = 0, looked = 0;
    for (int set = 0; set < 2000; ++set) {
        std::vector<FilterRule> rules(std::size_t(random() % 24));
        for (FilterRule& r : rules) r = randomRule(random);
        const RuleIndex index(rules);
        for (int f = 0; f < 20; ++f) {
            FlowDescription flow;
            flow.host = pick(random, kFlowHosts);
            for (unsigned a = random() % 3; a > 0; --a) flow.hostAliases << pick(random, kFlowHosts);
            flow.port = pick(random, kFlowPorts);
            const bool fromProgram = random() % 8 != 0;
            const std::optional<QString> program = pick(random, kPrograms);

            int walkLookups = 0, indexLookups = 0;
            const std::optional<std::size_t> want = walk(rules, flow, fromProgram, program, walkLookups);
            const std::optional<std::size_t> got = index.decide(flow, fromProgram, [&] {
                ++indexLookups;
                return program;
            });
            ASSERT_EQ(got, want) << "rule set " << set << ", flow " << f;
            ASSERT_EQ(indexLookups, walkLookups) << "rule set " << set << ", flow " << f;
            // The same flow judged for the other programs holding its socket, from the buckets found once.
            if (fromProgram) {
                const RuleIndex::Candidates candidates = index.candidates(flow);
                for (const std::optional<QString>& other : {pick(random, kPrograms), std::optional<QString>()}) {
                    int ignored = 0;
                    ASSERT_EQ(candidates.forProgram(other), walk(rules, flow, true, other, ignored))
                        << "rule set " << set << ", flow " << f << ", another holder";
                }
            }
            decided += want ? 1 : 0;
            looked += walkLookups;
        }
    }
    // The draw reaches both outcomes and the program's lookup often.
    EXPECT_GT(decided, 8000);
    EXPECT_LT(decided, 36000);
    EXPECT_GT(looked, 3000);
}

// The same with many rules that share a host or a name: the first of them decides.
TEST(RuleIndexTest, TheFirstOfManyAlikeRulesDecides)
{
    std::vector<FilterRule> rules;
    for (int i = 0; i < 5000; ++i) {
        FilterRule r;
        r.action = i % 2 ? FilterRule::Action::allow : FilterRule::Action::block;
        r.host = QStringLiteral("h%1.example").arg(i % 100);
        r.port = 1000 + i;
        rules.push_back(r);
    }
    FilterRule byName;
    byName.appName = QStringLiteral("Curl");
    byName.port = 443;
    rules.push_back(byName);
    FilterRule catchAll;
    catchAll.action = FilterRule::Action::allow;
    catchAll.host = QStringLiteral("example");
    rules.push_back(catchAll);
    const RuleIndex index(rules);
    auto decide = [&](const QString& host, qint64 port, std::optional<QString> program) {
        FlowDescription flow;
        flow.host = host;
        flow.port = port;
        return index.decide(flow, true, [&] { return program; });
    };
    EXPECT_EQ(decide(QStringLiteral("www.h7.example"), 1007, std::nullopt), 7u);
    EXPECT_EQ(decide(QStringLiteral("h7.example"), 1107, std::nullopt), 107u);
    EXPECT_EQ(decide(QStringLiteral("h7.example"), 443, QStringLiteral("mycurl")), 5000u);
    EXPECT_EQ(decide(QStringLiteral("h7.example"), 443, std::nullopt), 5000u) << "an unknown program: block";
    EXPECT_EQ(decide(QStringLiteral("h7.example"), 80, QStringLiteral("curl")), 5001u);
    EXPECT_EQ(decide(QStringLiteral("other.test"), 1007, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tc::filter
