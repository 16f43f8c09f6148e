// Fuzz target: the filter's reading of the rules file (any text the served user can write there) and what the
// rules it reads mean for a flow.

#include "filter-extension/rules/filter_rule.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tc::filter;
    const RulesDecodeResult decoded = decodeRules(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FlowDescription flow;
    flow.appName = QStringLiteral("Firefox");
    flow.bundleID = QStringLiteral("firefox.desktop");
    flow.host = QStringLiteral("www.example.org.");
    flow.port = 443;
    flow.hostAliases = {QStringLiteral("example.org"), QStringLiteral("93.184.216.34")};
    for (const FilterRule& rule : decoded.rules) {
        (void)rule.summary();
        (void)rule.hasCondition();
        (void)ruleMatches(rule, flow);
        (void)conditionsApartFromProgramHold(rule, flow);
        (void)programConditionHolds(rule, flow.appName);
    }
    (void)firstMatch(decoded.rules, flow);
    return 0;
}
