#pragma once

// Keeps the last workflow snapshot ("TesmirControl.LastSnapshot") and the scan-run history, newest first and
// at most 50 runs ("TesmirControl.ScanRunHistory"), in user defaults; builds snapshots from detected workflows
// and computes the changes between two snapshots.

#include "storage/detected_workflow.h"
#include "storage/workflow_snapshot.h"

#include <memory>
#include <optional>
#include <vector>

namespace tc {

class Clock;
class SerialQueue;
class UserDefaults;

class ScanPersistence {
public:
    static constexpr const char* kSnapshotKey = "TesmirControl.LastSnapshot";
    static constexpr const char* kRunHistoryKey = "TesmirControl.ScanRunHistory";
    static constexpr int kMaxHistoryRuns = 50;

    // defaults and clock must outlive the object. Reads and writes nothing on creation.
    ScanPersistence(UserDefaults& defaults, const Clock& clock);
    ~ScanPersistence();
    ScanPersistence(const ScanPersistence&) = delete;
    ScanPersistence& operator=(const ScanPersistence&) = delete;

    static ScanPersistence& shared();

    // The serial queue "com.tesmircontrol.scanpersistence"; every storing operation runs on it by itself.
    SerialQueue& queue() const;

    // The snapshot of the detected workflows, in their order, timestamped now (after the entries are built).
    WorkflowSnapshot makeSnapshot(const std::vector<DetectedWorkflow>& workflows, ScanMode mode) const;

    void saveSnapshot(const WorkflowSnapshot& snapshot);
    // none when absent or unreadable.
    std::optional<WorkflowSnapshot> loadSnapshot() const;
    void clearSnapshot();

    // Changes of workflow totals from previous to current (empty without a previous snapshot): grew / shrunk
    // beyond 10,000,000 bytes, new, removed; largest magnitude first (stable). Entries sharing an id are
    // matched by their first occurrence.
    static std::vector<ScanChange> detectChanges(const std::optional<WorkflowSnapshot>& previous,
                                                 const WorkflowSnapshot& current);

    // Inserts the run at the front of the stored history and keeps the 50 newest, in one step on the queue.
    void recordRun(const ScanRun& run);
    // Newest first; empty when absent or unreadable.
    std::vector<ScanRun> loadHistory() const;
    void clearHistory();

private:
    template <class F> auto onQueue(F&& fn) const;
    void saveHistory(const std::vector<ScanRun>& runs);  // on the queue

    UserDefaults& defaults_;
    const Clock& clock_;
    std::unique_ptr<SerialQueue> queue_;
};

std::optional<WorkflowSnapshot> decodeWorkflowSnapshot(const QByteArray& bytes);
std::optional<std::vector<ScanRun>> decodeScanRuns(const QByteArray& bytes);

}  // namespace tc
