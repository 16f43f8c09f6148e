#pragma once

// One firewall rule, the rules file's format and what a rule means for a flow.
//
// The filter program keeps its own copy of this record and of the reading code (filter-extension/rules);
// both read exactly the format below.
//
// File: a JSON array of rule objects with the keys "id" (upper-case UUID text; either case read), "action"
// ("allow" or "block"), "appName", "appBundleID", "host", "note" (texts), "port" (integer) and "createdAt"
// (seconds since 2001-01-01T00:00:00Z, fraction kept). Absent optionals are left out; null reads as absent;
// unknown keys are ignored. A rule that does not read is skipped on its own (the others stay).

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tc {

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

    // A new rule with a fresh id made now.
    static FilterRule make(Action action, std::optional<QString> appName, std::optional<QString> host,
                           double createdAt);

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
    std::optional<QString> host;
    std::optional<qint64> port;
};

// Does the rule decide this flow? Every condition the rule sets must hold: bundle id equal; the flow's
// application name contains the rule's (letter case aside); the flow's host equals the rule's or ends with
// "." + it (letter case and one trailing dot aside); port equal. Texts compare in canonical (NFC) form.
bool ruleMatches(const FilterRule& rule, const FlowDescription& flow);

// The first matching rule's index in `rules`, or none.
std::optional<std::size_t> firstMatch(const std::vector<FilterRule>& rules, const FlowDescription& flow);

// Canonical forms used by every comparison: NFC for texts; for hosts also lower case without one trailing dot.
QString canonicalText(const QString& text);
QString canonicalHost(const QString& host);

// The bounds of the rules file, the same in both copies: the filter refuses a file over either, and the store does
// not ask for one.
inline constexpr std::size_t kMaxRules = 100000;
inline constexpr qint64 kMaxRulesFileBytes = 16 * 1024 * 1024;

struct RulesDecodeResult {
    std::vector<FilterRule> rules;  // the rules that read, in file order
    int skipped = 0;                // rules that did not read
    bool unreadable = false;        // the content is not a JSON array at all
    bool damaged() const { return unreadable || skipped > 0; }
};

RulesDecodeResult decodeRules(const QByteArray& json);
// Compact JSON; none when a createdAt is not finite.
std::optional<QByteArray> encodeRules(const std::vector<FilterRule>& rules);

}  // namespace tc
