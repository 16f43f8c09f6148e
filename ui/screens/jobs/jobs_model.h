#pragma once

// What the jobs screen shows, worked out without widgets: the active and recent lists, a job row's texts,
// tones and progress, and a scheduled task card's configuration and run texts.

#include "monitoring/jobs/job.h"
#include "monitoring/scheduler/schedule_types.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tc::jobs {

enum class JobsTab { activity, scheduled };
QString rawValue(JobsTab tab);
QString tabSymbol(JobsTab tab);
QString tabTitle(JobsTab tab);

// Queued and running jobs, and finished ones, each in the job centre's order (newest first).
std::vector<Job> activeJobs(const std::vector<Job>& jobs);
std::vector<Job> finishedJobs(const std::vector<Job>& jobs);

// The colour a text or symbol takes.
enum class Tone { secondary, success, error };

// "<1s" below one second (negative and NaN too), "59s" below a minute, else "62m 5s" (no hour unit); in English,
// in the interface language.
QString formatDuration(double seconds);
// The fixed English label of a kind ("Disk Scan" ...).
QString kindLabel(JobKind kind);
// "Queued…", "Running…", "Completed in <duration>", the error (even empty) or "Failed", "Cancelled".
QString statusText(const Job& job, const QDateTime& now);
Tone statusTone(JobState state);
// The state symbol (none for running: a spinner) and its tone.
std::optional<QString> stateSymbol(JobState state);
Tone stateTone(JobState state);
// The status line: the detail while the job is active and has one, else the status text.
struct StatusLine {
    QString text;
    bool isDetail = false;
    Tone tone = Tone::secondary;
};
StatusLine statusLine(const Job& job, const QDateTime& now);
// The truncated percentage ("99%") of a running job with a finite progress; none otherwise.
std::optional<QString> percentText(const Job& job);
// The progress bar of a running job: a fill share 0...1, or none for the indeterminate bar. A progress
// that is not finite shows an empty determinate fill. Only asked for running jobs.
std::optional<double> progressFill(const Job& job);
bool showsProgressBar(const Job& job);

// Scheduled tasks.
QString taskTitle(ScheduledTaskKind kind);
QString taskIcon(ScheduledTaskKind kind);
// The kind's stored schedule, else its default.
TaskScheduleConfig cardConfig(const ScheduleMap& configs, ScheduledTaskKind kind);
// "Next run in 3 hr" style texts relative to `now`; none without a date.
std::optional<QString> nextRunText(const std::optional<QDateTime>& next, const QDateTime& now);
std::optional<QString> lastRunText(const std::optional<QDateTime>& last, const QDateTime& now);
// The background switch asked for "on" but the scheduler published off once its work finished.
bool backgroundFailed(bool requestedOn, bool workPending, bool published);

}  // namespace tc::jobs
