#pragma once

// The progressive workflow scan: measures the catalogue's source folders and the user's custom sources in a fast
// phase (total and past sizes), then adds the five largest subfolders of every large source in a deep phase,
// delivering one event per phase; afterwards stores the snapshot, a run record and a growth-history entry.

#include "platform/async.h"
#include "storage/detected_workflow.h"
#include "storage/scan_result.h"
#include "storage/source_registry.h"
#include "storage/tool_environment.h"
#include "storage/workflow_scanner.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tc {

class Clock;
class ScanPersistence;
class StorageGrowthTracker;

class ScanEngine {
public:
    // Receives each event; awaited before the scan goes on. Must not wait for the scan itself.
    using EventSink = std::function<Task<void>(ScanEvent)>;

    static constexpr double kDeepScanThrottleSeconds = 300;
    static constexpr qint64 kDeepScanMinimumBytes = 100'000'000;  // sources above this get top subfolders
    static constexpr int kTopSubfolderLimit = 5;

    // The engine's state, guarded by its serial queue "com.tesmircontrol.scanengine".
    struct State {
        std::optional<QDateTime> lastDeepScanTime;
        bool isScanning = false;
        std::optional<QString> activeScanId;
        bool scanCancelled = false;
    };

    // Called on the worker thread as each phase body starts (fast, then deep, then complete as the completed
    // scan's store step starts); for tests that need to act while a phase runs. Must not wait for the main
    // thread.
    using PhaseHook = std::function<void(const QString& scanId, ScanPhase phase)>;

    // Awaited on the main thread once a scan's deep phase has ended and the scan is still the active one, just
    // before it is marked completed; for tests that start another scan at that point.
    using CompletionHook = std::function<Task<void>(const QString& scanId)>;

    // home is the user's home folder (catalogue paths are relative to it; free space is read there). Every
    // reference must outlive the engine.
    ScanEngine(QString home, ScanPersistence& persistence, SourceRegistry& registry, StorageGrowthTracker& tracker,
               const Clock& clock, WorkflowScanner scanner = WorkflowScanner());
    // The same with the places of `tools` (its XDG folders and tool variables decide where catalogue sources are
    // looked for; its home folder is the engine's).
    ScanEngine(ToolEnvironment tools, ScanPersistence& persistence, SourceRegistry& registry,
               StorageGrowthTracker& tracker, const Clock& clock, WorkflowScanner scanner = WorkflowScanner());
    ~ScanEngine();
    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    // The process's engine over the shared stores, the system clock and the places of the process's environment.
    static ScanEngine& shared();

    // One whole scan; start it with spawn() or await it from a task (its body runs on the main thread, the
    // measuring off it). Delivers zero, one or two events:
    // - not forced, last completed scan less than 300 s ago and a snapshot stored: one throttled `complete`
    //   event from that snapshot, nothing logged or changed;
    // - completed: `fast`, then `complete`, after the snapshot, the run and the growth entry were stored;
    // - cancelled or superseded during the fast phase: none; during the deep phase: `fast` only.
    Task<void> progressiveScan(bool force, EventSink onEvent);

    // Marks the running scan cancelled (it stops at its next check); logs "Scan cancelled". Nothing when idle.
    void cancelScan();

    State state() const;
    void setPhaseHook(PhaseHook hook);
    void setCompletionHook(CompletionHook hook);

    // The fast phase's measurement: catalogue workflows (in catalogue order) and custom-source groups (in first
    // appearance order) with at least one measured source, largest total first (stable). Blocks; any thread
    // but the main one.
    std::vector<DetectedWorkflow> detectWorkflows() const;

    // The deep phase: sets topSubfolders of every source above 100,000,000 bytes, workflow by workflow, and stops
    // early (returning the list as it is) when the scan is no longer active.
    std::vector<DetectedWorkflow> refineTopSubfolders(std::vector<DetectedWorkflow> workflows,
                                                      const QString& scanId) const;

    // The custom sources grouped by groupName in order of first appearance, each group in list order.
    static std::vector<std::pair<QString, std::vector<CustomSource>>>
    groupCustomSources(const std::vector<CustomSource>& sources);

    // A catalogue source's id: workflow id, "-", definition id, "-", signed decimal FNV-1a 64 of the path.
    static QString catalogueSourceId(const QString& workflowId, const QString& definitionId, const QString& path);

    // The modification time of the item itself (a link is not followed); none when it cannot be read.
    static std::optional<QDateTime> lastModifiedDate(const QString& path);

    // Free bytes of the file system holding path (f_bavail x f_frsize); 0 when it cannot be read.
    static qint64 freeBytes(const QString& path);

private:
    struct Impl;

    void beginScan(const QString& scanId);
    bool isScanActive(const QString& scanId) const;
    void finishScan(const QString& scanId);
    void markScanCompleted(const QString& scanId);
    std::vector<DetectedWorkflowSource> measureWorkflowSources(const DeveloperWorkflow& workflow) const;
    std::vector<DetectedWorkflowSource> customSourceWorkflows(const std::vector<CustomSource>& sources) const;
    void fillPastSizes(DetectedWorkflowSource& source) const;
    void recordGrowthHistory(const std::vector<DetectedWorkflow>& workflows);
    WorkflowSnapshot storeCompletedScan(const std::vector<DetectedWorkflow>& refined, double duration,
                                        const QString& scanId);

    std::unique_ptr<Impl> d_;
};

}  // namespace tc
