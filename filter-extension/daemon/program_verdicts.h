#pragma once

// Which programs the kernel part refuses at the call (ebpf/flow_owner.bpf.c: connect() and sendmsg() fail with
// EPERM): those the rules block whatever the flow. A program is blocked whatever the flow when, walking the
// rules in order and keeping only those that can match a flow of that program (a rule naming no program, or
// naming one whose name condition holds for the program; never a rule with a bundle id or without any
// condition), the first rule with no condition besides the program (no host, no port) is a block, and no allow
// rule came before it. Then the first matching rule is a block for every flow of the program, which is exactly
// when the queue (flow_decider.h, which blocks a flow when any of its programs is blocked) would drop each of its
// flows, so the call may fail at once. Every other program (rules about its hosts or ports, a question to the
// application) is judged by the queue as before.

#include "filter-extension/rules/filter_rule.h"

#include <vector>

namespace tc::filter {

// `appName`: the program's name as rules see it (appNameFromExecutablePath).
bool programBlockedWhateverTheFlow(const std::vector<FilterRule>& rules, const QString& appName);

}  // namespace tc::filter
