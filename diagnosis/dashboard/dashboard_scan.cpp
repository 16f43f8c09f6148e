// The workflow storage scan half of the dashboard store: the scan job, its events, the published scan
// state, the status texts and the clearing of the cached snapshot.

#include "core/l10n.h"
#include "core/logger.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "monitoring/jobs/job_center.h"
#include "monitoring/jobs/job_registration_watch.h"
#include "platform/clock.h"

#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tc {

// What one scan job saw, shared by its body (worker thread), its sink and the store (main thread).
struct ScanJobRecord {
    quint64 generation = 0;
    std::atomic<bool> bodyStarted{false};
    // Main thread only: the scan ids this job's events carried, and those that reached `complete`.
    std::optional<QString> lastScanId;
    QSet<QString> completedIds;
    // Main thread only: the job's id once the job centre registered it, and whether the store cancelled it.
    std::optional<QUuid> jobId;
    bool cancelled = false;
};

namespace {

// A one-shot signal a worker thread waits for.
struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    void signal()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        cv.notify_all();
    }
    // Waits up to `ms`; true once signalled.
    bool waitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
    }
};

double progressOf(ScanPhase phase)
{
    switch (phase) {
    case ScanPhase::fast: return 0.4;
    case ScanPhase::deep: return 0.8;
    case ScanPhase::complete: return 1.0;
    }
    return 1.0;
}

// Runs `fn` on the main thread and waits for it (worker threads only).
void runOnMainAndWait(std::function<void()> fn)
{
    auto done = std::make_shared<Completion>();
    MainExecutor::post([fn = std::move(fn), done] {
        fn();
        done->signal();
    });
    while (!done->waitFor(100)) {}
}

}  // namespace

Task<void> dashboardScanSink(QPointer<DashboardStore> weak, ScanEvent event, ProgressHandle progress,
                             std::shared_ptr<ScanJobRecord> record, QString home)
{
    if (record->cancelled) co_return;  // the scan was let go of; what it still sends changes nothing
    progress.report(progressOf(event.result.phase), std::nullopt);
    if (!weak) co_return;
    record->lastScanId = event.scanId;
    if (event.result.phase == ScanPhase::complete) record->completedIds.insert(event.scanId);
    dashboard::VolumeSize volume;
    const bool needsDiskEntry =
        !weak->snapshots().count(Domain::disk) && !event.result.wasThrottled && !event.result.workflows.empty();
    if (needsDiskEntry) {
        auto measure = [home] { return dashboard::readVolumeSize(home); };
        volume = co_await runOffMain(QoS::utility, std::move(measure));
        if (!weak || record->cancelled) co_return;
    }
    weak->handleScanEvent(event, volume);
}

Task<void> dashboardScanRun(QPointer<DashboardStore> weak, bool force, ProgressHandle progress,
                            std::shared_ptr<ScanJobRecord> record, std::shared_ptr<Completion> done,
                            std::function<Task<void>(bool, std::function<Task<void>(ScanEvent)>)> scan, QString home)
{
    std::function<Task<void>(ScanEvent)> sink = [weak, progress, record, home](ScanEvent event) {
        return dashboardScanSink(weak, std::move(event), progress, record, home);
    };
    // The job's worker waits for this signal: it is given however the scan ends (also by an exception, as a
    // cancelled scan may end, or with the task destroyed), else the worker would wait for ever holding the lane.
    struct SignalOnExit {
        std::shared_ptr<Completion> done;
        ~SignalOnExit() { done->signal(); }
    } signalOnExit{done};
    try {
        if (!scan) throw std::bad_function_call();
        Task<void> running = scan(force, std::move(sink));
        co_await std::move(running);
    } catch (const std::exception& e) {
        TesmirLogger::shared().error(LogCategory::scan, QStringLiteral("Workflow scan failed"),
                                     ErrorInfo{QStringLiteral("ScanFailed"), QString::fromUtf8(e.what())});
    } catch (...) {
        TesmirLogger::shared().error(LogCategory::scan, QStringLiteral("Workflow scan failed"));
    }
}

Task<void> dashboardScanJob(QPointer<DashboardStore> weak, bool force, qint64 startDelayMs)
{
    if (!weak) co_return;
    auto record = std::make_shared<ScanJobRecord>();
    record->generation = ++weak->scanJobGeneration_;
    weak->currentScanJob_ = record;
    const QString title = L10n::format(QStringLiteral("storage.scan.jobTitle"), {});
    JobCenter* jobs = weak->services_.jobs;
    auto scan = weak->services_.progressiveScan;
    auto cancelEngine = weak->services_.cancelEngineScan;
    const QString home = weak->services_.homeFolder;
    if (!jobs) {
        TesmirLogger::shared().warning(LogCategory::scan, QStringLiteral("Workflow scan not started: no job centre"));
        weak->letGoOfScan(*record);
        co_return;
    }

    JobBody<bool> body = [weak, record, force, startDelayMs, scan, cancelEngine, home](const ProgressHandle& progress,
                                                                                       const CancelProbe& cancelled) {
        record->bodyStarted = true;
        // The start delay; a cancellation cuts it short and the body goes on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(startDelayMs);
        while (startDelayMs > 0 && std::chrono::steady_clock::now() < until && !cancelled()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The scan runs on the main thread; a cancellation of this job cancels the engine's scan.
        auto done = std::make_shared<Completion>();
        MainExecutor::post([weak, force, progress, record, done, scan, home] {
            spawn(dashboardScanRun(weak, force, progress, record, done, scan, home));
        });
        bool cancelSent = false;
        while (!done->waitFor(50)) {
            if (!cancelSent && cancelled()) {
                cancelSent = true;
                if (cancelEngine) cancelEngine();
            }
        }
        // A scan stopped without its complete event must not stay active: let go of it before the lane
        // passes to the next scan job.
        runOnMainAndWait([weak, record] {
            if (weak) weak->letGoOfScan(*record);
        });
        return true;
    };
    JobRegistrationWatch watch(*jobs, JobKind::diskScan, [record](QUuid id) { record->jobId = id; });
    std::optional<bool> outcome = co_await jobs->run<bool>(JobKind::diskScan, title, std::move(body));
    (void)outcome;
    if (!weak) co_return;
    if (weak->currentScanJob_ == record) weak->currentScanJob_.reset();
    if (!record->bodyStarted) weak->letGoOfScan(*record);  // cancelled while it waited for its lane
}

Task<void> DashboardStore::runWorkflowScanJob(bool force, qint64 startDelayMs)
{
    return dashboardScanJob(QPointer<DashboardStore>(this), force, startDelayMs);
}

Task<void> dashboardStartScan(QPointer<DashboardStore> weak, bool force)
{
    if (!weak) co_return;
    const quint64 start = ++weak->scanStarts_;
    if (weak->isScanningWorkflows_) {
        TesmirLogger::shared().info(LogCategory::scan, QStringLiteral("Cancelling previous scan to start new one"));
        auto cancelEngine = weak->services_.cancelEngineScan;
        auto work = [cancelEngine] {
            if (cancelEngine) cancelEngine();
            return true;
        };
        const bool cancelled = co_await runOffMain(QoS::userInitiated, std::move(work));
        (void)cancelled;
        if (!weak) co_return;
        // Cancelled meanwhile, or a newer start took over.
        if (weak->scanStarts_ != start) co_return;
    }
    weak->changeScanState([&] {
        weak->isScanningWorkflows_ = true;
        weak->currentScanMode_ = ScanMode::quick;
    });
    co_await weak->runWorkflowScanJob(force, 0);
}

Task<void> DashboardStore::startWorkflowScan(bool force)
{
    return dashboardStartScan(QPointer<DashboardStore>(this), force);
}

void DashboardStore::cancelWorkflowScan()
{
    ++scanStarts_;
    const std::shared_ptr<ScanJobRecord> record = currentScanJob_;
    if (!record || record->cancelled) return;
    TesmirLogger::shared().info(LogCategory::scan, QStringLiteral("Workflow scan cancelled"));
    record->cancelled = true;
    // The job's body stops the engine's scan and ends; a job still waiting for its lane never starts.
    if (record->jobId && services_.jobs) services_.jobs->cancel(*record->jobId);
    letGoOfScan(*record);
}

void DashboardStore::letGoOfScan(const ScanJobRecord& record)
{
    const bool latestJob = record.generation == scanJobGeneration_;
    const std::optional<QString>& id = record.lastScanId;
    if (id && record.completedIds.contains(*id)) return;  // ended normally
    changeScanState([&] {
        if (id) {
            if (activeScanId_ == id) activeScanId_.reset();
            const auto* scanning = std::get_if<StorageScanState::Scanning>(&scanState_.value());
            if (scanning && scanning->scanId == *id) scanState_ = StorageScanState::idle(lastSnapshot_.has_value());
        }
        if (latestJob && !activeScanId_) {
            isScanningWorkflows_ = false;
            currentScanMode_.reset();
        }
    });
}

void DashboardStore::handleScanEvent(const ScanEvent& event, const dashboard::VolumeSize& volume)
{
    const bool hadSnapshot = lastSnapshot_.has_value();
    if (!activeScanId_) {
        changeScanState([&] {
            activeScanId_ = event.scanId;
            isScanningWorkflows_ = true;
        });
        TesmirLogger::shared().info(LogCategory::scan, QStringLiteral("Workflow scan started"),
                                    LogMetadata{{QStringLiteral("scanId"), event.scanId}});
    }
    if (event.scanId != *activeScanId_) {
        TesmirLogger::shared().debug(LogCategory::scan, QStringLiteral("Ignoring stale scan event"),
                                     LogMetadata{{QStringLiteral("eventScanId"), event.scanId},
                                                 {QStringLiteral("activeScanId"), *activeScanId_}});
        return;
    }
    const ScanResult& result = event.result;
    changeScanState([&] {
        switch (result.phase) {
        case ScanPhase::fast:
            scanState_ = StorageScanState::scanning(event.scanId, ScanPhase::fast, event.timestamp, hadSnapshot);
            currentScanMode_ = ScanMode::quick;
            break;
        case ScanPhase::deep:
            scanState_ = StorageScanState::scanning(event.scanId, ScanPhase::deep, event.timestamp, hadSnapshot);
            currentScanMode_ = ScanMode::deep;
            break;
        case ScanPhase::complete: scanState_ = StorageScanState::completed(event.scanId, services_.clock->now()); break;
        }
        if (result.wasThrottled && result.snapshot) lastSnapshot_ = result.snapshot;
    });
    if (!result.wasThrottled) applyScanResult(result, volume);
    if (result.phase != ScanPhase::complete) return;
    changeScanState([&] {
        lastWorkflowScanTime_ = services_.clock->now();
        lastCompleteTime_ = services_.clock->now();
        isScanningWorkflows_ = false;
        currentScanMode_.reset();
    });
    TesmirLogger::shared().info(
        LogCategory::scan, QStringLiteral("Scan completed"),
        LogMetadata{{QStringLiteral("scanId"), event.scanId},
                    {QStringLiteral("workflowCount"), QString::number(result.workflows.size())}});
    changeScanState([&] { activeScanId_.reset(); });
}

void DashboardStore::applyScanResult(const ScanResult& result, const dashboard::VolumeSize& volume)
{
    changeScanState([&] { lastSnapshot_ = result.snapshot; });
    std::vector<DetectedWorkflowRef> workflows;
    for (const DetectedWorkflow& w : result.workflows) workflows.push_back(std::make_shared<DetectedWorkflow>(w));
    setDiskWorkflows(std::move(workflows), true, volume);
}

void DashboardStore::applyCachedSnapshot(const WorkflowSnapshot& snapshot, const dashboard::VolumeSize& volume)
{
    std::vector<DetectedWorkflowRef> workflows = dashboard::workflowsFromSnapshot(snapshot);
    if (workflows.empty()) return;
    setDiskWorkflows(std::move(workflows), true, volume);
}

void DashboardStore::setDiskWorkflows(std::vector<DetectedWorkflowRef> workflows, bool createWhenMissing,
                                      const dashboard::VolumeSize& volume)
{
    SnapshotMap next = snapshots_;
    const auto it = next.find(Domain::disk);
    if (it != next.end() && std::holds_alternative<DiskTelemetry>(it->second)) {
        DiskTelemetry disk = std::get<DiskTelemetry>(it->second);
        disk.detectedWorkflows = std::move(workflows);
        it->second = std::move(disk);
    } else {
        if (!createWhenMissing || workflows.empty()) return;
        next.insert_or_assign(Domain::disk,
                              TelemetrySnapshot(dashboard::homeDiskTelemetry(volume, std::move(workflows))));
    }
    setSnapshots(std::move(next));
}

bool DashboardStore::hasDetectedWorkflows() const
{
    const auto it = snapshots_.find(Domain::disk);
    if (it == snapshots_.end()) return false;
    const auto* disk = std::get_if<DiskTelemetry>(&it->second);
    return disk && !disk->detectedWorkflows.empty();
}

bool DashboardStore::needsWorkflowScan() const
{
    const bool scanning = std::holds_alternative<StorageScanState::Scanning>(scanState_.value());
    return !lastSnapshot_ && !hasDetectedWorkflows() && !scanState_.hasCachedSnapshot() && !scanning;
}

std::optional<QString> DashboardStore::scanStatusText() const
{
    const auto* scanning = std::get_if<StorageScanState::Scanning>(&scanState_.value());
    if (!scanning) return std::nullopt;
    if (scanning->phase == ScanPhase::fast) return L10n::format(QStringLiteral("status.scanning"), {});
    if (scanning->phase == ScanPhase::deep) return L10n::format(QStringLiteral("status.refining"), {});
    return std::nullopt;
}

bool DashboardStore::isRefining() const
{
    const auto* scanning = std::get_if<StorageScanState::Scanning>(&scanState_.value());
    return scanning && scanning->phase == ScanPhase::deep;
}

std::optional<QString> DashboardStore::lastScanAgeText() const
{
    return dashboard::scanAgeText(lastCompleteTime_, services_.clock->now());
}

Task<void> dashboardClearCachedSnapshot(QPointer<DashboardStore> weak)
{
    if (!weak) co_return;
    auto clear = weak->services_.clearWorkflowSnapshot;
    auto work = [clear] {
        if (clear) clear();
        return true;
    };
    const bool cleared = co_await runOffMain(QoS::userInitiated, std::move(work));
    (void)cleared;
    if (!weak) co_return;
    weak->changeScanState([&] {
        weak->lastSnapshot_.reset();
        weak->scanState_ = StorageScanState::idle(false);
    });
    if (weak->snapshots_.count(Domain::disk)) weak->setDiskWorkflows({}, false, {});
    TesmirLogger::shared().info(LogCategory::userAction, QStringLiteral("Cleared cached snapshot"),
                                LogMetadata{{QStringLiteral("target"), QStringLiteral("storage")}});
}

Task<void> DashboardStore::clearCachedSnapshot()
{
    return dashboardClearCachedSnapshot(QPointer<DashboardStore>(this));
}

}  // namespace tc
