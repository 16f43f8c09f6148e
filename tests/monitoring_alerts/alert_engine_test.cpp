#include "alerts_test_util.h"

#include "monitoring/alerts/alert_engine.h"
#include "monitoring/config/monitoring_store.h"
#include "monitoring/notifications/notification_senders.h"
#include "tests/support/manual_clock.h"

#include <chrono>
#include <limits>

using namespace tc;
using namespace std::chrono_literals;

namespace {

struct Sent {
    QString title, body, identifier, level;
    bool local = false;
};

class RecordingLocal : public LocalNotificationPosting {
public:
    std::vector<Sent>* log = nullptr;
    void post(const QString& title, const QString& body, const QString& identifier) override
    {
        log->push_back({title, body, identifier, QString(), true});
    }
};

class RecordingCompanion : public CompanionNotifying {
public:
    std::vector<Sent>* log = nullptr;
    void send(const QString& title, const QString& body, const QString& level,
              const std::optional<QString>& deeplink) override
    {
        EXPECT_FALSE(deeplink);
        log->push_back({title, body, QString(), level, false});
    }
};

class AlertEngineTest : public ::testing::Test {
protected:
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    test::FakeProfiles profiles;
    test::FakeNetworkCounts network;
    test::FakeUptime uptime;
    test::MemoryLog log;
    ManualClock clock{test::utcTime("2025-06-01T12:00:00Z")};
    std::vector<Sent> sent;
    RecordingLocal local;
    RecordingCompanion companion;
    MonitoringStore store{defaults, profiles, log.logger};
    AlertEngine engine{
        AlertEngine::Services{store, profiles, &network, defaults, local, companion, clock, log.logger, uptime}};

    AlertEngineTest()
    {
        local.log = &sent;
        companion.log = &sent;
    }

    // Switches on the alert rule of `kind` with both levels armed.
    void arm(MetricKind kind, double warning, double critical, AlertComparator comparator = AlertComparator::above,
             bool warningOn = true, bool criticalOn = true)
    {
        MonitorItemConfig item = store.currentConfig().item(kind);
        item.alert = AlertRule{true, comparator, warningOn, warning, criticalOn, critical};
        store.updateItem(item, profiles.profile.id);
    }

    static SnapshotMap cpuAt(double percent)
    {
        CPUTelemetry c;
        c.coreCount = 1;
        c.busyPercent = percent;
        return {{Domain::cpu, c}};
    }

    // Warm-up pass, then evaluations as given.
    void warmUp() { engine.evaluate({}); }
    void at(std::chrono::seconds offset, double cpuPercent)
    {
        clock.setNow(test::utcTime("2025-06-01T12:00:00Z").addSecs(offset.count()));
        engine.evaluate(cpuAt(cpuPercent));
    }
    AlertEngine::BreachState cpuState() { return engine.states()[QStringLiteral("general:cpu")]; }
};

}  // namespace

TEST_F(AlertEngineTest, FirstEvaluationOnlyWarmsUp)
{
    arm(MetricKind::cpu, 50, 90);
    engine.evaluate(cpuAt(100));
    EXPECT_TRUE(engine.hasWarmedUp());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(engine.states().empty());
    engine.evaluate(cpuAt(100));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].identifier, "alert.general.cpu");
    EXPECT_EQ(sent[0].title, "Critical: CPU Usage");
    EXPECT_EQ(sent[0].body, "CPU Usage crossed its threshold (> 90%). Current value: 100%");
    EXPECT_EQ(cpuState().level, AlertSeverity::critical);
}

TEST_F(AlertEngineTest, TransitionsAndCooldown)
{
    // Each scenario: (seconds after start, cpu %) pairs, and the number of notifications expected after each.
    struct Step {
        int t;
        double cpu;
        std::size_t sentAfter;
        std::optional<AlertSeverity> level;
    };
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
    };
    const auto W = AlertSeverity::warning;
    const auto C = AlertSeverity::critical;
    const Scenario scenarios[] = {
        {"steady warning for an hour", {{0, 60, 1, W}, {900, 60, 1, W}, {3600, 61, 1, W}}},
        {"escalation inside cool-down is lost", {{0, 60, 1, W}, {100, 95, 1, C}, {500, 95, 1, C}}},
        {"escalation after cool-down", {{0, 60, 1, W}, {400, 95, 2, C}}},
        {"critical, warning, critical again at 300 s", {{0, 95, 1, C}, {100, 60, 1, W}, {300, 95, 2, C}}},
        {"critical, warning, critical again at 299 s",
         {{0, 95, 1, C}, {100, 60, 1, W}, {299, 95, 1, C}, {300, 60, 1, W}, {600, 95, 2, C}}},
        {"recovery and new breach inside cool-down",
         {{0, 60, 1, W}, {100, 10, 1, std::nullopt}, {200, 60, 1, W}, {400, 95, 2, C}}},
        {"equal to threshold is no breach", {{0, 50, 0, std::nullopt}, {10, 90, 1, W}}},
    };
    for (const Scenario& s : scenarios) {
        sent.clear();
        engine.states().clear();
        arm(MetricKind::cpu, 50, 90);
        warmUp();
        for (const Step& step : s.steps) {
            at(std::chrono::seconds(step.t), step.cpu);
            EXPECT_EQ(sent.size(), step.sentAfter) << s.name << " at " << step.t;
            EXPECT_EQ(cpuState().level, step.level) << s.name << " at " << step.t;
        }
    }
}

TEST_F(AlertEngineTest, LastFiredInTheFutureKeepsSuppressing)
{
    arm(MetricKind::cpu, 50, 90);
    warmUp();
    engine.states()[QStringLiteral("general:cpu")] =
        AlertEngine::BreachState{std::nullopt, test::utcTime("2025-06-01T12:10:00Z")};
    at(0s, 95);
    EXPECT_TRUE(sent.empty());
    at(1s, 10);
    at(899s, 95);  // 299 s past lastFired
    EXPECT_TRUE(sent.empty());
    at(900s, 10);
    at(901s, 95);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(cpuState().lastFired, test::utcTime("2025-06-01T12:15:01Z"));
}

TEST_F(AlertEngineTest, BelowComparatorAndDisarmedLevels)
{
    arm(MetricKind::battery, 20, 10, AlertComparator::below);
    arm(MetricKind::diskUsed, 1, 2, AlertComparator::above, false, false);
    warmUp();
    BatteryTelemetry b;
    b.isAvailable = true;
    b.currentCapacity = 5;
    DiskTelemetry d;
    d.totalBytes = 100;
    d.freeBytes = 1;
    engine.evaluate({{Domain::battery, b}, {Domain::disk, d}});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].title, "Critical: Battery");
    EXPECT_EQ(sent[0].body, "Battery crossed its threshold (< 10%). Current value: 5%");
    const auto disk = engine.states().at(QStringLiteral("general:diskUsed"));
    EXPECT_FALSE(disk.level);  // a state without a level
    EXPECT_FALSE(disk.lastFired);
}

TEST_F(AlertEngineTest, UnavailableValueClearsLevelAndCreatesNoState)
{
    arm(MetricKind::cpu, 50, 90);
    arm(MetricKind::temperature, 50, 90);
    warmUp();
    at(0s, 60);
    EXPECT_FALSE(engine.states().count(QStringLiteral("general:temperature")));
    at(400s, 60);  // unchanged: nothing
    clock.setNow(clock.now().addSecs(10));
    engine.evaluate({});
    EXPECT_FALSE(cpuState().level);
    EXPECT_TRUE(cpuState().lastFired);
    at(800s, 60);  // breached again after the value came back
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(AlertEngineTest, DisabledRulesAndNeverAlertingKindsAreSkipped)
{
    arm(MetricKind::cpu, 50, 90);
    arm(MetricKind::uptime, 1, 2);
    warmUp();
    at(0s, 60);
    MonitorItemConfig cpu = store.currentConfig().item(MetricKind::cpu);
    cpu.alert.enabled = false;
    cpu.enabled = false;
    store.updateItem(cpu, QStringLiteral("general"));
    const auto before = cpuState();
    at(500s, 10);
    EXPECT_EQ(cpuState(), before);  // untouched
    EXPECT_FALSE(engine.states().count(QStringLiteral("general:uptime")));

    // The display flag plays no part.
    cpu.alert.enabled = true;
    store.updateItem(cpu, QStringLiteral("general"));
    engine.states().clear();
    at(501s, 60);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(AlertEngineTest, ProfilesHaveSeparateStatesAndClearingForgets)
{
    arm(MetricKind::cpu, 50, 90);
    profiles.profile.id = QStringLiteral("writer");
    arm(MetricKind::cpu, 50, 90);
    profiles.profile.id = QStringLiteral("general");
    warmUp();
    at(0s, 60);
    profiles.profile.id = QStringLiteral("writer");
    at(1s, 60);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].identifier, "alert.writer.cpu");
    EXPECT_TRUE(engine.states().count(QStringLiteral("writer:cpu")));
    engine.states().clear();
    at(2s, 60);
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(AlertEngineTest, RoutesAndLogLine)
{
    struct Case {
        const char* stored;
        bool local;
        bool companion;
    };
    for (const Case& c : {Case{nullptr, true, false}, Case{"", true, false}, Case{"Both", true, false},
                          Case{"apple", true, false}, Case{"pellostra", false, true}, Case{"both", true, true}}) {
        if (c.stored)
            defaults.setString(QStringLiteral("notifications.routeMode"), QString::fromLatin1(c.stored));
        else
            defaults.remove(QStringLiteral("notifications.routeMode"));
        sent.clear();
        engine.states().clear();
        arm(MetricKind::networkDown, 50, 100);
        if (!engine.hasWarmedUp()) warmUp();
        NetworkTelemetry n;
        n.downRateBytesPerSec = 75.25 * 1048576.0;
        engine.evaluate({{Domain::network, n}});
        std::size_t expected = (c.local ? 1u : 0u) + (c.companion ? 1u : 0u);
        ASSERT_EQ(sent.size(), expected) << (c.stored ? c.stored : "(absent)");
        if (c.local) {
            EXPECT_TRUE(sent.front().local);  // local first
        }
        if (c.companion) {
            EXPECT_EQ(sent.back().level, "warning");
        }
        EXPECT_EQ(sent.front().body, "Download crossed its threshold (> 50.0 MB/s). Current value: 75.2 MB/s");
    }
    const auto lines = log.lines(QStringLiteral("Metric alert fired"));
    ASSERT_EQ(lines.size(), 6u);
    const LogMetadata expected{{"metric", "networkDown"},
                               {"profile", "general"},
                               {"severity", "warning"},
                               {"value", "75.2"},
                               {"threshold", "50.0"}};
    EXPECT_EQ(lines.back().metadata, expected);
    EXPECT_EQ(lines.back().level, LogLevel::info);
}

TEST_F(AlertEngineTest, NetworkCountsComeFromTheContext)
{
    arm(MetricKind::connections, 150, 250);
    warmUp();
    network.talkers = {200, 60};
    engine.evaluate({});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "Connections crossed its threshold (> 250). Current value: 260");
}

TEST(AlertEngineFormat, FormatValueAndLevels)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        MetricKind kind;
        double value;
        const char* text;
    };
    for (const Case& c : {Case{MetricKind::temperature, 84.5, "84°C"}, Case{MetricKind::apps, 30.9, "30 apps"},
                          Case{MetricKind::diskFree, 19.99, "19 GB"}, Case{MetricKind::networkUp, 1.25, "1.2 MB/s"},
                          Case{MetricKind::cpu, 42.5, "43%"}, Case{MetricKind::destinations, 7.5, "8"},
                          Case{MetricKind::heavyApps, inf, "— apps"}, Case{MetricKind::memory, nan, "—%"},
                          Case{MetricKind::networkDown, -inf, "— MB/s"}, Case{MetricKind::lanDevices, 1e30, "—"},
                          Case{MetricKind::temperature, nan, "—°C"}})
        EXPECT_EQ(AlertEngine::formatValue(c.kind, c.value), QString::fromUtf8(c.text)) << c.text;

    const AlertRule above{true, AlertComparator::above, true, 50, true, 90};
    EXPECT_EQ(AlertEngine::levelFor(above, nan), std::nullopt);
    EXPECT_EQ(AlertEngine::levelFor(above, inf), AlertSeverity::critical);
    EXPECT_EQ(AlertEngine::levelFor(above, 90), AlertSeverity::warning);
    const AlertRule below{true, AlertComparator::below, true, 20, true, 10};
    EXPECT_EQ(AlertEngine::levelFor(below, 9), AlertSeverity::critical);
    EXPECT_EQ(AlertEngine::levelFor(below, -inf), AlertSeverity::critical);
    EXPECT_EQ(AlertEngine::levelFor(below, 20), std::nullopt);
    EXPECT_EQ(AlertEngine::breachKey("p", MetricKind::cpu), "p:cpu");
    EXPECT_EQ(AlertEngine::notificationIdentifier("p", MetricKind::cpu), "alert.p.cpu");
}
