#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/flow_decider.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc::filter {
namespace {

using namespace std::chrono_literals;
using Clock = FlowDecider::Clock;

class FakeOwners : public FlowOwnerLookup {
public:
    FlowOwners ownersOf(const FlowKey&, const PacketInfo&) override
    {
        ++lookups;
        return {executables, unknownHolder, {}};
    }
    std::optional<std::uint64_t> callingSocketOf(const FlowKey&) override { return socket; }
    std::vector<QString> executables = {QStringLiteral("/usr/bin/curl")};  // the caller first
    bool unknownHolder = false;
    std::optional<std::uint64_t> socket;  // the socket the kernel's records name for the flow
    int lookups = 0;
};

class FakeQuestioner : public FlowQuestioner {
public:
    struct Asked {
        quint64 id;
        std::optional<QString> app;
        std::optional<QString> host;
        qint64 port;
    };
    bool hasDecisionMaker() override { return registered; }
    std::optional<quint64> ask(const std::optional<QString>& app, const std::optional<QString>& host,
                               qint64 port) override
    {
        if (!sendWorks) return std::nullopt;
        asked.push_back({++next, app, host, port});
        return next;
    }
    bool registered = false;
    bool sendWorks = true;
    quint64 next = 0;
    std::vector<Asked> asked;
};

class FakeNames : public HostNameSource {
public:
    QStringList namesOf(const std::array<std::uint8_t, 16>& address) override
    {
        return names.value(QByteArray(reinterpret_cast<const char*>(address.data()), 16));
    }
    void add(std::array<std::uint8_t, 4> v4, QStringList list)
    {
        std::array<std::uint8_t, 16> a{};
        a[10] = a[11] = 0xff;
        std::copy(v4.begin(), v4.end(), a.begin() + 12);
        names.insert(QByteArray(reinterpret_cast<const char*>(a.data()), 16), list);
    }
    QHash<QByteArray, QStringList> names;
};

class FakeVerdicts : public VerdictSink {
public:
    void verdict(std::uint32_t id, bool accept) override { given.emplace_back(id, accept); }
    std::vector<std::pair<std::uint32_t, bool>> given;
};

// The marks the decider writes: every settled flow, in order; the marks a flow's entry has for markOf().
class FakeMarks : public FlowMarks {
public:
    struct Settled {
        std::uint16_t sourcePort;
        bool accept;
        bool answered;
        bool again = false;
        bool operator==(const Settled&) const = default;
    };
    bool settled(const FlowKey& key, bool accept, bool answered, bool again) override
    {
        given.push_back({key.sourcePort, accept, answered, again});
        return works;
    }
    std::optional<std::uint32_t> markOf(const FlowKey& key) override
    {
        const auto it = entries.find(key.sourcePort);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    void rulesChanged() override { ++changes; }
    bool works = true;
    std::vector<Settled> given;
    std::map<std::uint16_t, std::uint32_t> entries;
    int changes = 0;
};

FlowKey tcpFlow(std::uint16_t sourcePort, std::uint16_t port, std::array<std::uint8_t, 4> to = {198, 18, 0, 1})
{
    FlowKey k;
    k.family = AF_INET;
    k.protocol = IPPROTO_TCP;
    k.source = {198, 18, 0, 2};
    std::copy(to.begin(), to.end(), k.destination.begin());
    k.sourcePort = sourcePort;
    k.destinationPort = port;
    return k;
}

class FlowDeciderTest : public ::testing::Test {
protected:
    FlowDeciderTest()
    {
        setLogSink([this](LogLevel level, const QString& category, const QString& text) {
            lines.push_back(QStringLiteral("%1 %2 %3").arg(int(level)).arg(category, text));
        });
    }
    ~FlowDeciderTest() override { setLogSink(nullptr); }

    // Puts rules in force, as the filter's own writer does.
    void writeRules(const QByteArray& json) { ASSERT_TRUE(rules.replace(json).ok) << json.constData(); }

    static constexpr uid_t kServed = 1000;
    test::TempDir dir;
    QString rulesPath = dir.file(QStringLiteral("firewall-rules.json"));
    RulesReader rules{rulesPath};
    FakeOwners owners;
    FakeQuestioner questioner;
    FakeVerdicts verdicts;
    FakeNames names;
    FlowDecider decider{rules, owners, questioner, verdicts, kServed, &names};
    std::vector<QString> lines;
    Clock::time_point t0 = Clock::now();
};

constexpr const char* kBlockPort80 =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":80,"createdAt":0},)"
    R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E60","action":"allow","appName":"CURL","createdAt":0}])";

TEST_F(FlowDeciderTest, RulesDecideFirstAndEveryFlowHasADebugLine)
{
    writeRules(kBlockPort80);
    questioner.registered = true;  // a matched flow is never asked about
    decider.packet(1, tcpFlow(40000, 80), t0);
    decider.packet(2, tcpFlow(40001, 443), t0);  // second rule: application name contains "curl", any case
    owners.executables.clear();
    decider.packet(3, tcpFlow(40002, 443), t0);  // no application: unmatched, asked
    EXPECT_EQ(verdicts.given, (std::vector<std::pair<std::uint32_t, bool>>{{1, false}, {2, true}}));
    ASSERT_EQ(questioner.asked.size(), 1u);
    EXPECT_FALSE(questioner.asked[0].app);
    EXPECT_EQ(questioner.asked[0].host, QStringLiteral("198.18.0.1"));
    EXPECT_EQ(questioner.asked[0].port, 443);
    // The first flow is decided without its program ("-"); per-flow lines are debug lines.
    EXPECT_EQ(lines, (std::vector<QString>{
                         QStringLiteral("7 filter flow app=- host=198.18.0.1:80 rules=2"),
                         QStringLiteral("7 filter BLOCKED - → 198.18.0.1:80"),
                         QStringLiteral("7 filter flow app=curl host=198.18.0.1:443 rules=2"),
                         QStringLiteral("7 filter flow app=? host=198.18.0.1:443 rules=2"),
                     }));
}

std::string rule(const char* conditions, const char* action = "block")
{
    return std::string(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":")") + action + R"(","createdAt":0,)" +
           conditions + "}";
}

// The program is looked up only when a rule that could decide the flow names one, or the application is asked.
TEST_F(FlowDeciderTest, TheProgramIsLookedUpOnlyWhenSomethingNeedsIt)
{
    struct Case {
        const char* name;
        std::string rules;
        bool registered;
        int lookups;
        bool accepted;
    } cases[] = {
        {"no rules, nobody asked", "[]", false, 0, true},
        {"no rules, the application is asked", "[]", true, 1, false},
        {"a port rule decides", "[" + rule(R"("port":443)") + "]", true, 0, false},
        {"a program rule for another host", "[" + rule(R"("appName":"curl","host":"example.com")") + "]", false, 0,
         true},
        {"a program rule that could apply", "[" + rule(R"("appName":"curl")") + "]", false, 1, false},
        {"a port rule before a program rule",
         "[" + rule(R"("port":443)", "allow") + "," + rule(R"("appName":"curl")") + "]", false, 0, true},
    };
    std::uint16_t sourcePort = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRules(QByteArray::fromStdString(c.rules));
        questioner.registered = c.registered;
        owners.lookups = 0;
        verdicts.given.clear();
        const std::size_t asked = questioner.asked.size();
        decider.packet(1, tcpFlow(++sourcePort, 443), t0);
        if (questioner.asked.size() > asked) {
            EXPECT_EQ(questioner.asked.back().app, QStringLiteral("curl"));
            decider.answer(questioner.asked.back().id, false, t0);
        }
        EXPECT_EQ(owners.lookups, c.lookups);
        ASSERT_EQ(verdicts.given.size(), 1u);
        EXPECT_EQ(verdicts.given[0].second, c.accepted);
    }
}

// A program's flow whose program cannot be told: rules naming a program may concern it.
TEST_F(FlowDeciderTest, AnUnknownProgramIsStoppedByABlockRuleThatCouldConcernIt)
{
    owners.executables.clear();
    PacketInfo fromSocket;
    fromSocket.socketUid = 1000;
    PacketInfo kernel;
    kernel.fromSocket = false;
    struct Case {
        const char* name;
        std::string rules;
        PacketInfo info;
        bool registered;
        std::optional<bool> accepted;  // none: asked
    } cases[] = {
        {"a program block rule", "[" + rule(R"("appName":"curl")") + "]", fromSocket, false, false},
        {"the kernel's own packet is no program's", "[" + rule(R"("appName":"curl")") + "]", kernel, false, true},
        {"a program block rule for another port", "[" + rule(R"("appName":"curl","port":80)") + "]", fromSocket, false,
         true},
        {"a program allow rule does not let it through",
         "[" + rule(R"("appName":"curl")", "allow") + "," + rule(R"("port":443)") + "]", fromSocket, false, false},
        {"a program allow rule leaves the question", "[" + rule(R"("appName":"curl")", "allow") + "]", fromSocket, true,
         std::nullopt},
        {"a host rule applies as to anyone",
         "[" + rule(R"("host":"198.18.0.1")", "allow") + "," + rule(R"("appName":"curl")") + "]", fromSocket, false,
         true},
    };
    std::uint16_t sourcePort = 31000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRules(QByteArray::fromStdString(c.rules));
        questioner.registered = c.registered;
        verdicts.given.clear();
        const std::size_t asked = questioner.asked.size();
        decider.packet(1, tcpFlow(++sourcePort, 443), t0, c.info);
        if (!c.accepted) {
            ASSERT_EQ(questioner.asked.size(), asked + 1);
            EXPECT_FALSE(questioner.asked.back().app) << "asked as an unknown application";
            decider.answer(questioner.asked.back().id, true, t0);
            continue;
        }
        EXPECT_EQ(questioner.asked.size(), asked);
        ASSERT_EQ(verdicts.given.size(), 1u);
        EXPECT_EQ(verdicts.given[0].second, *c.accepted);
    }
}

// A socket held by several processes: a block for any of them blocks the flow; otherwise the caller's rule
// decides and the application is asked about the caller.
TEST_F(FlowDeciderTest, EveryProgramHoldingTheSocketIsJudged)
{
    struct Case {
        const char* name;
        std::string rules;
        std::vector<QString> holders;  // the caller first
        std::optional<bool> accepted;  // none: asked about the caller
        const char* logged = nullptr;  // the BLOCKED line's program
        bool unknownHolder = false;    // and a holder whose program cannot be told
    } cases[] = {
        {"a holder whose program cannot be told may be the blocked one",
         "[" + rule(R"("appName":"helper")") + "]",
         {QStringLiteral("/usr/bin/curl")},
         false,
         "?",
         true},
        {"a holder whose program cannot be told leaves an allow rule for the caller",
         "[" + rule(R"("appName":"curl")", "allow") + "]",
         {QStringLiteral("/usr/bin/curl")},
         true,
         nullptr,
         true},
        {"a blocked program holding a socket another program calls on",
         "[" + rule(R"("appName":"helper")") + "]",
         {QStringLiteral("/usr/bin/sleep"), QStringLiteral("/opt/helper")},
         false,
         "helper"},
        {"an allow rule for the caller does not outweigh a block for a holder",
         "[" + rule(R"("appName":"curl")", "allow") + "," + rule(R"("appName":"helper")") + "]",
         {QStringLiteral("/usr/bin/curl"), QStringLiteral("/opt/helper")},
         false,
         "helper"},
        {"the caller's allow rule",
         "[" + rule(R"("appName":"curl")", "allow") + "]",
         {QStringLiteral("/usr/bin/curl"), QStringLiteral("/usr/bin/sleep")},
         true},
        {"no rule for any holder: asked about the caller",
         "[" + rule(R"("appName":"helper")") + "]",
         {QStringLiteral("/usr/bin/curl"), QStringLiteral("/usr/bin/sleep")},
         std::nullopt},
        {"a rule for every program before the program rules",
         "[" + rule(R"("port":443)", "allow") + "," + rule(R"("appName":"helper")") + "]",
         {QStringLiteral("/opt/helper")},
         true},
    };
    questioner.registered = true;
    std::uint16_t sourcePort = 32000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRules(QByteArray::fromStdString(c.rules));
        owners.executables = c.holders;
        owners.unknownHolder = c.unknownHolder;
        verdicts.given.clear();
        lines.clear();
        const std::size_t asked = questioner.asked.size();
        decider.packet(1, tcpFlow(++sourcePort, 443), t0);
        if (!c.accepted) {
            ASSERT_EQ(questioner.asked.size(), asked + 1);
            EXPECT_EQ(questioner.asked.back().app, QStringLiteral("curl"));
            decider.answer(questioner.asked.back().id, true, t0);
            continue;
        }
        ASSERT_EQ(verdicts.given.size(), 1u);
        EXPECT_EQ(verdicts.given[0].second, *c.accepted);
        if (c.logged) {
            EXPECT_EQ(lines.back(),
                      QStringLiteral("7 filter BLOCKED %1 → 198.18.0.1:443").arg(QLatin1String(c.logged)));
        }
    }
}

// The served user's rules and questions concern the served user's flows only.
TEST_F(FlowDeciderTest, OtherUsersAndTheKernelPassAsIfNoFilterRan)
{
    writeRules(QByteArray::fromStdString("[" + rule(R"("port":443)") + "]"));
    questioner.registered = true;
    auto from = [](std::optional<std::uint32_t> uid, bool socket = true) {
        PacketInfo info;
        info.fromSocket = socket;
        info.socketUid = uid;
        return info;
    };
    struct Case {
        const char* name;
        PacketInfo info;
        std::uint16_t port;
        bool accepted;
    } cases[] = {
        {"the served user, blocked", from(kServed), 443, false},
        {"the served user, unmatched: asked", from(kServed), 80, false},
        {"another user", from(65534), 443, true},
        {"another user, unmatched", from(65534), 80, true},
        {"root", from(0), 443, true},
        {"the kernel", from(std::nullopt, false), 443, true},
        {"a queue that cannot tell the uid", from(std::nullopt), 443, false},
    };
    std::uint16_t sourcePort = 33000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        verdicts.given.clear();
        owners.lookups = 0;
        const std::size_t asked = questioner.asked.size();
        decider.packet(1, tcpFlow(++sourcePort, c.port), t0, c.info);
        if (questioner.asked.size() > asked) decider.answer(questioner.asked.back().id, false, t0);
        ASSERT_EQ(verdicts.given.size(), 1u);
        EXPECT_EQ(verdicts.given[0].second, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(questioner.asked.size(), asked) << "never shown to the served user's application";
            EXPECT_EQ(owners.lookups, 0);
        }
    }

    // Their flows are marked to pass, so that their later packets do not come to the queue.
    FakeMarks marks;
    FlowDecider marking{rules, owners, questioner, verdicts, kServed, &names, &marks};
    marking.packet(1, tcpFlow(34000, 443), t0, from(65534));
    EXPECT_EQ(marks.given, (std::vector<FakeMarks::Settled>{{34000, true, false}}));
    EXPECT_EQ(marking.decisions(), 0u);
}

TEST_F(FlowDeciderTest, HostRulesMatchTheNamesAnAddressWasResolvedFrom)
{
    names.add({93, 184, 216, 34}, {QStringLiteral("www.example.com"), QStringLiteral("edge.cdn.net")});
    struct Case {
        const char* name;
        const char* host;
        bool blocked;
    } cases[] = {
        {"the name asked for", "example.com", true},
        {"a name of its CNAME chain", "cdn.net", true},
        {"the address itself", "93.184.216.34", true},
        {"another name", "example.org", false},
    };
    std::uint16_t sourcePort = 32000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRules(QByteArray::fromStdString("[" + rule((std::string(R"("host":")") + c.host + "\"").c_str()) + "]"));
        verdicts.given.clear();
        decider.packet(1, tcpFlow(++sourcePort, 443, {93, 184, 216, 34}), t0);
        ASSERT_EQ(verdicts.given.size(), 1u);
        EXPECT_EQ(verdicts.given[0].second, !c.blocked);
    }
    EXPECT_EQ(owners.lookups, 0) << "host rules need no program";

    // The application is asked about the name, not the address; an unnamed address goes as the address.
    writeRules("[]");
    questioner.registered = true;
    decider.packet(2, tcpFlow(++sourcePort, 443, {93, 184, 216, 34}), t0);
    decider.packet(3, tcpFlow(++sourcePort, 443, {93, 184, 216, 35}), t0);
    ASSERT_EQ(questioner.asked.size(), 2u);
    EXPECT_EQ(questioner.asked[0].host, QStringLiteral("www.example.com"));
    EXPECT_EQ(questioner.asked[1].host, QStringLiteral("93.184.216.35"));
}

// What becomes of an unmatched flow: (registered, sent, answer) → verdict.
TEST_F(FlowDeciderTest, UnmatchedFlowsAreAllowedUnlessTheApplicationSaysBlock)
{
    struct Case {
        const char* name;
        bool registered;
        bool sendWorks;
        std::optional<std::optional<bool>> answer;  // outer none: never answered (time-out)
        bool accepted;
    } cases[] = {
        {"nobody registered", false, true, std::nullopt, true},
        {"question cannot be sent", true, false, std::nullopt, true},
        {"answer block", true, true, std::optional<bool>(false), false},
        {"answer allow", true, true, std::optional<bool>(true), true},
        {"channel ended before an answer", true, true, std::optional<bool>(), true},
        {"no answer within 10 s", true, true, std::nullopt, true},
    };
    std::uint32_t packet = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questioner.registered = c.registered;
        questioner.sendWorks = c.sendWorks;
        verdicts.given.clear();
        const std::size_t asked = questioner.asked.size();
        ++packet;
        decider.packet(packet, tcpFlow(std::uint16_t(41000 + packet), 443), t0);
        if (questioner.asked.size() > asked) {
            EXPECT_TRUE(verdicts.given.empty()) << "held until answered";
            if (c.answer) {
                decider.answer(questioner.asked.back().id, *c.answer, t0 + 1s);
            } else {
                decider.expire(t0 + 9s);
                EXPECT_TRUE(verdicts.given.empty()) << "not before 10 s";
                EXPECT_EQ(decider.nextDeadline(), t0 + 10s);
                decider.expire(t0 + 10s);
            }
        }
        ASSERT_EQ(verdicts.given.size(), 1u);
        EXPECT_EQ(verdicts.given[0], std::make_pair(packet, c.accepted));
        EXPECT_EQ(decider.heldFlows(), 0u);
    }
}

TEST_F(FlowDeciderTest, RetransmitsJoinAHeldFlowAndThenGetItsVerdictForAMinute)
{
    questioner.registered = true;
    const FlowKey flow = tcpFlow(42000, 443);
    decider.packet(1, flow, t0);
    decider.packet(2, flow, t0 + 1s);  // the kernel retried the first packet while we wait
    ASSERT_EQ(questioner.asked.size(), 1u);
    decider.answer(questioner.asked[0].id, false, t0 + 2s);
    EXPECT_EQ(verdicts.given, (std::vector<std::pair<std::uint32_t, bool>>{{1, false}, {2, false}}));

    decider.packet(3, flow, t0 + 30s);
    EXPECT_EQ(questioner.asked.size(), 1u) << "a retransmit is not a new question";
    EXPECT_EQ(verdicts.given.back(), std::make_pair(3u, false));
    EXPECT_EQ(owners.lookups, 1);

    decider.packet(4, flow, t0 + 63s);
    EXPECT_EQ(questioner.asked.size(), 2u) << "after the minute the flow counts as new";

    // A late answer for an expired question changes nothing.
    decider.answer(questioner.asked[0].id, true, t0 + 64s);
    EXPECT_EQ(verdicts.given.size(), 3u);
}

// A verdict is the socket's: the same addresses and ports from another socket (a blocked program that took the
// ports of an allowed program's flow) are judged again within the minute; the judged socket's own retransmits
// are not.
TEST_F(FlowDeciderTest, AnotherSocketOnTheAddressesAndPortsOfAJudgedFlowIsJudgedAgain)
{
    writeRules(rule(R"("appName":"wget")").insert(0, "[").append("]").c_str());
    const FlowKey flow = tcpFlow(40000, 443);
    owners.socket = 7;
    decider.packet(1, flow, t0);  // curl's socket 7: allowed
    decider.packet(2, flow, t0 + 1s);
    EXPECT_EQ(owners.lookups, 1) << "a retransmit of the socket judged";
    owners.socket = 8;
    owners.executables = {QStringLiteral("/usr/bin/wget")};
    decider.packet(3, flow, t0 + 2s);
    EXPECT_EQ(owners.lookups, 2);
    EXPECT_EQ(verdicts.given, (std::vector<std::pair<std::uint32_t, bool>>{{1, true}, {2, true}, {3, false}}));
}

TEST_F(FlowDeciderTest, BeyondTheHeldLimitFlowsPassAndTheStopReleasesEveryHeldFlow)
{
    questioner.registered = true;
    for (std::uint32_t i = 0; i < FlowDecider::kMaxHeldFlows; ++i)
        decider.packet(i, tcpFlow(std::uint16_t(1000 + i), 443), t0);
    EXPECT_EQ(decider.heldFlows(), FlowDecider::kMaxHeldFlows);
    EXPECT_TRUE(verdicts.given.empty());
    lines.clear();
    decider.packet(5000, tcpFlow(9000, 443), t0);
    decider.packet(5001, tcpFlow(9001, 443), t0 + 30s);
    decider.packet(5002, tcpFlow(9002, 443), t0 + 61s);
    EXPECT_EQ(verdicts.given, (std::vector<std::pair<std::uint32_t, bool>>{{5000, true}, {5001, true}, {5002, true}}));
    const auto warnings =
        std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(QLatin1String("4 ")); });
    EXPECT_EQ(warnings, 2) << "at most once a minute";

    verdicts.given.clear();
    decider.stop(t0 + 62s);
    EXPECT_EQ(verdicts.given.size(), FlowDecider::kMaxHeldFlows);
    EXPECT_TRUE(std::all_of(verdicts.given.begin(), verdicts.given.end(), [](auto& v) { return v.second; }));
    EXPECT_EQ(decider.heldFlows(), 0u);
    EXPECT_FALSE(decider.nextDeadline());
}

TEST_F(FlowDeciderTest, EachFlowIsMarkedWithItsVerdictAndJudgedAgainWhenTheRulesChange)
{
    FakeMarks marks;
    FlowDecider marking{rules, owners, questioner, verdicts, kServed, &names, &marks};
    writeRules(kBlockPort80);
    marking.packet(1, tcpFlow(50001, 80), t0);   // the rule blocks
    marking.packet(2, tcpFlow(50002, 443), t0);  // no rule, nobody asked: allowed
    EXPECT_EQ(marks.given, (std::vector<FakeMarks::Settled>{{50001, false, false}, {50002, true, false}}));
    EXPECT_EQ(marking.decisions(), 2u);

    // A mark that could not be written (the flow's entry was not there yet) is written with a later packet of
    // the flow, which the memory of verdicts answers; once written, no more.
    marks.given.clear();
    marks.works = false;
    marking.packet(3, tcpFlow(50003, 443), t0);
    marks.works = true;
    marking.packet(4, tcpFlow(50003, 443), t0 + 1s);
    marking.packet(5, tcpFlow(50003, 443), t0 + 2s);
    EXPECT_EQ(marks.given, (std::vector<FakeMarks::Settled>{{50003, true, false}, {50003, true, false, true}}));
    EXPECT_EQ(marking.decisions(), 3u) << "the later packets were not judged again";

    // New rules: marked flows are judged again, the memory of verdicts is forgotten. The change is seen with
    // the next packet, or by checkRules() when no packet comes.
    writeRules("[" + QByteArray::fromStdString(rule(R"("port":443)")) + "]");
    marking.checkRules();
    EXPECT_EQ(marks.changes, 1);
    marking.checkRules();
    EXPECT_EQ(marks.changes, 1) << "once per change";
    verdicts.given.clear();
    marking.packet(6, tcpFlow(50003, 443), t0 + 3s);
    EXPECT_EQ(verdicts.given, (std::vector<std::pair<std::uint32_t, bool>>{{6, false}})) << "judged by the new rule";
    writeRules("[]");
    marking.packet(7, tcpFlow(50004, 443), t0 + 4s);
    EXPECT_EQ(marks.changes, 2);

    // The user's answer is marked as such; a flow judged again that no rule covers keeps that answer.
    questioner.registered = true;
    marks.given.clear();
    marking.packet(8, tcpFlow(50005, 443), t0 + 5s);
    ASSERT_EQ(questioner.asked.size(), 1u);
    marking.answer(questioner.asked[0].id, false, t0 + 6s);
    marks.entries[50006] = rejudgeMark(markFor(true, true));
    marks.entries[50007] = rejudgeMark(markFor(true, false));
    verdicts.given.clear();
    marking.packet(9, tcpFlow(50006, 443), t0 + 7s);
    marking.packet(10, tcpFlow(50007, 443), t0 + 7s);
    EXPECT_EQ(questioner.asked.size(), 2u) << "only the flow a rule had decided is asked about";
    EXPECT_EQ(verdicts.given, (std::vector<std::pair<std::uint32_t, bool>>{{9, true}}));
    EXPECT_EQ(marks.given, (std::vector<FakeMarks::Settled>{{50005, false, true}, {50006, true, true}}));
}

TEST(FlowMarksTest, MarksKeepTheUsersAnswerThroughARejudging)
{
    for (const bool accept : {false, true})
        for (const bool answered : {false, true}) {
            const std::uint32_t mark = markFor(accept, answered);
            EXPECT_EQ(mark & ~kMarkField, 0u);
            EXPECT_EQ(mark & kMarkVerdictBits, accept ? kMarkAllow : kMarkBlock);
            EXPECT_EQ(rejudgeMark(mark) & kMarkVerdictBits, kMarkRejudge);
            EXPECT_EQ(answerInMark(rejudgeMark(mark)), answered ? std::optional<bool>(accept) : std::nullopt);
        }
}

}  // namespace
}  // namespace tc::filter
