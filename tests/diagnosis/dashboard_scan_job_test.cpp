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

#include <deque>
#include <stdexcept>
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

struct ScanJobFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ProfileManager profiles{defaults};
    ManualClock clock;
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    std::deque<std::vector<ScanEvent>> scripts;
    int engineCancels = 0;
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
        s.cancelEngineScan = [this] { ++engineCancels; };
        s.progressiveScan = [this](bool, std::function<Task<void>(ScanEvent)> sink) {
            const Failure f = std::exchange(failure, Failure::none);
            if (f == Failure::throwsAtStart) throw std::runtime_error("engine refused");
            if (f == Failure::taskThrows) return throwingScan(std::move(sink));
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
