#include "diagnosis/dashboard/alert_evaluating.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/fake_telemetry_provider.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tc {
namespace {

Task<void> scripted(std::vector<ScanEvent> events, std::function<Task<void>(ScanEvent)> sink)
{
    for (ScanEvent& e : events) {
        Task<void> step = sink(std::move(e));
        co_await std::move(step);
    }
}

ScanEvent scanEvent(const QString& id, ScanPhase phase)
{
    ScanEvent e;
    e.scanId = id;
    e.result.phase = phase;
    WorkflowSnapshot snapshot;
    e.result.snapshot = snapshot;
    DetectedWorkflow w;
    w.id = id;
    e.result.workflows = {w};
    return e;
}

// A scan that delivers its first event, then fails (as a scan cut short by a cancel may).
Task<void> throwingScan(std::function<Task<void>(ScanEvent)> sink)
{
    Task<void> step = sink(scanEvent("X", ScanPhase::fast));
    co_await std::move(step);
    throw std::runtime_error("scan cancelled");
}

// A scan that delivers its fast phase, runs until the engine is told to stop, then still sends a late event
// (as an engine winding down may).
Task<void> scanUntilStopped(std::function<Task<void>(ScanEvent)> sink, std::shared_ptr<std::atomic<bool>> stopped)
{
    Task<void> first = sink(scanEvent("B", ScanPhase::fast));
    co_await std::move(first);
    auto wait = [stopped] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stopped->load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    };
    const bool waited = co_await runOffMain(QoS::utility, std::move(wait));
    (void)waited;
    ScanEvent late = scanEvent("B", ScanPhase::complete);
    late.result.workflows[0].id = QStringLiteral("late");
    Task<void> last = sink(std::move(late));
    co_await std::move(last);
}

struct ScanJobFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ProfileManager profiles{defaults};
    ManualClock clock;
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    std::deque<std::vector<ScanEvent>> scripts;
    int engineCancels = 0;
    std::shared_ptr<std::atomic<bool>> engineStopped = std::make_shared<std::atomic<bool>>(false);
    bool runsUntilStopped = false;  // the next scan is scanUntilStopped
    enum class Failure { none, throwsAtStart, taskThrows };
    Failure failure = Failure::none;  // how the next scan fails
    bool withJobCentre = true;

    std::unique_ptr<DashboardStore> make()
    {
        defaults.setBool("storage.autoScanOnLaunch", false);
        DashboardServices s;
        s.provider = std::make_shared<FakeTelemetryProvider>(emptyTelemetryPass());
        s.profiles = &profiles;
        s.clock = &clock;
        s.defaults = &defaults;
        s.reports = ReportsFolder(dir.file("reports"));
        s.alerts = &NoAlertEvaluation::shared();
        s.homeFolder = dir.path();
        s.startRefreshLoop = false;
        s.cancelEngineScan = [this] {
            ++engineCancels;
            *engineStopped = true;
        };
        s.progressiveScan = [this](bool, std::function<Task<void>(ScanEvent)> sink) {
            const Failure f = std::exchange(failure, Failure::none);
            if (f == Failure::throwsAtStart) throw std::runtime_error("engine refused");
            if (f == Failure::taskThrows) return throwingScan(std::move(sink));
            if (std::exchange(runsUntilStopped, false)) return scanUntilStopped(std::move(sink), engineStopped);
            std::vector<ScanEvent> events = scripts.empty() ? std::vector<ScanEvent>{} : scripts.front();
            if (!scripts.empty()) scripts.pop_front();
            return scripted(std::move(events), std::move(sink));
        };
        s.jobs = withJobCentre ? jobs.get() : nullptr;
        auto store = std::make_unique<DashboardStore>(std::move(s));
        DashboardStore* raw = store.get();
        EXPECT_TRUE(test::pumpUntil([raw] { return raw->isStarted(); }));
        return store;
    }
};

TEST_F(ScanJobFixture, CompleteScanRunsAsOneDiskScanJob)
{
    auto store = make();
    scripts.push_back({scanEvent("A", ScanPhase::fast), scanEvent("A", ScanPhase::complete)});
    auto handle = spawn(store->startWorkflowScan(true));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 10000));
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_EQ(jobs->jobs()[0].kind, JobKind::diskScan);
    EXPECT_EQ(jobs->jobs()[0].state, JobState::completed);
    EXPECT_FALSE(store->isScanningWorkflows());
    EXPECT_FALSE(store->activeScanId());
    EXPECT_TRUE(std::holds_alternative<StorageScanState::Completed>(store->scanState().value()));
    EXPECT_TRUE(store->hasDetectedWorkflows());
}

TEST_F(ScanJobFixture, ScanStoppedWithoutCompleteIsLetGoSoTheNextScanApplies)
{
    auto store = make();
    scripts.push_back({scanEvent("A", ScanPhase::fast)});  // cancelled in its deep phase: no complete event
    auto first = spawn(store->startWorkflowScan(true));
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone(); }, 10000));
    EXPECT_FALSE(store->activeScanId());
    EXPECT_FALSE(store->isScanningWorkflows());
    EXPECT_FALSE(store->currentScanMode());
    EXPECT_TRUE(std::holds_alternative<StorageScanState::Idle>(store->scanState().value()));

    scripts.push_back({scanEvent("B", ScanPhase::fast), scanEvent("B", ScanPhase::complete)});
    auto second = spawn(store->startWorkflowScan(true));
    ASSERT_TRUE(test::pumpUntil([&] { return second.isDone(); }, 10000));
    const auto* completed = std::get_if<StorageScanState::Completed>(&store->scanState().value());
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->scanId, "B");
}

// A scan that fails ends its job (the worker is not left waiting on the disk-scan lane), is let go, and the
// next scan runs.
TEST_F(ScanJobFixture, AScanThatThrowsEndsItsJobAndLetsTheNextOneRun)
{
    for (const Failure f : {Failure::throwsAtStart, Failure::taskThrows}) {
        SCOPED_TRACE(int(f));
        auto store = make();
        const size_t before = jobs->jobs().size();
        failure = f;
        auto first = spawn(store->startWorkflowScan(true));
        ASSERT_TRUE(test::pumpUntil([&] { return first.isDone(); }, 10000));
        ASSERT_EQ(jobs->jobs().size(), before + 1);
        EXPECT_NE(jobs->jobs().back().state, JobState::running);
        EXPECT_FALSE(store->isScanningWorkflows());
        EXPECT_FALSE(store->activeScanId());

        scripts.push_back({scanEvent("B", ScanPhase::fast), scanEvent("B", ScanPhase::complete)});
        auto second = spawn(store->startWorkflowScan(true));
        ASSERT_TRUE(test::pumpUntil([&] { return second.isDone(); }, 10000));
        EXPECT_TRUE(std::holds_alternative<StorageScanState::Completed>(store->scanState().value()));
    }
}

DetectedWorkflowRef firstWorkflow(const DashboardStore& store)
{
    const auto it = store.snapshots().find(Domain::disk);
    if (it == store.snapshots().end()) return nullptr;
    const auto* disk = std::get_if<DiskTelemetry>(&it->second);
    return disk && !disk->detectedWorkflows.empty() ? disk->detectedWorkflows.front() : nullptr;
}

// Cancel on the storage screen: the store is idle at once, the job ends cancelled after stopping the engine's
// scan, what the scan published before stays and what it sends afterwards changes nothing; a new scan runs.
TEST_F(ScanJobFixture, ACancelledScanIsLetGoAtOnceAndItsJobEndsCancelled)
{
    auto store = make();
    runsUntilStopped = true;
    auto scan = spawn(store->startWorkflowScan(true));
    ASSERT_TRUE(test::pumpUntil([&] { return store->activeScanId() == QStringLiteral("B"); }));
    ASSERT_TRUE(firstWorkflow(*store));
    EXPECT_EQ(firstWorkflow(*store)->id, QStringLiteral("B"));
    EXPECT_TRUE(store->isScanningWorkflows());

    store->cancelWorkflowScan();
    EXPECT_FALSE(store->isScanningWorkflows());
    EXPECT_FALSE(store->activeScanId());
    EXPECT_FALSE(store->currentScanMode());
    EXPECT_TRUE(std::holds_alternative<StorageScanState::Idle>(store->scanState().value()));
    ASSERT_TRUE(test::pumpUntil([&] { return scan.isDone(); }, 10000));
    EXPECT_TRUE(engineStopped->load());
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_EQ(jobs->jobs()[0].state, JobState::cancelled);
    EXPECT_FALSE(store->isScanningWorkflows());
    EXPECT_TRUE(std::holds_alternative<StorageScanState::Idle>(store->scanState().value()));
    EXPECT_EQ(firstWorkflow(*store)->id, QStringLiteral("B"));  // the late event was not applied

    store->cancelWorkflowScan();  // nothing runs: nothing changes
    EXPECT_EQ(jobs->jobs().size(), 1u);
    scripts.push_back({scanEvent("C", ScanPhase::fast), scanEvent("C", ScanPhase::complete)});
    auto next = spawn(store->startWorkflowScan(true));
    ASSERT_TRUE(test::pumpUntil([&] { return next.isDone(); }, 10000));
    EXPECT_TRUE(std::holds_alternative<StorageScanState::Completed>(store->scanState().value()));
}

// A scan waiting for its lane behind another disk scan is cancelled without ever starting.
TEST_F(ScanJobFixture, AScanCancelledWhileItWaitsForItsLaneNeverStarts)
{
    auto store = make();
    auto gateOpen = std::make_shared<std::promise<void>>();
    auto opened = std::make_shared<std::shared_future<void>>(gateOpen->get_future().share());
    auto blocker =
        spawn(jobs->runBoolJob(JobKind::diskScan, "other", [opened](const ProgressHandle&, const CancelProbe&) {
            opened->wait();
            return true;
        }));
    ASSERT_TRUE(test::pumpUntil([&] { return jobs->isLaneBusy(JobKind::diskScan); }));
    scripts.push_back({scanEvent("A", ScanPhase::fast), scanEvent("A", ScanPhase::complete)});
    auto scan = spawn(store->startWorkflowScan(true));
    ASSERT_TRUE(test::pumpUntil([&] { return jobs->laneWaiterCount(JobKind::diskScan) == 1; }));
    EXPECT_TRUE(store->isScanningWorkflows());

    store->cancelWorkflowScan();
    EXPECT_FALSE(store->isScanningWorkflows());
    EXPECT_EQ(jobs->jobs()[0].state, JobState::cancelled);
    gateOpen->set_value();
    ASSERT_TRUE(test::pumpUntil([&] { return scan.isDone() && blocker.isDone(); }, 10000));
    EXPECT_EQ(scripts.size(), 1u);  // the scan never ran
    EXPECT_FALSE(store->isScanningWorkflows());
}

TEST_F(ScanJobFixture, WithoutAJobCentreNoScanStartsAndNothingStaysActive)
{
    withJobCentre = false;
    auto store = make();
    scripts.push_back({scanEvent("A", ScanPhase::fast), scanEvent("A", ScanPhase::complete)});
    auto handle = spawn(store->startWorkflowScan(true));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 10000));
    EXPECT_FALSE(handle.error());
    EXPECT_FALSE(store->isScanningWorkflows());
    EXPECT_FALSE(store->currentScanMode());
}

}  // namespace
}  // namespace tc
