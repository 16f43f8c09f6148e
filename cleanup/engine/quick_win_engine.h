#pragma once

// The quick-win engine: turns telemetry and detected workflows into one-click suggestions and cleanable
// folder groups, builds the pre-flight summary of a suggestion and executes it into a receipt.
//
// Threads: the builders are synchronous and run on the main thread (they read the running applications once
// per call). Pre-flight and execution are tasks started on the main thread; their file-system work (measuring,
// listing, moves to the Trash), the quit request and the reveal run on the engine's own serial queue, so the
// main thread never blocks, items are handled in order, and results come back in the order of the calls.
// Each screen makes its own engine; a running task keeps what it needs alive after the engine is gone.

#include "cleanup/engine/app_termination.h"
#include "cleanup/model/action_receipt.h"
#include "cleanup/model/trash_outcome.h"
#include "cleanup/model/quick_win.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/user_profile.h"
#include "platform/async_task.h"
#include "platform/clock.h"
#include "platform/reveal.h"
#include "platform/workspace.h"
#include "storage/detected_workflow.h"
#include "storage/tool_environment.h"
#include "storage/user_places.h"
#include "telemetry/records/snapshot_records.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tc {

class SerialQueue;
struct QuickWinServices;
class DesktopTools;
class JobCenter;

// True for this process and for the services' ownPid.
bool isOwnProcess(const QuickWinServices& services, qint64 pid);
// A process-table pid as an action's target: none for pids <= 0.
std::optional<qint32> processPid(qint32 pid);

// What the engine uses of the machine. The pointed-to services must outlive the engine and its tasks.
struct QuickWinServices {
    const Workspace* workspace = nullptr;          // running applications (desktop-entry id = bundle id)
    ApplicationTerminating* terminator = nullptr;  // termination requests
    FileRevealing* revealer = nullptr;             // reveal in the file manager
    const Clock* clock = nullptr;                  // receipt times and suggestion dates
    QString home;                                  // the user's home folder (cache folders live below it)
    std::optional<ToolEnvironment> tools;          // where the tools keep their caches; none: defaults below home
    std::optional<QString> ownBundleId;            // never suggested for quitting, never quit
    qint64 ownPid = 0;                             // likewise (this process is always refused as well)
    const DesktopTools* desktopTools = nullptr;    // the desktop's system monitor and settings pages; none: unavailable
    JobCenter* jobs = nullptr;  // lists each move to the Trash as a cleanup job (main thread); none: not listed

    // The machine's real services, the process's home folder and this application's desktop-entry id.
    static QuickWinServices system();
};

// A developer tool's cache: allocated bytes below its folder and the number of top-level entries.
struct CacheInfo {
    qint64 bytes = 0;
    qint64 entryCount = 0;
    friend bool operator==(const CacheInfo&, const CacheInfo&) = default;
};

// What a cache clean did: bytes and count of the entries that went to the Trash, the entries a mount kept in place
// (skipped), the moves that failed, and the first reason an entry did not move.
struct CacheCleanOutcome {
    qint64 bytesMoved = 0;
    qint64 movedCount = 0;
    qint64 failedCount = 0;
    qint64 skippedCount = 0;
    qint64 keptCount = 0;  // entries that are or hold one of the user's own places
    QString firstReason;
    std::vector<TrashedItem> trashed;    // what moved, with where each went (the receipt's Undo)
    std::vector<TrashFailure> failures;  // each entry whose move failed (a path), and why
};

// Moves each top-level entry of the cache folder `folder` (below `home`) to the desktop Trash, in listing order,
// through one descriptor of the folder opened from `home` by openFolderToEmpty() (platform/trash.h), each under the
// one rule of the Trash: an entry that is or holds a mount stays in place and counts as skipped, and only what moved
// counts, with the bytes its move measured. An entry that is, or holds, a folder `keep` keeps stays where it is and
// counts as kept. The moves are made durable together at the end. A folder that cannot be opened or listed (a mount
// point among them) moves nothing. Blocking.
CacheCleanOutcome moveCacheEntriesToTrash(const QString& folder, const QString& home, const KeptFolders& keep = {});

class QuickWinEngine {
public:
    static constexpr qint64 kCacheSuggestionBytes = 500'000'000;  // inclusive
    static constexpr qint64 kCleanableItemBytes = 10'000'000;     // exclusive
    static constexpr qint64 kUndoSeconds = 3600;

    explicit QuickWinEngine(QuickWinServices services = QuickWinServices::system());
    ~QuickWinEngine();
    QuickWinEngine(const QuickWinEngine&) = delete;
    QuickWinEngine& operator=(const QuickWinEngine&) = delete;

    // ---- Suggestions (main thread, synchronous; an absent policy means defaultOptimizationPolicy()) ----

    // Developer-cache suggestions (regenerable sources of >= 500,000,000 bytes with a known tool), then large
    // cache folders (>= 500,000,000 bytes), stable-sorted: titles containing a prioritised clean target
    // (case-insensitive) first, then larger freedBytes first.
    std::vector<QuickWin> storageQuickWins(const DiskTelemetry& disk, const std::vector<DetectedWorkflow>& workflows,
                                           const std::optional<OptimizationPolicy>& policy = {}) const;
    // Quit suggestions for heavy user applications when memory use reaches the policy threshold or the
    // effective pressure is not green. A non-finite or out-of-range figure counts as absent.
    std::vector<QuickWin> memoryQuickWins(const MemoryTelemetry& memory,
                                          const std::optional<OptimizationPolicy>& policy = {}) const;
    // Quit suggestions for busy user applications when the per-core load passes the tolerance's test.
    std::vector<QuickWin> cpuQuickWins(const CPUTelemetry& cpu,
                                       const std::optional<OptimizationPolicy>& policy = {}) const;
    // Empty, or one suggestion to review login items when more are enabled than the profile expects.
    std::vector<QuickWin> startupQuickWins(const std::vector<StartupItem>& items, const UserProfile& profile) const;
    // Regenerable workflow sources (> 10,000,000 bytes) and cache folders as groups, one item per path (a path
    // met twice keeps its first item), each group's items larger first, groups by total larger first. Only
    // folders strictly inside the home folder are offered (nothing when it is unknown), and never one that is, lies
    // in or holds one of the user's own places (user_places.h), which the storage quick wins leave out as well. A
    // source that holds what the user made (project backups) goes to the application-data group, which is never
    // cleaned without a confirmation, whatever its semantics say.
    std::vector<CleanableGroup> cleanableGroups(const DiskTelemetry& disk,
                                                const std::vector<DetectedWorkflow>& workflows) const;
    // Total bytes of the items of the groups whose category is in the safe tier (saturating).
    static qint64 safeCleanableGroups(const std::vector<CleanableGroup>& groups);
    // The desktop-entry id of the first running application whose name equals `name`, else of the first whose
    // id is `name` or ends in "." + `name` (case-insensitive: "code", "com.slack.Slack" for "slack").
    std::optional<QString> bundleIdentifierForApp(const QString& name) const;

    // ---- Pre-flight and execution (start on the main thread) ----

    // The summary of what the quick win's action would touch, with its warnings (interface language).
    Task<ActionPreflight> preflight(QuickWin win) const;
    // Runs the action and reports it. executedAt is the start; undo is offered for an hour after the end,
    // only for Trash moves and cache cleans that moved at least one item. Never `cancelled`.
    Task<ActionReceipt> execute(QuickWin win) const;

    // ---- Platform actions ----

    // SIGTERM to the running application with this bundle id and pid (without a pid: its first instance);
    // true when delivered. The pid is checked again right before the signal, through a process handle, so
    // a pid reused meanwhile by another program is never hit. This application itself is always refused.
    // Reads /proc: call off the main thread (execute does).
    bool quitApp(const QString& bundleId, std::optional<qint32> pid = std::nullopt) const;
    // Waits, at most `timeoutMs`, for a process asked to quit to end: true once it is gone. Blocks: off the main
    // thread. False without a terminator.
    bool waitForAppEnd(qint32 pid, int timeoutMs) const;
    // The desktop's own tools stand for the other platform's: its system monitor for the activity monitor, its
    // network and power settings pages for those panes (DesktopTools). Other panes and the storage settings
    // have none here: false, nothing opened. settingsPaneUrl() (quick_win_tables.h) gives a pane's address.
    bool openSystemSettingsPane(const QString& pane) const;
    bool openActivityMonitor() const;
    bool openBatterySettings() const;
    bool openNetworkSettings() const;
    bool openStorageManagement() const;
    // Whether the open calls above have something to open (reads a few desktop entries the first time).
    bool canOpenActivityMonitor() const;
    bool canOpenBatterySettings() const;
    bool canOpenNetworkSettings() const;
    // Whether openSystemSettingsPane() has something to open for a full settings address (its desktop tool is
    // installed); false for an address no tool stands for.
    bool canOpenSettingsAddress(const QString& address) const;

    // Allocated bytes below a path (see allocatedTreeSize); unreadable entries are skipped. Blocking.
    static qint64 directorySize(const QString& path);
    // The tool's cache folder: (0, 0) for an unknown tool or a missing folder. Blocking.
    CacheInfo cacheInfoNow(const QString& toolId) const;
    // Moves the tool's cache (the npm folder itself, else each top-level entry in listing order) to the Trash;
    // counts only what moved. Blocking.
    CacheCleanOutcome cleanCacheNow(const QString& toolId) const;
    // The same two on the engine's queue, for main-thread callers.
    Task<CacheInfo> cacheInfo(QString toolId) const;
    Task<qint64> cleanCache(QString toolId) const;

    // The absolute cache folder of a tool on this machine, or "" for an unknown tool, a tool with no such cache
    // here, a folder that is not (once links are resolved) strictly inside the home folder, or one that is, lies in
    // or holds one of the user's own places (user_places.h).
    QString cacheFolderPath(const QString& toolId) const;

    const QuickWinServices& services() const { return services_; }
    // Where the tools keep their caches: services().tools, else everything at its default below the home folder.
    ToolEnvironment toolEnvironment() const;

private:
    std::vector<WorkspaceApplication> runningApps() const;
    std::optional<QString> bundleIdFor(const QString& name, qint32 pid,
                                       const std::vector<WorkspaceApplication>& running) const;
    bool isOwnBundleId(const QString& bundleId) const;
    bool isOwnPid(qint64 pid) const;

    QuickWinServices services_;
    std::shared_ptr<SerialQueue> queue_;
};

}  // namespace tc
