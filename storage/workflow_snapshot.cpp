#include "storage/workflow_snapshot.h"

#include "core/json_fields.h"
#include "core/relative_date.h"

namespace tc {
namespace {

const auto kSubfolderSnapshotDataFields = json::fields(
    json::field("id", &SubfolderSnapshotData::id), json::field("name", &SubfolderSnapshotData::name),
    json::field("path", &SubfolderSnapshotData::path), json::field("sizeBytes", &SubfolderSnapshotData::sizeBytes));

const auto kSourceSnapshotDataFields = json::fields(
    json::field("id", &SourceSnapshotData::id), json::field("name", &SourceSnapshotData::name),
    json::field("path", &SourceSnapshotData::path), json::field("sizeBytes", &SourceSnapshotData::sizeBytes),
    json::field("delta7Days", &SourceSnapshotData::delta7Days),
    json::field("delta30Days", &SourceSnapshotData::delta30Days),
    json::field("delta6Months", &SourceSnapshotData::delta6Months),
    json::field("delta1Year", &SourceSnapshotData::delta1Year),
    json::field("subfolders", &SourceSnapshotData::subfolders));

const auto kWorkflowSnapshotDataFields = json::fields(
    json::field("id", &WorkflowSnapshotData::id), json::field("workflowId", &WorkflowSnapshotData::workflowId),
    json::field("name", &WorkflowSnapshotData::name), json::field("icon", &WorkflowSnapshotData::icon),
    json::field("sources", &WorkflowSnapshotData::sources),
    json::field("totalSizeBytes", &WorkflowSnapshotData::totalSizeBytes),
    json::field("delta7Days", &WorkflowSnapshotData::delta7Days),
    json::field("delta30Days", &WorkflowSnapshotData::delta30Days),
    json::field("delta6Months", &WorkflowSnapshotData::delta6Months),
    json::field("delta1Year", &WorkflowSnapshotData::delta1Year));

const auto kWorkflowSnapshotFields =
    json::fields(json::field("timestamp", &WorkflowSnapshot::timestamp, json::referenceDate()),
                 json::field("workflows", &WorkflowSnapshot::workflows),
                 json::field("totalSizeBytes", &WorkflowSnapshot::totalSizeBytes),
                 json::field("scanMode", &WorkflowSnapshot::scanMode, json::enumeration(kScanModeLabels)));

const auto kScanChangeFields =
    json::fields(json::field("id", &ScanChange::id), json::field("workflowName", &ScanChange::workflowName),
                 json::field("sourceName", &ScanChange::sourceName),
                 json::field("changeType", &ScanChange::changeType, json::enumeration(kChangeTypeLabels)),
                 json::field("bytesChange", &ScanChange::bytesChange));

const auto kScanRunFields = json::fields(
    json::field("id", &ScanRun::id), json::field("timestamp", &ScanRun::timestamp, json::referenceDate()),
    json::field("duration", &ScanRun::duration),
    json::field("mode", &ScanRun::mode, json::enumeration(kScanModeLabels)),
    json::field("scope", &ScanRun::scope, json::enumeration(kScanScopeLabels)),
    json::field("workflowCount", &ScanRun::workflowCount), json::field("sourceCount", &ScanRun::sourceCount),
    json::field("totalSizeBytes", &ScanRun::totalSizeBytes), json::field("changes", &ScanRun::changes));

}  // namespace

QJsonObject SubfolderSnapshotData::toJson() const { return json::encodeFields(*this, kSubfolderSnapshotDataFields); }

std::optional<SubfolderSnapshotData> SubfolderSnapshotData::fromJson(const QJsonObject& object)
{
    return json::decodeFields<SubfolderSnapshotData>(object, kSubfolderSnapshotDataFields);
}

QJsonObject SourceSnapshotData::toJson() const { return json::encodeFields(*this, kSourceSnapshotDataFields); }

std::optional<SourceSnapshotData> SourceSnapshotData::fromJson(const QJsonObject& object)
{
    return json::decodeFields<SourceSnapshotData>(object, kSourceSnapshotDataFields);
}

QJsonObject WorkflowSnapshotData::toJson() const { return json::encodeFields(*this, kWorkflowSnapshotDataFields); }

std::optional<WorkflowSnapshotData> WorkflowSnapshotData::fromJson(const QJsonObject& object)
{
    return json::decodeFields<WorkflowSnapshotData>(object, kWorkflowSnapshotDataFields);
}

QString WorkflowSnapshot::ageDescription(const QDateTime& now) const { return fmt::scanAgeText(timestamp, now); }

QString WorkflowSnapshot::englishAgeDescription(const QDateTime& now) const
{
    return fmt::englishScanAgeText(timestamp, now);
}

QJsonObject WorkflowSnapshot::toJson() const { return json::encodeFields(*this, kWorkflowSnapshotFields); }

std::optional<WorkflowSnapshot> WorkflowSnapshot::fromJson(const QJsonObject& object)
{
    return json::decodeFields<WorkflowSnapshot>(object, kWorkflowSnapshotFields);
}

QJsonObject ScanChange::toJson() const { return json::encodeFields(*this, kScanChangeFields); }

std::optional<ScanChange> ScanChange::fromJson(const QJsonObject& object)
{
    return json::decodeFields<ScanChange>(object, kScanChangeFields);
}

QJsonObject ScanRun::toJson() const { return json::encodeFields(*this, kScanRunFields); }

std::optional<ScanRun> ScanRun::fromJson(const QJsonObject& object)
{
    return json::decodeFields<ScanRun>(object, kScanRunFields);
}

}  // namespace tc
