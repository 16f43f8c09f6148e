#pragma once

// What the kernel part decides at the call (ebpf/flow_owner.bpf.c) for a program, from the rules alone: whether
// every flow of the program is blocked, every flow allowed, or it depends on the flow.
//
// Walking the rules in order and keeping only those that can match a flow of the program (a rule naming no
// program, or naming one whose name condition holds for the program; never a rule with a bundle id or without any
// condition), the first rule with no condition besides the program (no host, no port) decides every flow the
// rules before it did not: the program is blocked whatever the flow when that rule blocks and no allow came
// before it, allowed whatever the flow when it allows and no block came before it. A program that no rule can
// match is allowed whatever the flow unless the application is asked about unmatched flows. Both are exactly what
// the queue (flow_decider.h, which blocks a flow when any of its programs is blocked) would decide for every flow
// of the program, so the call may fail at once, or pass the table without the queue when every program holding
// the socket is allowed. Every other program (rules about its hosts or ports, a question to the application) is
// judged by the queue.

#include "filter-extension/rules/filter_rule.h"

#include <vector>

namespace tc::filter {

enum class ProgramVerdict { blocked, allowed, dependsOnTheFlow };

// One version of the rules arranged for that question: the rules naming a program in order, and where the first
// rule naming none (which has a host or port condition, else it matches nothing) allows and blocks, so that a
// program costs a walk over the rules naming programs, not over 100,000 host rules. Valid while `rules` lives.
class ProgramRules {
public:
    explicit ProgramRules(const std::vector<FilterRule>& rules);
    // `appName`: the program's name as rules see it (appNameFromExecutablePath); `asking`: the application answers
    // for flows no rule covers.
    ProgramVerdict verdict(const QString& appName, bool asking) const;

private:
    std::vector<std::pair<std::size_t, const FilterRule*>> naming_;
    std::size_t firstUnnamedAllow_, firstUnnamedBlock_;
};

ProgramVerdict programVerdict(const std::vector<FilterRule>& rules, const QString& appName, bool asking);

}  // namespace tc::filter
