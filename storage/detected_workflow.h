#pragma once

// What a workflow scan found: the workflows with measured folders, their past sizes and the growth figures the
// storage screens derive from them. Every figure is computed from the fields on each call.

#include "platform/file_identity.h"
#include "storage/user_places.h"
#include "storage/workflow_catalogue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc {

// One immediate subfolder of a measured folder; id equals path.
struct Subfolder {
    QString id;
    QString name;
    QString path;
    qint64 sizeBytes = 0;

    bool operator==(const Subfolder&) const = default;
};

// The periods over which growth is judged. Raw values "7 days", "30 days", "6 months", "1 year".
enum class TimePeriod { sevenDays, thirtyDays, sixMonths, oneYear };

QString rawValue(TimePeriod period);
std::optional<TimePeriod> timePeriodFromRaw(const QString& raw);
const std::vector<TimePeriod>& allTimePeriods();

enum class WorkflowGrowthStatus { expected, faster, fasterThanBaseline, stable, shrinking, collectingBaseline };

QString rawValue(WorkflowGrowthStatus status);
std::optional<WorkflowGrowthStatus> workflowGrowthStatusFromRaw(const QString& raw);
QString shortLabelKey(WorkflowGrowthStatus status);
QString descriptionKey(WorkflowGrowthStatus status);
// Localised texts of the two keys (main thread only).
QString shortLabel(WorkflowGrowthStatus status);
QString statusDescription(WorkflowGrowthStatus status);

struct DetectedWorkflowSource {
    QString id;
    WorkflowSourceDefinition definition;
    QString path;  // what was measured (after wildcard expansion and the user's override)
    qint64 sizeBytes = 0;
    std::optional<QDateTime> lastModified;
    std::optional<qint64> previousSizeBytes;
    std::optional<qint64> size7DaysAgo;
    std::optional<qint64> size30DaysAgo;
    std::optional<qint64> size6MonthsAgo;
    std::optional<qint64> size1YearAgo;
    std::optional<qint64> averageBaseline7Days;
    std::optional<std::vector<Subfolder>> topSubfolders;  // none after the fast phase
    // A regenerable folder that is, lies in or holds one of the user's own places (user_places.h): measured and
    // shown with the reason, never offered for cleaning. Set by the scan; none in a stored snapshot.
    std::optional<UserPlace> userPlace;
    std::optional<FileIdentity> identity = std::nullopt;  // of the folder that was measured; none when unknown

    // The past size the period reads (size7DaysAgo, size30DaysAgo, size6MonthsAgo, size1YearAgo).
    std::optional<qint64> pastSize(TimePeriod period) const;

    // True when size7DaysAgo and a positive baseline are present, the folder is above 500,000,000 bytes and its
    // 7-day growth exceeds 1.5 x the baseline (the product truncated to a 64-bit integer; a product that does
    // not fit makes the test false).
    bool isGrowingFasterThanBaseline() const;

    bool operator==(const DetectedWorkflowSource&) const = default;
};

struct DetectedWorkflow {
    QString id;
    DeveloperWorkflow workflow;
    std::vector<DetectedWorkflowSource> sources;  // largest sizeBytes first

    // Growth over a period: the sum of sizeBytes minus past size over the sources that have the period's past
    // size; nullopt when none has it.
    std::optional<qint64> delta(TimePeriod period) const;
    std::optional<qint64> delta7Days() const { return delta(TimePeriod::sevenDays); }
    std::optional<qint64> delta30Days() const { return delta(TimePeriod::thirtyDays); }
    std::optional<qint64> delta6Months() const { return delta(TimePeriod::sixMonths); }
    std::optional<qint64> delta1Year() const { return delta(TimePeriod::oneYear); }
    bool hasHistory(TimePeriod period) const { return delta(period).has_value(); }

    // Sum of the sources' averageBaseline7Days; nullopt when no source has one.
    std::optional<qint64> baseline7Days() const;
    qint64 totalSizeBytes() const;

    bool isGrowingFasterThanSourceBaselines() const;
    // The 7-day "faster than usual" test: the baseline test when any source has a baseline, else daily 7-day
    // growth against 1.5 x daily 30-day growth (and above 1,000,000 bytes a day).
    bool isGrowingFasterThanBaseline() const;
    // collectingBaseline without history; fasterThanBaseline (7 days only); else expected / shrinking / stable
    // against the period's threshold. Never returns faster.
    WorkflowGrowthStatus growthStatus(TimePeriod period) const;
    // Localised guidance lines for workflow.id (main thread only).
    QStringList guidance() const;

    bool operator==(const DetectedWorkflow&) const = default;
};

}  // namespace tc
