#pragma once

// The vocabulary of scheduled maintenance tasks: which tasks exist, their repeat intervals, one task's
// schedule, and the stored JSON form of all schedules ("jobs.schedules.v1").

#include "monitoring/jobs/job.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

namespace tc {

// The scheduled tasks. Every walk over the kinds uses this order.
enum class ScheduledTaskKind { storageGrowth, duplicates, leftovers };

inline constexpr std::array<ScheduledTaskKind, 3> kAllScheduledTaskKinds{
    ScheduledTaskKind::storageGrowth, ScheduledTaskKind::duplicates, ScheduledTaskKind::leftovers};

// "storageGrowth", "duplicates", "leftovers".
QString rawValue(ScheduledTaskKind kind);
std::optional<ScheduledTaskKind> scheduledTaskKindFromRaw(const QString& raw);
// The job-centre kind of the work the task starts (leftovers -> orphans).
JobKind jobKindFor(ScheduledTaskKind kind);
// Only leftovers needs Full Disk Access.
bool needsFullDiskAccess(ScheduledTaskKind kind);
// "jobs.task.<raw>.summary" and its localised text.
QString summaryKey(ScheduledTaskKind kind);
QString summary(ScheduledTaskKind kind);
// "jobs.task.<raw>.trigger"; the trigger lines are one localised text.
QString triggerKey(ScheduledTaskKind kind);
QStringList triggerText(ScheduledTaskKind kind);

// The repeat intervals.
enum class ScheduleInterval { off, hourly, every6h, daily, weekly };

inline constexpr std::array<ScheduleInterval, 5> kAllScheduleIntervals{
    ScheduleInterval::off, ScheduleInterval::hourly, ScheduleInterval::every6h, ScheduleInterval::daily,
    ScheduleInterval::weekly};

// "off", "hourly", "every6h", "daily", "weekly".
QString rawValue(ScheduleInterval interval);
std::optional<ScheduleInterval> scheduleIntervalFromRaw(const QString& raw);
// Length in seconds; none for off (never due by interval).
std::optional<double> seconds(ScheduleInterval interval);
// "jobs.schedule.<raw>" and its localised text.
QString titleKey(ScheduleInterval interval);
QString title(ScheduleInterval interval);

// The schedule of one task.
struct TaskScheduleConfig {
    bool runOnLaunch = false;
    ScheduleInterval interval = ScheduleInterval::off;
    std::optional<QDateTime> lastRun;  // when the task was last started; UTC

    friend bool operator==(const TaskScheduleConfig&, const TaskScheduleConfig&) = default;
};

// The schedule of a kind that has no entry: run on launch only for leftovers, interval off, never run.
TaskScheduleConfig defaultSchedule(ScheduledTaskKind kind);

using ScheduleMap = std::map<ScheduledTaskKind, TaskScheduleConfig>;

// {"runOnLaunch": bool, "interval": raw, "lastRun": seconds since 2001-01-01 UTC with fraction}; "lastRun"
// is left out when absent. None when lastRun is not a valid date.
std::optional<QJsonObject> encodeSchedule(const TaskScheduleConfig& config);
// Strict: "runOnLaunch" must be a bool, "interval" a known raw value, "lastRun" (optional) a finite
// number. None otherwise.
std::optional<TaskScheduleConfig> decodeSchedule(const QJsonValue& value);

// What the stored bytes held, decoded schedule by schedule.
struct DecodedSchedules {
    ScheduleMap configs;      // every entry that decoded under a known kind key
    QStringList failedKinds;  // known kind keys whose schedule did not decode (order of the kinds)
    bool unreadable = false;  // not JSON, or not an object: nothing could be read
    // True when saving `configs` would lose something that was stored (a bad entry or unreadable data).
    bool losesStoredData() const { return unreadable || !failedKinds.isEmpty(); }
};
// Unknown keys are dropped silently.
DecodedSchedules decodeSchedules(const QByteArray& bytes);
// Compact UTF-8 JSON of the map keyed by kind raw values; none when an entry cannot be encoded.
std::optional<QByteArray> encodeSchedules(const ScheduleMap& configs);

}  // namespace tc
