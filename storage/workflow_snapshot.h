#pragma once

// The persisted summaries of the workflow scan: the last snapshot and the scan-run history records, with their
// strict JSON coding (dates as seconds since 2001-01-01T00:00:00Z, absent optionals left out).

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "core/json_coding.h"

namespace tc {

enum class ScanMode { quick, deep };
enum class ScanScope { all, single, source };
enum class ChangeType { grew, shrunk, added, removed };  // "New" is stored for `added` ("new" is a C++ keyword)

inline constexpr std::array<json::EnumLabel<ScanMode>, 2> kScanModeLabels{{
    {ScanMode::quick, "Quick"},
    {ScanMode::deep, "Deep"},
}};
inline constexpr std::array<json::EnumLabel<ScanScope>, 3> kScanScopeLabels{{
    {ScanScope::all, "All workflows"},
    {ScanScope::single, "Single workflow"},
    {ScanScope::source, "Single source"},
}};
inline constexpr std::array<json::EnumLabel<ChangeType>, 4> kChangeTypeLabels{{
    {ChangeType::grew, "Grew"},
    {ChangeType::shrunk, "Shrunk"},
    {ChangeType::added, "New"},
    {ChangeType::removed, "Removed"},
}};

struct SubfolderSnapshotData {
    QString id;
    QString name;
    QString path;
    qint64 sizeBytes = 0;

    QJsonObject toJson() const;
    static std::optional<SubfolderSnapshotData> fromJson(const QJsonObject& object);
    bool operator==(const SubfolderSnapshotData&) const = default;
};

struct SourceSnapshotData {
    QString id;
    QString name;
    QString path;
    qint64 sizeBytes = 0;
    std::optional<qint64> delta7Days;
    std::optional<qint64> delta30Days;
    std::optional<qint64> delta6Months;
    std::optional<qint64> delta1Year;
    std::optional<std::vector<SubfolderSnapshotData>> subfolders;  // absent: never measured; empty: none found

    QJsonObject toJson() const;
    static std::optional<SourceSnapshotData> fromJson(const QJsonObject& object);
    bool operator==(const SourceSnapshotData&) const = default;
};

struct WorkflowSnapshotData {
    QString id;
    QString workflowId;
    QString name;
    QString icon;
    std::vector<SourceSnapshotData> sources;
    qint64 totalSizeBytes = 0;
    std::optional<qint64> delta7Days;
    std::optional<qint64> delta30Days;
    std::optional<qint64> delta6Months;
    std::optional<qint64> delta1Year;

    QJsonObject toJson() const;
    static std::optional<WorkflowSnapshotData> fromJson(const QJsonObject& object);
    bool operator==(const WorkflowSnapshotData&) const = default;
};

struct WorkflowSnapshot {
    QDateTime timestamp;
    std::vector<WorkflowSnapshotData> workflows;
    qint64 totalSizeBytes = 0;
    ScanMode scanMode = ScanMode::quick;

    // "just now" under 60 s (and for a future timestamp), else "<n>m ago", "<n>h ago" or "<n>d ago" with the
    // whole number of minutes, hours or days from timestamp to now.
    QString ageDescription(const QDateTime& now) const;
    QString englishAgeDescription(const QDateTime& now) const;  // as the log keeps it

    QJsonObject toJson() const;
    static std::optional<WorkflowSnapshot> fromJson(const QJsonObject& object);
    bool operator==(const WorkflowSnapshot&) const = default;
};

struct ScanChange {
    QString id;  // upper-case UUID text
    QString workflowName;
    std::optional<QString> sourceName;  // never set by the change computation, never written when absent
    ChangeType changeType = ChangeType::added;
    qint64 bytesChange = 0;

    QJsonObject toJson() const;
    static std::optional<ScanChange> fromJson(const QJsonObject& object);
    bool operator==(const ScanChange&) const = default;
};

struct ScanRun {
    QString id;  // upper-case UUID text
    QDateTime timestamp;
    double duration = 0;  // seconds
    ScanMode mode = ScanMode::deep;
    ScanScope scope = ScanScope::all;
    qint64 workflowCount = 0;
    qint64 sourceCount = 0;
    qint64 totalSizeBytes = 0;
    std::vector<ScanChange> changes;

    QJsonObject toJson() const;
    static std::optional<ScanRun> fromJson(const QJsonObject& object);
    bool operator==(const ScanRun&) const = default;
};

}  // namespace tc
