#include "diagnosis/dashboard/workflow_conversion.h"

#include "core/relative_date.h"
#include "platform/volume_space.h"
#include "storage/workflow_catalogue.h"

#include <limits>

namespace tc::dashboard {

namespace {

std::optional<qint64> pastSize(qint64 size, const std::optional<qint64>& delta)
{
    if (!delta) return std::nullopt;
    qint64 out = 0;
    if (__builtin_sub_overflow(size, *delta, &out)) {
        return *delta < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return out;
}

}  // namespace

VolumeSize readVolumeSize(const QString& path)
{
    const auto space = readVolumeSpace(path);
    if (!space) return {};
    return {space->totalBytes, space->availableBytes, space->usedBytes};
}

DiskTelemetry homeDiskTelemetry(const VolumeSize& volume, std::vector<DetectedWorkflowRef> workflows)
{
    DiskTelemetry disk;
    disk.totalBytes = volume.totalBytes;
    disk.freeBytes = volume.freeBytes;
    disk.usedBytes = volume.usedBytes;
    if (volume.totalBytes <= 0) disk.unavailableReason = LookedUpText("telemetry.disk.sizeUnavailable");
    disk.detectedWorkflows = std::move(workflows);
    return disk;
}

DetectedWorkflowSource sourceFromSnapshotData(const SourceSnapshotData& data)
{
    DetectedWorkflowSource s;
    s.id = data.id;
    s.definition.id = data.id;
    s.definition.name = data.name;
    s.definition.relativePath = data.path;
    s.definition.isAbsolute = true;
    s.definition.explanation = QString();
    s.definition.semantics = SourceSemantics::mixed;
    s.path = data.path;
    s.sizeBytes = data.sizeBytes;
    s.size7DaysAgo = pastSize(data.sizeBytes, data.delta7Days);
    s.size30DaysAgo = pastSize(data.sizeBytes, data.delta30Days);
    s.size6MonthsAgo = pastSize(data.sizeBytes, data.delta6Months);
    s.size1YearAgo = pastSize(data.sizeBytes, data.delta1Year);
    if (data.subfolders) {
        std::vector<Subfolder> subfolders;
        for (const SubfolderSnapshotData& sub : *data.subfolders)
            subfolders.push_back({sub.id, sub.name, sub.path, sub.sizeBytes});
        s.topSubfolders = std::move(subfolders);
    }
    return s;
}

std::vector<DetectedWorkflowRef> workflowsFromSnapshot(const WorkflowSnapshot& snapshot)
{
    std::vector<DetectedWorkflowRef> out;
    for (const WorkflowSnapshotData& data : snapshot.workflows) {
        auto workflow = std::make_shared<DetectedWorkflow>();
        workflow->id = data.id;
        bool found = false;
        for (const DeveloperWorkflow& known : DeveloperWorkflow::catalogue()) {
            if (known.id == data.workflowId) {
                workflow->workflow = known;
                found = true;
                break;
            }
        }
        if (!found) {
            workflow->workflow.id = data.workflowId;
            workflow->workflow.name = data.name;
            workflow->workflow.icon = data.icon;
            workflow->workflow.domain = WorkflowDomain::system;
            workflow->workflow.explanation = QStringLiteral("Custom: ") + data.name;
        }
        for (const SourceSnapshotData& source : data.sources)
            workflow->sources.push_back(sourceFromSnapshotData(source));
        out.push_back(std::move(workflow));
    }
    return out;
}

std::optional<QString> scanAgeText(const std::optional<QDateTime>& lastComplete, const QDateTime& now)
{
    if (!lastComplete) return std::nullopt;
    return fmt::scanAgeText(*lastComplete, now);
}

}  // namespace tc::dashboard
