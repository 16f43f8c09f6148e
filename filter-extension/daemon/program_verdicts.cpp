#include "filter-extension/daemon/program_verdicts.h"

namespace tc::filter {

bool programBlockedWhateverTheFlow(const std::vector<FilterRule>& rules, const QString& appName)
{
    const std::optional<QString> name(appName);
    bool allowBefore = false;
    for (const FilterRule& rule : rules) {
        // Rules that match no flow of this program (a bundle id never matches: the filter's flows carry none).
        if (!rule.hasCondition() || (rule.appBundleID && !rule.appBundleID->isEmpty())) continue;
        if (!programConditionHolds(rule, name)) continue;
        const bool everyFlow = !(rule.host && !canonicalHost(*rule.host).isEmpty()) && !rule.port;
        if (everyFlow) return rule.action == FilterRule::Action::block && !allowBefore;
        if (rule.action == FilterRule::Action::allow) allowBefore = true;
    }
    return false;
}

}  // namespace tc::filter
