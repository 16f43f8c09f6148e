#pragma once

// The rules of one version of the rules file, arranged so that a flow's first matching rule is found without
// walking the list: what a flow costs does not grow with the number of rules.
//
// Built once per version of the file (off the packet path); read by any number of threads after that. A rule
// sits in one bucket: that of its host condition (canonicalHost) in a hash table, or the bucket of rules without
// a host. In a bucket, rules are kept as the smallest rule index per port condition ("any port" and a hash table
// by port), separately for rules naming no program, rules naming a program, block rules naming a program, and
// per application name (foldedProgramName) in a hash table. A flow reaches the bucket without a host and the
// buckets of its host names and of every name above them (a.b.c, b.c, c), so "equal or ends with '.' + the rule's
// host" is one lookup per dot. A program condition ("the flow's name contains the rule's") is one lookup per
// piece of the flow's name whose length some rule name has.
//
// A flow's buckets are found once (candidates()); the rule deciding it for each of its programs is then a few
// lookups more. Each gives exactly the walk's answer (firstMatch in filter_rule.h, with the filter's treatment of
// a program that cannot be told): the first rule, in file order, whose conditions hold. A rule with a bundle id never
// matches (the filter's flows carry none), nor does a rule without any condition.

#include "filter-extension/rules/filter_rule.h"

#include <QHash>

#include <functional>
#include <limits>
#include <memory>

namespace tc::filter {

class RuleIndex {
    using Slot = std::uint32_t;
    static constexpr Slot kNone = std::numeric_limits<Slot>::max();

    // The first rule per port condition.
    struct PortFirst {
        Slot anyPort = kNone;
        QHash<qint64, Slot> byPort;
        void add(Slot rule, const std::optional<qint64>& port);
        Slot at(const std::optional<qint64>& port) const;
    };
    struct Bucket {
        PortFirst plain;         // naming no program
        PortFirst program;       // naming a program
        PortFirst blockProgram;  // block rules naming a program
        QHash<QString, PortFirst> byName;
        std::vector<qsizetype> nameLengths;  // of the names in byName, ascending
    };

public:
    explicit RuleIndex(std::vector<FilterRule> rules = {});

    const std::vector<FilterRule>& rules() const { return rules_; }
    std::size_t size() const { return rules_.size(); }
    // Whether a rule's host condition is a name (not an address): such a rule matches a flow only when the flow's
    // address is known to carry a name.
    bool namesHosts() const { return namesHosts_; }

    // What the rules say about one flow (its host, host aliases and port; flow.appName is not read), whichever
    // program it turns out to be: the buckets the flow reaches, found once. Valid while the index lives.
    class Candidates {
    public:
        // A rule naming a program could decide the flow before every rule that names none: the program matters.
        bool programMatters() const { return firstProgram_ < first_; }
        // The index of the rule deciding the flow when no program is looked at (the kernel's own packets, which
        // rules naming a program pass over), or none.
        std::optional<std::size_t> withoutProgram() const { return answer(first_); }
        // The index of the rule deciding a program's flow, or none. `name` none: a program that cannot be told,
        // for which a block rule naming a program decides (the program may be the one it names) and an allow
        // rule naming one does not.
        std::optional<std::size_t> forProgram(const std::optional<QString>& name) const;

    private:
        friend class RuleIndex;
        static std::optional<std::size_t> answer(Slot s)
        {
            return s == kNone ? std::nullopt : std::optional<std::size_t>(s);
        }
        std::vector<const Bucket*> buckets_;
        std::optional<qint64> port_;
        Slot first_ = kNone;         // the first rule naming no program
        Slot firstProgram_ = kNone;  // the first rule naming a program whose other conditions hold
    };
    Candidates candidates(const FlowDescription& flow) const;

    // The program of the flow, looked up when first needed: its application name, or none when it cannot be
    // told.
    using ProgramLookup = std::function<std::optional<QString>()>;

    // The index of the rule deciding a flow of one program, or none. `fromProgram`: a program's socket sent the
    // flow (false for the kernel's own packets). `program` is called only when the program matters.
    std::optional<std::size_t> decide(const FlowDescription& flow, bool fromProgram,
                                      const ProgramLookup& program) const;

private:
    void add(Slot rule);

    std::vector<FilterRule> rules_;
    Bucket anyHost_;
    QHash<QString, Bucket> byHost_;
    bool namesHosts_ = false;
};

}  // namespace tc::filter
