#include "filter-extension/daemon/program_verdicts.h"

namespace tc::filter {

ProgramVerdict programVerdict(const std::vector<FilterRule>& rules, const QString& appName, bool asking)
{
    const std::optional<QString> name(appName);
    bool allowBefore = false, blockBefore = false;
    for (const FilterRule& rule : rules) {
        // Rules that match no flow of this program (a bundle id never matches: the filter's flows carry none).
        if (!rule.hasCondition() || (rule.appBundleID && !rule.appBundleID->isEmpty())) continue;
        if (!programConditionHolds(rule, name)) continue;
        const bool block = rule.action == FilterRule::Action::block;
        const bool everyFlow = !(rule.host && !canonicalHost(*rule.host).isEmpty()) && !rule.port;
        if (everyFlow) {
            if (block) return allowBefore ? ProgramVerdict::dependsOnTheFlow : ProgramVerdict::blocked;
            return blockBefore ? ProgramVerdict::dependsOnTheFlow : ProgramVerdict::allowed;
        }
        (block ? blockBefore : allowBefore) = true;
    }
    if (allowBefore || blockBefore || asking) return ProgramVerdict::dependsOnTheFlow;
    return ProgramVerdict::allowed;
}

}  // namespace tc::filter
