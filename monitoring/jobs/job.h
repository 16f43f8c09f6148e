#pragma once

// The records of the job centre: what a job is, its kind (lane) and its state.

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace tc {

// The lane a job belongs to. The declaration order is the order in which idle lanes are woken.
enum class JobKind { diskScan, storageGrowth, duplicates, orphans, network, cleanup, other };

inline constexpr std::array<JobKind, 7> kAllJobKinds{JobKind::diskScan, JobKind::storageGrowth, JobKind::duplicates,
                                                     JobKind::orphans,  JobKind::network,       JobKind::cleanup,
                                                     JobKind::other};

// Where a job is in its life. queued and running are the active states.
enum class JobState { queued, running, completed, failed, cancelled };

// The raw values are the case names ("diskScan", "queued", ...).
QString rawValue(JobKind kind);
QString rawValue(JobState state);
// The case of a raw value (exact, case-sensitive); none for any other text.
std::optional<JobKind> jobKindFromRaw(const QString& raw);
std::optional<JobState> jobStateFromRaw(const QString& raw);

// True for queued and running.
constexpr bool isActive(JobState state) { return state == JobState::queued || state == JobState::running; }

// One piece of long work as the jobs screen lists it. A plain value.
struct Job {
    QUuid id;
    JobKind kind = JobKind::other;
    QString title;
    JobState state = JobState::queued;
    std::optional<double> progress;  // 0...1 once reported
    std::optional<QString> detail;   // latest status line
    std::optional<QString> error;    // why the job failed
    QDateTime createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> finishedAt;

    // Seconds from startedAt to finishedAt (or to `now` while unfinished); 0 when the job never started.
    double duration(const QDateTime& now) const;

    bool isActive() const { return tc::isActive(state); }

    friend bool operator==(const Job&, const Job&) = default;
};

}  // namespace tc
