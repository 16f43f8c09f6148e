#include "filter-extension/rules/rule_index.h"

#include <algorithm>
#include <arpa/inet.h>

namespace tc::filter {

namespace {
bool present(const std::optional<QString>& s) { return s && !s->isEmpty(); }

bool isAddressText(const QString& host)
{
    const QByteArray text = host.toLatin1();
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.constData(), buffer) == 1 || inet_pton(AF_INET6, text.constData(), buffer) == 1;
}
}  // namespace

void RuleIndex::PortFirst::add(Slot rule, const std::optional<qint64>& port)
{
    // Rules are added in file order: the first one kept per port condition is the earliest.
    if (!port) {
        if (anyPort == kNone) anyPort = rule;
    } else if (!byPort.contains(*port)) {
        byPort.insert(*port, rule);
    }
}

RuleIndex::Slot RuleIndex::PortFirst::at(const std::optional<qint64>& port) const
{
    Slot best = anyPort;
    if (port && !byPort.isEmpty()) {
        const auto it = byPort.constFind(*port);
        if (it != byPort.constEnd()) best = std::min(best, *it);
    }
    return best;
}

RuleIndex::RuleIndex(std::vector<FilterRule> rules) : rules_(std::move(rules))
{
    const std::size_t count = std::min<std::size_t>(rules_.size(), kNone);
    for (std::size_t i = 0; i < count; ++i) add(Slot(i));
    std::sort(anyHost_.nameLengths.begin(), anyHost_.nameLengths.end());
    for (Bucket& b : byHost_) std::sort(b.nameLengths.begin(), b.nameLengths.end());
}

void RuleIndex::add(Slot i)
{
    const FilterRule& rule = rules_[i];
    // Never matches: no condition at all, or a bundle id (flows here carry none).
    if (!rule.hasCondition() || present(rule.appBundleID)) return;
    const QString host = rule.host ? canonicalHost(*rule.host) : QString();
    Bucket& bucket = host.isEmpty() ? anyHost_ : byHost_[host];
    if (!host.isEmpty() && !namesHosts_ && !isAddressText(host)) namesHosts_ = true;
    if (!present(rule.appName)) {
        bucket.plain.add(i, rule.port);
        return;
    }
    bucket.program.add(i, rule.port);
    if (rule.action == FilterRule::Action::block) bucket.blockProgram.add(i, rule.port);
    const QString name = foldedProgramName(*rule.appName);
    auto named = bucket.byName.find(name);
    if (named == bucket.byName.end()) {
        named = bucket.byName.insert(name, {});
        if (std::find(bucket.nameLengths.begin(), bucket.nameLengths.end(), name.size()) == bucket.nameLengths.end())
            bucket.nameLengths.push_back(name.size());
    }
    named->add(i, rule.port);
}

RuleIndex::Candidates RuleIndex::candidates(const FlowDescription& flow) const
{
    Candidates c;
    c.port_ = flow.port;
    // The buckets whose host condition holds: the flow's names and every name above them.
    c.buckets_.push_back(&anyHost_);
    if (!byHost_.isEmpty()) {
        auto reach = [&](const QString& name) {
            const QString got = canonicalHost(name);
            for (qsizetype from = 0; from <= got.size();) {
                const auto it = byHost_.constFind(got.mid(from));
                if (it != byHost_.constEnd()) c.buckets_.push_back(&*it);
                const qsizetype dot = got.indexOf(QLatin1Char('.'), from);
                if (dot < 0) break;
                from = dot + 1;
            }
        };
        if (flow.host) reach(*flow.host);
        for (const QString& alias : flow.hostAliases) reach(alias);
    }
    for (const Bucket* b : c.buckets_) {
        c.first_ = std::min(c.first_, b->plain.at(c.port_));
        c.firstProgram_ = std::min(c.firstProgram_, b->program.at(c.port_));
    }
    return c;
}

std::optional<std::size_t> RuleIndex::Candidates::forProgram(const std::optional<QString>& name) const
{
    // No rule naming a program comes first: the program changes nothing.
    if (!programMatters()) return answer(first_);
    Slot first = first_;
    if (!name) {
        for (const Bucket* b : buckets_) first = std::min(first, b->blockProgram.at(port_));
        return answer(first);
    }
    const QString folded = foldedProgramName(*name);
    for (const Bucket* b : buckets_) {
        for (const qsizetype length : b->nameLengths) {
            if (length > folded.size()) break;
            for (qsizetype at = 0; at + length <= folded.size(); ++at) {
                const auto it = b->byName.constFind(folded.mid(at, length));
                if (it != b->byName.constEnd()) first = std::min(first, it->at(port_));
            }
        }
    }
    return answer(first);
}

std::optional<std::size_t> RuleIndex::decide(const FlowDescription& flow, bool fromProgram,
                                             const ProgramLookup& program) const
{
    const Candidates c = candidates(flow);
    // The program matters only when a rule naming one comes first, and only for a program's flow.
    if (!fromProgram || !c.programMatters()) return c.withoutProgram();
    return c.forProgram(program ? program() : std::nullopt);
}

}  // namespace tc::filter
