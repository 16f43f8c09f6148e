#include "core/logger.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/profiles/profile_manager.h"
#include "diagnosis/wiring/monitoring_adapters.h"
#include "monitoring/alerts/alert_engine.h"
#include "monitoring/config/monitoring_store.h"
#include "monitoring/notifications/notification_senders.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/system_uptime.h"
#include "tests/support/fake_telemetry_provider.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace tc {
namespace {

struct RecordingLocal : LocalNotificationPosting {
    QStringList identifiers;
    void post(const QString&, const QString&, const QString& identifier) override { identifiers << identifier; }
};

struct SilentCompanion : CompanionNotifying {
    void send(const QString&, const QString&, const QString&, const std::optional<QString>&) override {}
};

struct FixedUptime : UptimeSource {
    double uptimeSeconds() const override { return 100; }
};

struct WiringFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ProfileManager profiles{defaults};
    ProfileManagerSource source{profiles};
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    RecordingLocal local;
    SilentCompanion companion;
    FixedUptime uptime;
};

TEST_F(WiringFixture, ProfileSourceFollowsTheManagerAfterTheChangeIsStored)
{
    EXPECT_EQ(source.currentProfile().id, "general");
    EXPECT_EQ(source.currentProfile().expectedAppCount, profiles.currentProfile().expectedAppCount);

    auto context = std::make_unique<QObject>();
    int calls = 0;
    QString seen;
    source.subscribe(context.get(), [&] {
        ++calls;
        seen = source.currentProfile().id;
    });
    EXPECT_EQ(calls, 0) << "the profile current at subscription is not announced";
    const UserProfile developer = *UserProfile::builtIn(QString::fromLatin1(UserProfile::developerId));
    profiles.selectProfile(developer);
    EXPECT_EQ(calls, 0) << "delivered on a later turn";
    ASSERT_TRUE(test::pumpUntil([&] { return calls == 1; }));
    EXPECT_EQ(seen, "developer");
    EXPECT_EQ(source.currentProfile().expectedAppCount, developer.expectedAppCount);

    context.reset();
    profiles.selectProfile(UserProfile::general());
    test::pumpFor(20);
    EXPECT_EQ(calls, 1) << "no call after the context is gone";
}

TEST_F(WiringFixture, DashboardPassesReachTheAlertEngine)
{
    MonitoringStore store(defaults, source, logger);
    AlertEngine engine({store, source, nullptr, defaults, local, companion, clock, logger, uptime});
    AlertEngineEvaluation evaluation(engine);

    // A memory rule that any reading breaches.
    MonitorItemConfig memory = MonitorItemConfig::defaultItem(MetricKind::memory);
    memory.alert.enabled = true;
    memory.alert.warningEnabled = true;
    memory.alert.warningThreshold = 1;
    store.updateItem(memory, QStringLiteral("general"));

    MemoryTelemetry reading;
    reading.totalBytes = 1000;
    reading.usedBytes = 600;
    reading.freeBytes = 400;
    std::vector<TelemetrySnapshot> pass = emptyTelemetryPass();
    for (TelemetrySnapshot& s : pass) {
        if (domainOf(s) == Domain::memory) s = reading;
    }

    DashboardServices s;
    s.provider = std::make_shared<FakeTelemetryProvider>(pass);
    s.profiles = &profiles;
    s.clock = &clock;
    s.defaults = &defaults;
    s.reports = ReportsFolder(dir.file("reports"));
    s.alerts = &evaluation;
    s.homeFolder = dir.path();
    s.loadWorkflowSnapshot = [] { return std::optional<WorkflowSnapshot>(); };
    s.clearWorkflowSnapshot = [] {};
    s.startRefreshLoop = false;
    DashboardStore dashboard(std::move(s));
    ASSERT_TRUE(test::pumpUntil([&] { return dashboard.isStarted(); }));

    auto first = spawn(dashboard.refresh());
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone(); }));
    EXPECT_TRUE(engine.hasWarmedUp());
    EXPECT_TRUE(local.identifiers.isEmpty()) << "the first pass only warms the engine up";

    auto second = spawn(dashboard.refresh());
    ASSERT_TRUE(test::pumpUntil([&] { return second.isDone(); }));
    EXPECT_EQ(local.identifiers, QStringList{QStringLiteral("alert.general.memory")});
    auto flush = spawn(dashboard.flushReportWrites());
    ASSERT_TRUE(test::pumpUntil([&] { return flush.isDone(); }));
}

}  // namespace
}  // namespace tc
