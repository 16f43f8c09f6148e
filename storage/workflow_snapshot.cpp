#include "storage/workflow_snapshot.h"

#include "core/relative_date.h"
#include "storage/defaults_value.h"

#include <QJsonArray>

namespace tc {
namespace {

template <class T>
QJsonArray toArray(const std::vector<T>& items) {
    QJsonArray array;
    for (const auto& item : items) array.append(item.toJson());
    return array;
}

void setOptional(QJsonObject& o, const char* key, const std::optional<qint64>& v) {
    if (v) o.insert(QLatin1String(key), QJsonValue(*v));
}

template <class T>
std::optional<std::vector<T>> recordList(const QJsonValue& v) {
    return json::toList(v, json::toRecord<T>);
}

}  // namespace

QJsonObject SubfolderSnapshotData::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("path"), path);
    o.insert(QStringLiteral("sizeBytes"), QJsonValue(sizeBytes));
    return o;
}

std::optional<SubfolderSnapshotData> SubfolderSnapshotData::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    SubfolderSnapshotData d{r.string(QStringLiteral("id")), r.string(QStringLiteral("name")),
                            r.string(QStringLiteral("path")), r.int64(QStringLiteral("sizeBytes"))};
    return r.finish(std::move(d));
}

QJsonObject SourceSnapshotData::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("path"), path);
    o.insert(QStringLiteral("sizeBytes"), QJsonValue(sizeBytes));
    setOptional(o, "delta7Days", delta7Days);
    setOptional(o, "delta30Days", delta30Days);
    setOptional(o, "delta6Months", delta6Months);
    setOptional(o, "delta1Year", delta1Year);
    if (subfolders) o.insert(QStringLiteral("subfolders"), toArray(*subfolders));
    return o;
}

std::optional<SourceSnapshotData> SourceSnapshotData::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    SourceSnapshotData d;
    d.id = r.string(QStringLiteral("id"));
    d.name = r.string(QStringLiteral("name"));
    d.path = r.string(QStringLiteral("path"));
    d.sizeBytes = r.int64(QStringLiteral("sizeBytes"));
    d.delta7Days = r.optInt64(QStringLiteral("delta7Days"));
    d.delta30Days = r.optInt64(QStringLiteral("delta30Days"));
    d.delta6Months = r.optInt64(QStringLiteral("delta6Months"));
    d.delta1Year = r.optInt64(QStringLiteral("delta1Year"));
    d.subfolders = r.optValue(QStringLiteral("subfolders"), recordList<SubfolderSnapshotData>);
    return r.finish(std::move(d));
}

QJsonObject WorkflowSnapshotData::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("workflowId"), workflowId);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("icon"), icon);
    o.insert(QStringLiteral("sources"), toArray(sources));
    o.insert(QStringLiteral("totalSizeBytes"), QJsonValue(totalSizeBytes));
    setOptional(o, "delta7Days", delta7Days);
    setOptional(o, "delta30Days", delta30Days);
    setOptional(o, "delta6Months", delta6Months);
    setOptional(o, "delta1Year", delta1Year);
    return o;
}

std::optional<WorkflowSnapshotData> WorkflowSnapshotData::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    WorkflowSnapshotData d;
    d.id = r.string(QStringLiteral("id"));
    d.workflowId = r.string(QStringLiteral("workflowId"));
    d.name = r.string(QStringLiteral("name"));
    d.icon = r.string(QStringLiteral("icon"));
    d.sources = r.value(QStringLiteral("sources"), recordList<SourceSnapshotData>);
    d.totalSizeBytes = r.int64(QStringLiteral("totalSizeBytes"));
    d.delta7Days = r.optInt64(QStringLiteral("delta7Days"));
    d.delta30Days = r.optInt64(QStringLiteral("delta30Days"));
    d.delta6Months = r.optInt64(QStringLiteral("delta6Months"));
    d.delta1Year = r.optInt64(QStringLiteral("delta1Year"));
    return r.finish(std::move(d));
}

QString WorkflowSnapshot::ageDescription(const QDateTime& now) const {
    return fmt::scanAgeText(timestamp, now);
}

QJsonObject WorkflowSnapshot::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("timestamp"), storage_json::fromDate(timestamp));
    o.insert(QStringLiteral("workflows"), toArray(workflows));
    o.insert(QStringLiteral("totalSizeBytes"), QJsonValue(totalSizeBytes));
    o.insert(QStringLiteral("scanMode"), json::labelOf(kScanModeLabels, scanMode));
    return o;
}

std::optional<WorkflowSnapshot> WorkflowSnapshot::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    WorkflowSnapshot s;
    s.timestamp = r.value(QStringLiteral("timestamp"), storage_json::toDate);
    s.workflows = r.value(QStringLiteral("workflows"), recordList<WorkflowSnapshotData>);
    s.totalSizeBytes = r.int64(QStringLiteral("totalSizeBytes"));
    s.scanMode = r.enumeration(QStringLiteral("scanMode"), kScanModeLabels);
    return r.finish(std::move(s));
}

QJsonObject ScanChange::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("workflowName"), workflowName);
    if (sourceName) o.insert(QStringLiteral("sourceName"), *sourceName);
    o.insert(QStringLiteral("changeType"), json::labelOf(kChangeTypeLabels, changeType));
    o.insert(QStringLiteral("bytesChange"), QJsonValue(bytesChange));
    return o;
}

std::optional<ScanChange> ScanChange::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    ScanChange c;
    c.id = r.string(QStringLiteral("id"));
    c.workflowName = r.string(QStringLiteral("workflowName"));
    c.sourceName = r.optString(QStringLiteral("sourceName"));
    c.changeType = r.enumeration(QStringLiteral("changeType"), kChangeTypeLabels);
    c.bytesChange = r.int64(QStringLiteral("bytesChange"));
    return r.finish(std::move(c));
}

QJsonObject ScanRun::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("timestamp"), storage_json::fromDate(timestamp));
    o.insert(QStringLiteral("duration"), duration);
    o.insert(QStringLiteral("mode"), json::labelOf(kScanModeLabels, mode));
    o.insert(QStringLiteral("scope"), json::labelOf(kScanScopeLabels, scope));
    o.insert(QStringLiteral("workflowCount"), QJsonValue(workflowCount));
    o.insert(QStringLiteral("sourceCount"), QJsonValue(sourceCount));
    o.insert(QStringLiteral("totalSizeBytes"), QJsonValue(totalSizeBytes));
    o.insert(QStringLiteral("changes"), toArray(changes));
    return o;
}

std::optional<ScanRun> ScanRun::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    ScanRun run;
    run.id = r.string(QStringLiteral("id"));
    run.timestamp = r.value(QStringLiteral("timestamp"), storage_json::toDate);
    run.duration = r.number(QStringLiteral("duration"));
    run.mode = r.enumeration(QStringLiteral("mode"), kScanModeLabels);
    run.scope = r.enumeration(QStringLiteral("scope"), kScanScopeLabels);
    run.workflowCount = r.int64(QStringLiteral("workflowCount"));
    run.sourceCount = r.int64(QStringLiteral("sourceCount"));
    run.totalSizeBytes = r.int64(QStringLiteral("totalSizeBytes"));
    run.changes = r.value(QStringLiteral("changes"), recordList<ScanChange>);
    return r.finish(std::move(run));
}

}  // namespace tc
