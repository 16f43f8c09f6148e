#include "filter-extension/daemon/flow_decider.h"

#include "filter-extension/daemon/filter_log.h"

#include <algorithm>
#include <cstring>
#include <netinet/in.h>

namespace tc::filter {

namespace {
QString orQuestionMark(const std::optional<QString>& s) { return s ? *s : QStringLiteral("?"); }
}  // namespace

void FlowDecider::packet(std::uint32_t packetId, const FlowKey& key, Clock::time_point now, const PacketInfo& info)
{
    // Only the served user's flows are decided; another user's, root's and the kernel's pass untouched (the mark
    // lets the table pass their later packets itself).
    if (info.socketUid ? *info.socketUid != servedUid_ : !info.fromSocket) {
        verdicts_.verdict(packetId, true);
        if (marks_) marks_->settled(key, true, false, false);
        return;
    }
    forgetOldVerdicts(now);
    const bool waiting = (info.packetMark & kSocketRejudgeMark) != 0;
    if (auto held = heldByKey_.find(key); held != heldByKey_.end()) {
        Held& h = byQuestion_[held->second];
        h.packets.push_back(packetId);
        h.waiting = h.waiting || waiting;
        return;
    }
    const RulesReader::Snapshot rules = rules_.current();
    noticeRules(rules);
    if (auto r = recent_.find(key); r != recent_.end()) {
        // The verdict is the socket's: another socket on the same addresses and ports is judged again.
        if (now < r->second.until && r->second.socket && info.fromSocket &&
            owners_.callingSocketOf(key) != r->second.socket)
            r->second.until = now;
        // A socket waiting to be judged: the memory speaks for it only when it was judged with its holders now.
        std::optional<JudgedSocket> calling;
        if (waiting && now < r->second.until) {
            calling = owners_.callingSocket(key);
            const std::vector<JudgedSocket>& judged = r->second.sockets;
            if (!calling || std::find(judged.begin(), judged.end(), *calling) == judged.end()) r->second.until = now;
        }
        if (now < r->second.until) {
            verdicts_.verdict(packetId, r->second.accept);
            if (calling) owners_.judged(key, {*calling});
            // The mark could not be written with the first verdict (its entry was not there yet): again.
            if (marks_ && !r->second.marked)
                r->second.marked = marks_->settled(key, r->second.accept, r->second.answered, true);
            return;
        }
        recent_.erase(r);
    }
    ++decisions_;

    FlowDescription flow;
    flow.port = key.destinationPort;
    const QString address = remoteHostText(key);
    QStringList names;
    if (names_) {
        std::array<std::uint8_t, 16> a{};
        if (key.family == AF_INET) {
            a[10] = a[11] = 0xff;
            std::memcpy(a.data() + 12, key.destination.data(), 4);
        } else {
            a = key.destination;
        }
        names = names_->namesOf(a);
    }
    // No name is known for the address (none learned, or forgotten): rules naming hosts cannot match it, and the
    // rules by address decide; said, limited.
    if (names.isEmpty() && names_ && rules->namesHosts())
        unnamed_.write(QStringLiteral("no host name is known for %1: rules naming hosts do not match it, the rules by "
                                      "address decide")
                           .arg(address),
                       now);
    flow.host = names.isEmpty() ? address : names.takeFirst();
    flow.hostAliases = names;
    if (flow.host != address) flow.hostAliases << address;

    // The programs holding the flow's socket (the one that made the call first), looked up once and only when
    // needed.
    bool looked = false;
    std::vector<QString> programs;
    bool unknownHolder = false;  // besides those, a holder whose program cannot be told
    std::vector<JudgedSocket> sockets;  // whose every holder is among `programs`
    auto lookUp = [&]() {
        if (looked) return;
        looked = true;
        if (!info.fromSocket) return;
        FlowOwners owners = owners_.ownersOf(key, info);
        unknownHolder = owners.unknownHolder;
        sockets = std::move(owners.sockets);
        for (const QString& exe : owners.executables) {
            const QString name = appNameFromExecutablePath(exe);
            if (std::find(programs.begin(), programs.end(), name) == programs.end()) programs.push_back(name);
        }
        if (!programs.empty()) flow.appName = programs.front();
    };
    // The first rule that decides the flow for one of its programs (none: the program is not known).
    const RuleIndex::Candidates candidates = rules->candidates(flow);
    auto ruleAt = [&](const std::optional<std::size_t>& i) { return i ? &rules->rules()[*i] : nullptr; };
    auto firstRuleFor = [&](const std::optional<QString>& name) { return ruleAt(candidates.forProgram(name)); };

    // A rule that needs no program decides before any lookup; otherwise the flow is judged for each program
    // holding its socket: a block for any of them blocks it, else the caller's rule decides.
    const FilterRule* decided = nullptr;
    const QString* blockedProgram = nullptr;
    if (!info.fromSocket || !candidates.programMatters()) {
        decided = ruleAt(candidates.withoutProgram());
    } else {
        lookUp();
        if (programs.empty()) {
            decided = firstRuleFor(std::nullopt);
        } else {
            for (const QString& name : programs) {
                const FilterRule* rule = firstRuleFor(name);
                if (rule == nullptr || rule->action != FilterRule::Action::block) continue;
                decided = rule;
                blockedProgram = &name;
                break;
            }
            static const QString& unknown = *new QString(QStringLiteral("?"));
            if (const FilterRule* rule = unknownHolder && !decided ? firstRuleFor(std::nullopt) : nullptr;
                rule && rule->action == FilterRule::Action::block) {
                decided = rule;
                blockedProgram = &unknown;
            }
            if (!decided) decided = firstRuleFor(programs.front());
        }
    }
    const bool ask = !decided && questioner_.hasDecisionMaker();
    if (ask) lookUp();
    // The sockets the verdict is for: those judged with their holders, or, decided without the programs, the one
    // calling (asked only for a socket waiting to be judged).
    auto judgedSockets = [&]() -> std::vector<JudgedSocket> {
        if (looked) return sockets;
        if (!waiting) return {};
        if (const std::optional<JudgedSocket> calling = owners_.callingSocket(key)) return {*calling};
        return {};
    };

    // "-": decided without looking the program up; "?": looked up, not found. Other holders after a "+".
    const QString appText = looked ? orQuestionMark(flow.appName) : QStringLiteral("-");
    if (logEnabled(LogLevel::debug))
        writeLog(LogLevel::debug, "filter",
                 QStringLiteral("flow app=%1 host=%2:%3 rules=%4")
                     .arg(programs.size() > 1 ? QStringList(programs.begin(), programs.end()).join(QLatin1Char('+'))
                                              : appText,
                          orQuestionMark(flow.host))
                     .arg(flow.port.value_or(0))
                     .arg(rules->size()));

    const qint64 port = key.destinationPort;
    if (decided) {
        const bool accept = decided->action == FilterRule::Action::allow;
        if (!accept && logEnabled(LogLevel::debug))
            writeLog(LogLevel::debug, "filter",
                     QStringLiteral("BLOCKED %1 → %2:%3")
                         .arg(blockedProgram ? *blockedProgram : appText, orQuestionMark(flow.host))
                         .arg(port));
        conclude(key, {packetId}, accept, false, now, judgedSockets(), waiting);
        return;
    }
    if (!ask) {
        conclude(key, {packetId}, true, false, now, judgedSockets(), waiting);
        return;
    }
    // A flow judged again after a rule change, that no rule covers now, keeps the user's earlier answer.
    if (marks_)
        if (const std::optional<std::uint32_t> mark = marks_->markOf(key))
            if (const std::optional<bool> earlier = answerInMark(*mark)) {
                conclude(key, {packetId}, *earlier, true, now, judgedSockets(), waiting);
                return;
            }
    if (byQuestion_.size() >= kMaxHeldFlows) {
        if (!lastOverflowLog_ || now - *lastOverflowLog_ >= std::chrono::minutes(1)) {
            lastOverflowLog_ = now;
            writeLog(LogLevel::warning, "filter",
                     QStringLiteral("more than %1 flows wait for an answer: unmatched flows are allowed without asking")
                         .arg(kMaxHeldFlows));
        }
        verdicts_.verdict(packetId, true);
        return;
    }
    const std::optional<quint64> question = questioner_.ask(flow.appName, flow.host, port);
    if (!question) {
        verdicts_.verdict(packetId, true);
        return;
    }
    const Clock::time_point deadline = now + kAnswerTimeout;
    byQuestion_[*question] = Held{key, {packetId}, deadline, judgedSockets(), waiting};
    heldByKey_[key] = *question;
    deadlines_.emplace(deadline, *question);
}

void FlowDecider::settle(quint64 question, bool accept, Clock::time_point now)
{
    auto it = byQuestion_.find(question);
    if (it == byQuestion_.end()) return;  // answered, expired or never asked
    Held held = std::move(it->second);
    byQuestion_.erase(it);
    heldByKey_.erase(held.key);
    for (auto d = deadlines_.lower_bound(held.deadline); d != deadlines_.end() && d->first == held.deadline; ++d) {
        if (d->second == question) {
            deadlines_.erase(d);
            break;
        }
    }
    conclude(held.key, held.packets, accept, true, now, std::move(held.sockets), held.waiting);
}

void FlowDecider::conclude(const FlowKey& key, const std::vector<std::uint32_t>& packets, bool accept, bool answered,
                           Clock::time_point now, std::vector<JudgedSocket> sockets, bool waiting)
{
    for (std::uint32_t id : packets) verdicts_.verdict(id, accept);
    const bool marked = marks_ && marks_->settled(key, accept, answered, false);
    if (waiting) owners_.judged(key, sockets);
    recent_[key] = {accept, now + kRetransmitMemory, answered, marked, owners_.callingSocketOf(key), std::move(sockets)};
}

void FlowDecider::noticeRules(const RulesReader::Snapshot& rules)
{
    if (rules == lastRules_) return;
    const bool changed = lastRules_ != nullptr;
    lastRules_ = rules;
    if (!changed) return;
    recent_.clear();
    if (marks_) marks_->rulesChanged();
}

void FlowDecider::answer(quint64 question, std::optional<bool> allow, Clock::time_point now)
{
    // Only an explicit false drops.
    settle(question, allow.value_or(true), now);
}

void FlowDecider::expire(Clock::time_point now)
{
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        const quint64 question = deadlines_.begin()->second;
        deadlines_.erase(deadlines_.begin());
        auto it = byQuestion_.find(question);
        if (it == byQuestion_.end()) continue;
        Held held = std::move(it->second);
        byQuestion_.erase(it);
        heldByKey_.erase(held.key);
        conclude(held.key, held.packets, true, false, now, std::move(held.sockets), held.waiting);
    }
}

std::optional<FlowDecider::Clock::time_point> FlowDecider::nextDeadline() const
{
    if (deadlines_.empty()) return std::nullopt;
    return deadlines_.begin()->first;
}

void FlowDecider::stop(Clock::time_point)
{
    for (auto& [question, held] : byQuestion_)
        for (std::uint32_t id : held.packets) verdicts_.verdict(id, true);
    byQuestion_.clear();
    heldByKey_.clear();
    deadlines_.clear();
}

void FlowDecider::forgetOldVerdicts(Clock::time_point now)
{
    if (now - lastPrune_ < std::chrono::seconds(5)) return;
    lastPrune_ = now;
    for (auto it = recent_.begin(); it != recent_.end();) {
        if (it->second.until <= now)
            it = recent_.erase(it);
        else
            ++it;
    }
}

}  // namespace tc::filter
