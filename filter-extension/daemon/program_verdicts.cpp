#include "filter-extension/daemon/program_verdicts.h"

#include <limits>

namespace tc::filter {

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Whether a rule matches some flow of some program (a bundle id never matches: the filter's flows carry none).
bool canMatch(const FilterRule& rule)
{
    return rule.hasCondition() && !(rule.appBundleID && !rule.appBundleID->isEmpty());
}

bool everyFlow(const FilterRule& rule) { return !(rule.host && !canonicalHost(*rule.host).isEmpty()) && !rule.port; }
}  // namespace

ProgramRules::ProgramRules(const std::vector<FilterRule>& rules) : firstUnnamedAllow_(kNone), firstUnnamedBlock_(kNone)
{
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const FilterRule& rule = rules[i];
        if (!canMatch(rule)) continue;
        if (namesProgram(rule)) {
            naming_.emplace_back(i, &rule);
            continue;
        }
        std::size_t& first = rule.action == FilterRule::Action::block ? firstUnnamedBlock_ : firstUnnamedAllow_;
        if (first == kNone) first = i;
    }
}

ProgramVerdict ProgramRules::verdict(const QString& appName, bool asking) const
{
    const std::optional<QString> name(appName);
    bool allowBefore = false, blockBefore = false;
    for (const auto& [index, rule] : naming_) {
        if (!programConditionHolds(*rule, name)) continue;
        const bool block = rule->action == FilterRule::Action::block;
        if (everyFlow(*rule)) {
            // The rules naming no program before this one can match a flow of the program too.
            if (block)
                return allowBefore || firstUnnamedAllow_ < index ? ProgramVerdict::dependsOnTheFlow
                                                                 : ProgramVerdict::blocked;
            return blockBefore || firstUnnamedBlock_ < index ? ProgramVerdict::dependsOnTheFlow
                                                             : ProgramVerdict::allowed;
        }
        (block ? blockBefore : allowBefore) = true;
    }
    if (allowBefore || blockBefore || firstUnnamedAllow_ != kNone || firstUnnamedBlock_ != kNone || asking)
        return ProgramVerdict::dependsOnTheFlow;
    return ProgramVerdict::allowed;
}

ProgramVerdict programVerdict(const std::vector<FilterRule>& rules, const QString& appName, bool asking)
{
    return ProgramRules(rules).verdict(appName, asking);
}

}  // namespace tc::filter
