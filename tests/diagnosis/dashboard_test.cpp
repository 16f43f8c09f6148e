#include "core/l10n.h"
#include "diagnosis/dashboard/alert_evaluating.h"
#include "diagnosis/dashboard/dashboard_changes.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/dashboard/workflow_conversion.h"
#include "diagnosis/profiles/profile_manager.h"
#include "diagnosis_test_util.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/fake_telemetry_provider.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"
#include "tests/support/looked_up_english.h"

#include <QFile>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <stdexcept>

#include <atomic>
#include <future>

namespace tc {
namespace {

using dashboard::SnapshotMap;

TEST(DashboardChanges, ToleranceTable)
{
    const qint64 total = 17179869184LL;
    auto disk = [](qint64 free) {
        DiskTelemetry d;
        d.freeBytes = free;
        return TelemetrySnapshot(d);
    };
    auto memory = [](qint64 free, std::optional<MemoryPressureLevel> level) {
        MemoryTelemetry m;
        m.totalBytes = total;
        m.freeBytes = free;
        m.pressureLevel = level;
        return TelemetrySnapshot(m);
    };
    auto cpu = [](double load) {
        CPUTelemetry c;
        c.load1 = load;
        return TelemetrySnapshot(c);
    };
    auto net = [](double down) {
        NetworkTelemetry n;
        n.downRateBytesPerSec = down;
        return TelemetrySnapshot(n);
    };
    auto battery = [](std::optional<qint64> charge, bool charging) {
        BatteryTelemetry b;
        b.currentCapacity = charge;
        b.isCharging = charging;
        b.cycleCount = charging ? 1 : 2;
        return TelemetrySnapshot(b);
    };
    auto energy = [](std::optional<double> temp) {
        EnergyTelemetry e;
        if (temp) {
            ThermalTelemetry t;
            ThermalSensor s;
            s.temperature = *temp;
            s.category = ThermalSensor::SensorCategory::other;
            t.sensors = {s};
            e.thermalData = t;
        }
        return TelemetrySnapshot(e);
    };
    struct Case {
        Domain domain;
        TelemetrySnapshot a, b;
        bool unchanged;
    } cases[] = {
        {Domain::disk, disk(0), disk(10'000'000), true},
        {Domain::disk, disk(0), disk(10'000'001), false},
        {Domain::memory, memory(0, {}), memory(171798691, {}), true},
        {Domain::memory, memory(0, {}), memory(171798692, {}), false},
        {Domain::memory, memory(0, {}), memory(0, MemoryPressureLevel::nominal), false},
        {Domain::cpu, cpu(0.5), cpu(0.6), true},
        {Domain::cpu, cpu(0.5), cpu(0.65), false},
        {Domain::cpu, cpu(std::nan("")), cpu(5), true},
        {Domain::network, net(0), net(10000.0), true},
        {Domain::network, net(0), net(10000.5), false},
        {Domain::energy, energy({}), energy({}), true},
        {Domain::energy, energy(55), energy({}), false},
        {Domain::battery, battery({}, false), battery({}, false), true},
        {Domain::battery, battery(50, false), battery(50, true), false},
        {Domain::apps, AppsTelemetry{}, AppsTelemetry{}, false},
        {Domain::startup, StartupTelemetry{}, StartupTelemetry{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dashboard::snapshotsUnchanged({{c.domain, c.a}}, {{c.domain, c.b}}), c.unchanged)
            << rawText(c.domain).toStdString();
    }
    EXPECT_TRUE(dashboard::snapshotsUnchanged({}, {}));
    EXPECT_FALSE(dashboard::snapshotsUnchanged({{Domain::cpu, cpu(1)}}, {}));
    EXPECT_FALSE(dashboard::snapshotsUnchanged({{Domain::cpu, cpu(1)}}, {{Domain::disk, disk(0)}}));

    DomainReport green;
    green.domain = Domain::cpu;
    green.status = DomainStatus::green;
    DomainReport greenOther = green;
    greenOther.metrics.push_back(Metric{});
    DomainReport yellow = green;
    yellow.status = DomainStatus::yellow;
    EXPECT_TRUE(dashboard::reportStatusesUnchanged({green}, {greenOther}));
    EXPECT_FALSE(dashboard::reportStatusesUnchanged({green}, {yellow}));
    EXPECT_TRUE(dashboard::reportStatusesUnchanged({}, {}));
}

TEST(DashboardChanges, CapturedState)
{
    CPUTelemetry cpu;
    cpu.load1 = 2.5;  // a load average, not a share of time
    cpu.coreCount = 0;
    cpu.busyPercent = 64.0;
    DiskTelemetry disk;
    MemoryTelemetry memory;
    for (int i = 0; i < 12; ++i)
        memory.topProcesses.push_back(makeProcessUsage(i, "p", i == 0 ? std::nullopt : std::optional<double>(i), "MB",
                                                       std::nullopt, ProcessType::unknown));
    const auto s = dashboard::buildCapturedState(
        {{Domain::cpu, cpu}, {Domain::disk, disk}, {Domain::memory, memory}, {Domain::network, NetworkTelemetry{}}});
    EXPECT_EQ(s.cpu->usagePercent, 64.0);
    EXPECT_EQ(s.disk->usedPercent, 0);
    EXPECT_EQ(s.memory->topProcesses.size(), 5u);
    EXPECT_EQ(s.memory->topProcesses[0].value, 0);
    EXPECT_FALSE(s.battery);
    EXPECT_FALSE(s.network);
}

TEST(DashboardScanTexts, AgeAndConversion)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC);
    struct Case {
        qint64 msAgo;
        const char* text;
    } cases[] = {
        {59900, "just now"},   {60000, "1m ago"},    {3599000, "59m ago"},   {3600000, "1h ago"},
        {86399000, "23h ago"}, {86400000, "1d ago"}, {864000000, "10d ago"}, {-5000, "just now"},
    };
    for (const Case& c : cases) EXPECT_EQ(dashboard::scanAgeText(now.addMSecs(-c.msAgo), now), c.text) << c.msAgo;
    EXPECT_FALSE(dashboard::scanAgeText(std::nullopt, now));

    SourceSnapshotData source;
    source.id = "s";
    source.name = "S";
    source.path = "/p";
    source.sizeBytes = 500;
    source.delta7Days = 200;
    const auto converted = dashboard::sourceFromSnapshotData(source);
    EXPECT_EQ(converted.size7DaysAgo, 300);
    EXPECT_FALSE(converted.size30DaysAgo);
    EXPECT_FALSE(converted.topSubfolders);
    EXPECT_TRUE(converted.definition.isAbsolute);

    WorkflowSnapshot snapshot;
    WorkflowSnapshotData data;
    data.id = "w";
    data.workflowId = "not-in-catalogue";
    data.name = "Mine";
    data.sources = {source};
    snapshot.workflows = {data};
    const auto workflows = dashboard::workflowsFromSnapshot(snapshot);
    ASSERT_EQ(workflows.size(), 1u);
    EXPECT_EQ(workflows[0]->workflow.domain, WorkflowDomain::system);
    EXPECT_EQ(workflows[0]->workflow.explanation, "Custom: Mine");
    EXPECT_TRUE(workflows[0]->workflow.sources.empty());

    // A volume that could not be measured is marked, so it never reads as a full disk.
    const auto unmeasured =
        dashboard::homeDiskTelemetry(dashboard::readVolumeSize(QStringLiteral("/nonexistent/folder")), {});
    EXPECT_EQ(test::englishOf(unmeasured.unavailableReason), "Home volume size unavailable.");
    const auto measured = dashboard::homeDiskTelemetry({1000, 400, std::nullopt}, {});
    EXPECT_FALSE(measured.unavailableReason);
    EXPECT_EQ(measured.freeBytes, 400);
}

struct CountingAlerts : AlertEvaluating {
    int count = 0;
    void evaluate(const std::map<Domain, TelemetrySnapshot>&) override { ++count; }
};

struct StoreFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ProfileManager profiles{defaults};
    ManualClock clock;
    CountingAlerts alerts;
    std::shared_ptr<FakeTelemetryProvider> provider = std::make_shared<FakeTelemetryProvider>(emptyTelemetryPass());
    std::optional<WorkflowSnapshot> persisted;
    std::atomic<QThread*> loadThread{nullptr};  // where the start-up loaded the stored snapshot
    int clears = 0;

    std::unique_ptr<DashboardStore> make(std::shared_ptr<TelemetryProviding> otherProvider = nullptr,
                                         bool refreshLoop = false)
    {
        DashboardServices s;
        s.provider = otherProvider ? otherProvider : provider;
        s.profiles = &profiles;
        s.clock = &clock;
        s.defaults = &defaults;
        s.reports = ReportsFolder(dir.file("reports"));
        s.alerts = &alerts;
        s.homeFolder = dir.path();
        s.loadWorkflowSnapshot = [this] {
            loadThread = QThread::currentThread();
            return persisted;
        };
        s.clearWorkflowSnapshot = [this] { ++clears; };
        s.startRefreshLoop = refreshLoop;
        auto store = std::make_unique<DashboardStore>(std::move(s));
        DashboardStore* raw = store.get();
        EXPECT_TRUE(test::pumpUntil([raw] { return raw->isStarted(); }));
        return store;
    }

    void refresh(DashboardStore& store)
    {
        auto handle = spawn(store.refresh());
        ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
        test::pumpFor(20);
    }
};

TEST_F(StoreFixture, FirstPassPublishesWritesAndAlerts)
{
    auto store = make();
    EXPECT_TRUE(store->snapshots().empty());
    EXPECT_TRUE(store->reports().empty());
    int willChange = 0;
    QObject::connect(store.get(), &DashboardStore::reportsWillChange, [&] { ++willChange; });
    refresh(*store);
    EXPECT_EQ(store->snapshots().size(), 8u);
    EXPECT_EQ(store->reports().size(), 7u);
    EXPECT_EQ(willChange, 1);
    EXPECT_EQ(alerts.count, 1);
    auto flush = spawn(store->flushReportWrites());
    ASSERT_TRUE(test::pumpUntil([&] { return flush.isDone(); }));
    EXPECT_TRUE(QFile::exists(dir.file("reports/telemetry.json")));
    EXPECT_TRUE(QFile::exists(dir.file("reports/panel-telemetry.json")));
    const auto entries = test::logsWithMessage("Dashboard refresh");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(test::metadataValue(entries.back(), "snapshotsChanged"), "true");

    // A profile change re-diagnoses without collecting.
    const int fetches = provider->fetchCount;
    const auto oldId = store->reports()[0].id;
    profiles.selectProfile(*UserProfile::builtIn("developer"));
    ASSERT_TRUE(test::pumpUntil([&] { return store->reports()[0].id != oldId; }));
    EXPECT_EQ(provider->fetchCount, fetches);
    EXPECT_EQ(alerts.count, 1);
}

TEST_F(StoreFixture, OverlappingRefreshesRunOneAfterAnother)
{
    auto store = make();
    auto first = spawn(store->refresh());
    auto second = spawn(store->refresh());
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone() && second.isDone(); }));
    test::pumpFor(20);
    EXPECT_EQ(provider->fetchCount, 2);
    EXPECT_EQ(alerts.count, 2);
}

// The start-up reads the stored snapshot and the cached telemetry off the main thread.
TEST_F(StoreFixture, StartUpLoadsOffTheMainThread)
{
    auto store = make();
    ASSERT_NE(loadThread.load(), nullptr);
    EXPECT_NE(loadThread.load(), QThread::currentThread());
}

// A provider whose passes wait until the test lets them finish, each reporting its pass number as the load.
class HeldProvider final : public TelemetryProviding {
public:
    std::atomic<int> started{0};
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::shared_ptr<std::promise<void>>> releases{std::make_shared<std::promise<void>>(),
                                                              std::make_shared<std::promise<void>>()};

    Task<std::vector<TelemetrySnapshot>> fetchSnapshots() override
    {
        const int pass = started.fetch_add(1);
        if (running.fetch_add(1) > 0) overlapped = true;
        auto release = std::make_shared<std::shared_future<void>>(releases.at(size_t(pass))->get_future());
        auto wait = [release] { release->wait(); };
        co_await runOffMain(QoS::utility, std::move(wait));
        running.fetch_sub(1);
        CPUTelemetry cpu;
        cpu.load1 = pass + 1;
        co_return std::vector<TelemetrySnapshot>{TelemetrySnapshot(cpu)};
    }
};

// Two refreshes asked for at once: the second pass starts only after the first is published, and the newer
// collection is the one that stays.
TEST_F(StoreFixture, OverlappingRefreshesNeverFetchAtOnce)
{
    auto held = std::make_shared<HeldProvider>();
    auto store = make(held);
    auto first = spawn(store->refresh());
    auto second = spawn(store->refresh());
    ASSERT_TRUE(test::pumpUntil([&] { return held->started == 1; }));
    test::pumpFor(50);
    EXPECT_EQ(held->started, 1);  // the second waits for the first
    held->releases[0]->set_value();
    ASSERT_TRUE(test::pumpUntil([&] { return held->started == 2; }));
    held->releases[1]->set_value();
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone() && second.isDone(); }));
    EXPECT_FALSE(held->overlapped);
    const auto it = store->snapshots().find(Domain::cpu);
    ASSERT_NE(it, store->snapshots().end());
    const auto* cpu = std::get_if<CPUTelemetry>(&it->second);
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->load1, 2.0);
}

// A provider whose first pass fails with an exception.
class FailingOnceProvider final : public TelemetryProviding {
public:
    int fetchCount = 0;
    Task<std::vector<TelemetrySnapshot>> fetchSnapshots() override
    {
        if (++fetchCount == 1) throw std::runtime_error("collector failed");
        co_return emptyTelemetryPass();
    }
};

// A pass that throws hands the gate on: the next pass (asked for directly or by the refresh loop) still runs.
TEST_F(StoreFixture, APassThatThrowsNeitherBlocksLaterPassesNorEndsTheLoop)
{
    {
        auto failing = std::make_shared<FailingOnceProvider>();
        auto store = make(failing);
        auto first = spawn(store->refresh());
        ASSERT_TRUE(test::pumpUntil([&] { return first.isDone(); }));
        EXPECT_TRUE(first.error());
        auto second = spawn(store->refresh());
        ASSERT_TRUE(test::pumpUntil([&] { return second.isDone(); }, 2000));
        EXPECT_EQ(failing->fetchCount, 2);
        EXPECT_EQ(store->snapshots().size(), 8u);
    }
    auto failing = std::make_shared<FailingOnceProvider>();
    auto store = make(failing, true);
    ASSERT_TRUE(test::pumpUntil([&] { return failing->fetchCount == 1; }));
    test::pumpFor(20);
    clock.advance(std::chrono::seconds(15));
    ASSERT_TRUE(test::pumpUntil([&] { return failing->fetchCount == 2; }, 2000));
    EXPECT_FALSE(test::logsWithMessage("Dashboard refresh failed").empty());
    store->stopRefreshLoop();
    store.reset();
    test::pumpFor(50);  // the cancelled sleep lets go of the fixture's clock before the fixture goes
}

TEST_F(StoreFixture, CachedWorkflowsSurvivePassesAndClearing)
{
    WorkflowSnapshot snapshot;
    snapshot.timestamp = clock.now();
    WorkflowSnapshotData data;
    data.id = "w";
    data.workflowId = "unknown-tool";
    data.name = "Tool";
    SourceSnapshotData source;
    source.id = "s";
    source.path = dir.file("s");
    source.sizeBytes = 10;
    data.sources = {source};
    snapshot.workflows = {data};
    persisted = snapshot;
    auto store = make();
    ASSERT_TRUE(store->lastSnapshot());
    EXPECT_EQ(store->lastCompleteTime(), snapshot.timestamp);
    EXPECT_TRUE(store->scanState().hasCachedSnapshot());
    EXPECT_TRUE(store->hasDetectedWorkflows());
    EXPECT_FALSE(store->needsWorkflowScan());
    refresh(*store);
    EXPECT_TRUE(store->hasDetectedWorkflows());

    auto clear = spawn(store->clearCachedSnapshot());
    ASSERT_TRUE(test::pumpUntil([&] { return clear.isDone(); }));
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(store->lastSnapshot());
    EXPECT_FALSE(store->hasDetectedWorkflows());
    EXPECT_TRUE(store->needsWorkflowScan());
}

ScanEvent event(const QString& id, ScanPhase phase, bool throttled = false)
{
    ScanEvent e;
    e.scanId = id;
    e.result.phase = phase;
    e.result.wasThrottled = throttled;
    e.result.snapshot = WorkflowSnapshot{};
    return e;
}

TEST_F(StoreFixture, ScanEventsAndStaleOnes)
{
    auto store = make();
    store->handleScanEvent(event("A", ScanPhase::fast));
    EXPECT_EQ(store->activeScanId(), "A");
    EXPECT_EQ(store->scanStatusText(), L10n::string("status.scanning"));
    EXPECT_FALSE(std::get<StorageScanState::Scanning>(store->scanState().value()).hasCachedSnapshot);
    EXPECT_FALSE(store->needsWorkflowScan());
    store->handleScanEvent(event("B", ScanPhase::complete));
    EXPECT_EQ(store->activeScanId(), "A");
    EXPECT_FALSE(test::logsWithMessage("Ignoring stale scan event").empty());
    store->handleScanEvent(event("A", ScanPhase::deep));
    EXPECT_TRUE(store->isRefining());
    store->handleScanEvent(event("A", ScanPhase::complete));
    EXPECT_FALSE(store->activeScanId());
    EXPECT_FALSE(store->isScanningWorkflows());
    EXPECT_EQ(store->lastScanAgeText(), "just now");

    store->handleScanEvent(event("T", ScanPhase::complete, true));
    EXPECT_FALSE(store->isScanningWorkflows());
    const auto done = test::logsWithMessage("Scan completed");
    EXPECT_EQ(test::metadataValue(done.back(), "workflowCount"), "0");
}

}  // namespace
}  // namespace tc
