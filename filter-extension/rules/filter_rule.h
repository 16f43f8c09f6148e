#pragma once

// One firewall rule, the rules file's format and what a rule means for a flow.
//
// The filter's own copy of the rule record and of the reading code; the application keeps another
// (network/firewall). Both read exactly the format below.
//
// File: a JSON array of rule objects with the keys "id" (upper-case UUID text; either case read), "action"
// ("allow" or "block"), "appName", "appBundleID", "host", "note" (texts), "port" (integer) and "createdAt"
// (seconds since 2001-01-01T00:00:00Z, fraction kept). Absent optionals are left out; null reads as absent;
// unknown keys are ignored. A rule that does not read is skipped on its own (the others stay).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace tc::filter {

struct FilterRule {
    enum class Action { allow, block };

    QUuid id;
    Action action = Action::block;
    std::optional<QString> appName;
    std::optional<QString> appBundleID;
    std::optional<QString> host;
    std::optional<qint64> port;
    std::optional<QString> note;
    double createdAt = 0;  // seconds since 2001-01-01T00:00:00Z, as stored (round-trips exactly)

    bool operator==(const FilterRule&) const = default;

    // True when the rule sets at least one condition (a present, non-empty application name, bundle id or
    // host, or a port). A rule without one matches nothing, and the store never writes one.
    bool hasCondition() const;

    // The one-line description beside the action: name (else bundle id), "→ host", ":port", joined by
    // spaces; "(empty rule)" with none.
    QString summary() const;
};

QString filterActionName(FilterRule::Action action);  // "allow" / "block"

// A new flow as the filter sees it.
struct FlowDescription {
    std::optional<QString> appName;
    std::optional<QString> bundleID;
    std::optional<QString> host;  // the host name the flow was opened for when known, else the address text
    std::optional<qint64> port;
    // Further texts a host condition may match: the other names known for the address, then the address.
    QStringList hostAliases;
};

// Does the rule decide this flow? Every condition the rule sets must hold: bundle id equal; the flow's
// application name contains the rule's (letter case aside: foldedProgramName); the flow's host, or one of its
// aliases, equals the rule's or ends with "." + it (letter case and one trailing dot aside); port equal. Texts
// compare in canonical (NFC) form.
bool ruleMatches(const FilterRule& rule, const FlowDescription& flow);

// The parts of that test, for deciding a flow before its program is known (the program is looked up only when
// a rule needs it):
// whether the rule names a program (a present, non-empty application name);
bool namesProgram(const FilterRule& rule);
// whether every condition but the application name holds (false for a rule without any condition);
bool conditionsApartFromProgramHold(const FilterRule& rule, const FlowDescription& flow);
// whether the application-name condition holds for the program's name (none: the program is not known).
bool programConditionHolds(const FilterRule& rule, const std::optional<QString>& appName);

// The first matching rule's index in `rules`, or none: the walk over every rule that RuleIndex
// (rule_index.h) answers without walking.
std::optional<std::size_t> firstMatch(const std::vector<FilterRule>& rules, const FlowDescription& flow);

// Whether `after` only tightens `before`: no flow that `before` blocks is let through or asked about under
// `after`. Rules decide by the first match, so this holds when `after` is `before` with block rules put in
// anywhere and allow rules taken out, the rest in the same order (a rule is the same when its action and
// conditions are; its id, note and date aside). Any other change (an allow added, a block removed or weakened,
// rules reordered, the set replaced) loosens.
bool onlyTightens(const std::vector<FilterRule>& before, const std::vector<FilterRule>& after);

// Canonical forms used by every comparison: NFC for texts; for hosts also lower case without one trailing dot;
// for application names also each character case-folded (simple Unicode folding, one character for one), so that
// "contains, letter case aside" is plain containment of the folded forms.
QString canonicalText(const QString& text);
QString canonicalHost(const QString& host);
QString foldedProgramName(const QString& name);

// The bounds of the rules file, the same in both copies: a file over either is refused whole (the filter then
// keeps the rules it had; the application does not send such a file).
inline constexpr std::size_t kMaxRules = 100000;
inline constexpr qint64 kMaxRulesFileBytes = 16 * 1024 * 1024;

struct RulesDecodeResult {
    std::vector<FilterRule> rules;  // the rules that read, in file order
    int skipped = 0;                // rules that did not read
    bool unreadable = false;        // the content is not a JSON array at all
    bool damaged() const { return unreadable || skipped > 0; }
};

RulesDecodeResult decodeRules(const QByteArray& json);

}  // namespace tc::filter
