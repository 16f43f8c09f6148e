#pragma once

// Conversions between the persisted workflow snapshot and the detected workflows the disk entry
// carries, the synthesised home-volume disk entry, and the age text of the last complete scan.

#include "storage/detected_workflow.h"
#include "storage/workflow_snapshot.h"
#include "telemetry/records/snapshot_records.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace tc::dashboard {

// Total, free (to the user) and used bytes of a volume.
struct VolumeSize {
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
    std::optional<qint64> usedBytes;  // size less the free blocks; absent where not known
};

// The figures of the volume holding `path` as df gives them (platform/volume_space.h): free = the space
// available to the user, used = size less free blocks; all 0 (used absent) when they cannot be read. Blocks; call
// off the main thread.
VolumeSize readVolumeSize(const QString& path);

// A disk payload with only the volume sizes and `workflows`.
DiskTelemetry homeDiskTelemetry(const VolumeSize& volume, std::vector<DetectedWorkflowRef> workflows);

// A persisted source as a detected source: absolute "mixed" definition named after it, past sizes from the
// deltas (size minus delta, saturating), subfolders copied.
DetectedWorkflowSource sourceFromSnapshotData(const SourceSnapshotData& data);

// The persisted workflows as detected workflows, in order; an id missing from the catalogue becomes a
// "system" workflow without sources explained as "Custom: <name>".
std::vector<DetectedWorkflowRef> workflowsFromSnapshot(const WorkflowSnapshot& snapshot);

// "just now" under 60 s (also for a time in the future), else "<n>m ago", "<n>h ago" or "<n>d ago" with
// the count truncated toward zero; none without a time.
std::optional<QString> scanAgeText(const std::optional<QDateTime>& lastComplete, const QDateTime& now);

}  // namespace tc::dashboard
