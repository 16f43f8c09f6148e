#pragma once

// The shared holder of the machine's current telemetry by domain and of the per-domain verdicts. Every
// 15 s it collects a pass, diagnoses it with the current profile, publishes it (report files and a state
// snapshot in the log) when it differs from the published one, and hands every pass to the alert engine.
// A profile or language change re-diagnoses the stored snapshots without collecting. It also drives the
// workflow storage scan and keeps the dashboard's view of it. Main thread only.
//
// Start-up loads the cached panel telemetry, the persisted workflow snapshot and the home volume's size off
// the main thread; the refresh loop, the subscriptions and the launch scan start only when they return.

#include "core/reports.h"
#include "diagnosis/dashboard/dashboard_changes.h"
#include "diagnosis/dashboard/pass_gate.h"
#include "diagnosis/dashboard/workflow_conversion.h"
#include "diagnosis/engine/diagnostics_engine.h"
#include "platform/async.h"
#include "storage/scan_result.h"
#include "storage/workflow_snapshot.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tc {

class AlertEvaluating;
class Clock;
class JobCenter;
class LanguageManager;
class ProfileManager;
class SerialQueue;
class TelemetryProviding;
class UserDefaults;
struct ScanJobRecord;

// What the store is built from. Every reference must outlive the store.
struct DashboardServices {
    std::shared_ptr<TelemetryProviding> provider;  // one provider for every pass
    ProfileManager* profiles = nullptr;
    LanguageManager* language = nullptr;  // may be null (no language subscription)
    Clock* clock = nullptr;
    UserDefaults* defaults = nullptr;
    ReportsFolder reports{QString()};
    AlertEvaluating* alerts = nullptr;
    QString homeFolder;  // the volume measured for a synthesised disk entry
    // Blocking operations of the scan persistence and engine, run off the main thread by the store.
    std::function<std::optional<WorkflowSnapshot>()> loadWorkflowSnapshot;
    std::function<void()> clearWorkflowSnapshot;
    std::function<void()> cancelEngineScan;
    // Starts one progressive scan (main thread) and delivers its events to the sink, awaited in turn.
    std::function<Task<void>(bool force, std::function<Task<void>(ScanEvent)> sink)> progressiveScan;
    JobCenter* jobs = nullptr;
    bool startRefreshLoop = true;  // tests drive refresh() themselves

    // The application's services: live provider, shared profile/language managers, system clock, standard
    // defaults, the reports folder, the shared scan engine/persistence and the shared job centre.
    static DashboardServices system(AlertEvaluating& alerts);
};

class DashboardStore : public QObject {
    Q_OBJECT
public:
    using SnapshotMap = dashboard::SnapshotMap;

    explicit DashboardStore(DashboardServices services, QObject* parent = nullptr);
    ~DashboardStore() override;

    // The single store of the application (main thread, never released). createShared() makes it with the
    // system services and `alerts` as its evaluator; a later call returns it unchanged. shared() returns it,
    // or, when nothing created it yet, makes it with the no-op evaluator (stores used without the alert
    // engine, such as screen tests).
    static DashboardStore& createShared(AlertEvaluating& alerts);
    static DashboardStore& shared();
    // The single store when one was made; none otherwise (never makes one).
    static const DashboardStore* sharedIfMade();

    // True once the start-up loads have returned and the start-up steps ran.
    bool isStarted() const { return started_; }

    const std::vector<DomainReport>& reports() const { return reports_; }
    const SnapshotMap& snapshots() const { return snapshots_; }
    bool isScanningWorkflows() const { return isScanningWorkflows_; }
    const std::optional<QDateTime>& lastWorkflowScanTime() const { return lastWorkflowScanTime_; }
    const std::optional<ScanMode>& currentScanMode() const { return currentScanMode_; }
    const std::optional<WorkflowSnapshot>& lastSnapshot() const { return lastSnapshot_; }
    const StorageScanState& scanState() const { return scanState_; }
    const std::optional<QDateTime>& lastCompleteTime() const { return lastCompleteTime_; }
    const std::optional<QString>& activeScanId() const { return activeScanId_; }

    // One refresh pass. Passes run one after another: a call during a pass waits for it first. Returns
    // after comparing, capturing, logging and alerting; the publication runs in a main-thread task posted
    // by the pass (in pass order).
    Task<void> refresh();
    // Cancels the running loop, if any, and starts a new one: pass, sleep 15 s, repeat until cancelled.
    void startRefreshLoop();
    // Cancels the loop (a running pass still finishes).
    void stopRefreshLoop();
    // Re-diagnoses the stored snapshots with the current profile; nothing when there are none.
    void rebuildReports();
    // Stores the pass and queues the writes of telemetry.json and panel-telemetry.json (in order, off the
    // main thread).
    void publishRefresh(SnapshotMap snapshots, std::vector<DomainReport> reports);
    // Waits (main thread, without blocking it) until every queued report write has finished. For tests
    // and shutdown.
    Task<void> flushReportWrites();

    // Workflow storage scan.
    // Cancels a running scan first (logged), marks scanning (quick) and runs a scan job; returns when it ended.
    Task<void> startWorkflowScan(bool force);
    // Runs one scan as a "diskScan" job, after `startDelayMs`; returns when the job has ended. A job that ends
    // without the complete event of the scan it adopted lets go of that scan (see the .cpp).
    Task<void> runWorkflowScanJob(bool force, qint64 startDelayMs);
    // Stops the scan job that runs or waits for its lane through the job centre, as the job list's Cancel does,
    // and lets go of its scan at once: the scan state is idle again, what the scan published so far stays, and
    // events it still sends are ignored. A start still stopping the scan before it goes no further.
    // Nothing when no scan job is under way.
    void cancelWorkflowScan();
    // Applies one scan event (stale ones are ignored and logged). `volume` sizes a disk entry that has to
    // be made.
    void handleScanEvent(const ScanEvent& event, const dashboard::VolumeSize& volume = {});
    void applyScanResult(const ScanResult& result, const dashboard::VolumeSize& volume = {});
    void applyCachedSnapshot(const WorkflowSnapshot& snapshot, const dashboard::VolumeSize& volume = {});
    bool hasDetectedWorkflows() const;
    bool needsWorkflowScan() const;
    std::optional<QString> scanStatusText() const;
    bool isRefining() const;
    std::optional<QString> lastScanAgeText() const;
    // Removes the persisted snapshot (off the main thread), then resets lastSnapshot, scanState and the
    // disk entry's workflows.
    Task<void> clearCachedSnapshot();

signals:
    void reportsWillChange();
    void reportsChanged();
    void snapshotsWillChange();
    void snapshotsChanged();
    void scanStateWillChange();
    void scanStateChanged();
    void startupFinished();

private:
    struct StartupData;
    friend Task<void> dashboardStartUp(QPointer<DashboardStore> weak);
    friend Task<void> dashboardRefreshPass(QPointer<DashboardStore> weak);
    friend Task<void> dashboardRefreshLoop(QPointer<DashboardStore> weak);
    friend Task<void> dashboardScanJob(QPointer<DashboardStore> weak, bool force, qint64 startDelayMs);
    friend Task<void> dashboardStartScan(QPointer<DashboardStore> weak, bool force);
    friend Task<void> dashboardClearCachedSnapshot(QPointer<DashboardStore> weak);

    void finishStartUp(StartupData data);
    void finishPass(const std::vector<TelemetrySnapshot>& collected);
    void setSnapshots(SnapshotMap map);
    void setDiskWorkflows(std::vector<DetectedWorkflowRef> workflows, bool createWhenMissing,
                          const dashboard::VolumeSize& volume);
    // Runs `change` on the scan fields between scanStateWillChange and scanStateChanged.
    template <class F> void changeScanState(F&& change)
    {
        emit scanStateWillChange();
        change();
        emit scanStateChanged();
    }
    // Lets go of a scan job's scan when the job ended without that scan's complete event: the active id is
    // cleared if it is still that scan's, a scanning state of that scan becomes idle, and (unless a newer
    // scan job was started) the scanning flag and mode are reset.
    void letGoOfScan(const ScanJobRecord& record);

    DashboardServices services_;
    DiagnosticsEngine diagnostics_;
    std::vector<DomainReport> reports_;
    SnapshotMap snapshots_;
    bool isScanningWorkflows_ = false;
    std::optional<QDateTime> lastWorkflowScanTime_;
    std::optional<ScanMode> currentScanMode_;
    std::optional<WorkflowSnapshot> lastSnapshot_;
    StorageScanState scanState_;  // idle without a cached snapshot
    std::optional<QDateTime> lastCompleteTime_;
    std::optional<QString> activeScanId_;
    bool autoScanOnLaunch_ = true;
    bool started_ = false;
    quint64 scanJobGeneration_ = 0;
    quint64 scanStarts_ = 0;                         // one more at every start and every cancel
    std::shared_ptr<ScanJobRecord> currentScanJob_;  // the latest scan job until it ends
    dashboard::PassGate passGate_;
    TaskHandle<void> refreshTask_;
    std::unique_ptr<SerialQueue> reportWrites_;
};

}  // namespace tc
