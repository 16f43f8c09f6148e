#include "ui/screens/jobs/jobs_model.h"

#include "core/l10n.h"
#include "core/relative_date.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tc::jobs {

QString rawValue(JobsTab tab)
{
    return tab == JobsTab::activity ? QStringLiteral("activity") : QStringLiteral("scheduled");
}

QString tabSymbol(JobsTab tab)
{
    return tab == JobsTab::activity ? QStringLiteral("list.bullet.rectangle")
                                    : QStringLiteral("clock.arrow.circlepath");
}

QString tabTitle(JobsTab tab) { return L10n::string(QStringLiteral("jobs.tab.") + rawValue(tab)); }

std::vector<Job> activeJobs(const std::vector<Job>& jobs)
{
    std::vector<Job> out;
    for (const Job& job : jobs)
        if (job.isActive()) out.push_back(job);
    return out;
}

std::vector<Job> finishedJobs(const std::vector<Job>& jobs)
{
    std::vector<Job> out;
    for (const Job& job : jobs)
        if (!job.isActive()) out.push_back(job);
    return out;
}

QString formatDuration(double seconds)
{
    if (!(seconds >= 1))  // below one second, negative or NaN
        return L10n::string(QStringLiteral("jobs.duration.underSecond"));
    if (seconds < 60) return L10n::format(QStringLiteral("jobs.duration.seconds"), {L10n::arg(qint64(seconds))});
    const qint64 whole =
        seconds >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(seconds);
    return L10n::format(QStringLiteral("jobs.duration.minutesSeconds"), {L10n::arg(whole / 60), L10n::arg(whole % 60)});
}

QString kindLabel(JobKind kind)
{
    switch (kind) {
    case JobKind::diskScan: return L10n::string(QStringLiteral("jobs.kind.diskScan"));
    case JobKind::storageGrowth: return L10n::string(QStringLiteral("jobs.kind.storageGrowth"));
    case JobKind::duplicates: return L10n::string(QStringLiteral("jobs.kind.duplicates"));
    case JobKind::orphans: return L10n::string(QStringLiteral("jobs.kind.leftovers"));
    case JobKind::network: return L10n::string(QStringLiteral("jobs.kind.network"));
    case JobKind::cleanup: return L10n::string(QStringLiteral("jobs.kind.cleanup"));
    case JobKind::other: break;
    }
    return L10n::string(QStringLiteral("jobs.kind.other"));
}

QString statusText(const Job& job, const QDateTime& now)
{
    switch (job.state) {
    case JobState::queued: return L10n::string(QStringLiteral("jobs.state.queued"));
    case JobState::running: return L10n::string(QStringLiteral("jobs.state.running"));
    case JobState::completed:
        return L10n::format(QStringLiteral("jobs.state.completedIn"), {L10n::arg(formatDuration(job.duration(now)))});
    case JobState::failed: return job.error.value_or(L10n::string(QStringLiteral("jobs.state.failed")));
    case JobState::cancelled: break;
    }
    return L10n::string(QStringLiteral("jobs.state.cancelled"));
}

Tone statusTone(JobState state)
{
    switch (state) {
    case JobState::completed: return Tone::success;
    case JobState::failed: return Tone::error;
    default: return Tone::secondary;
    }
}

std::optional<QString> stateSymbol(JobState state)
{
    switch (state) {
    case JobState::queued: return QStringLiteral("clock");
    case JobState::running: return std::nullopt;
    case JobState::completed: return QStringLiteral("checkmark.circle.fill");
    case JobState::failed: return QStringLiteral("exclamationmark.triangle.fill");
    case JobState::cancelled: break;
    }
    return QStringLiteral("xmark.circle");
}

Tone stateTone(JobState state) { return statusTone(state); }

StatusLine statusLine(const Job& job, const QDateTime& now)
{
    if (job.detail && job.isActive()) return {*job.detail, true, Tone::secondary};
    return {statusText(job, now), false, statusTone(job.state)};
}

std::optional<QString> percentText(const Job& job)
{
    if (job.state != JobState::running || !job.progress || !std::isfinite(*job.progress)) return std::nullopt;
    const double percent = std::clamp(*job.progress, 0.0, 1.0) * 100.0;
    return QString::number(qint64(std::trunc(percent))) + QLatin1Char('%');
}

std::optional<double> progressFill(const Job& job)
{
    if (!job.progress) return std::nullopt;
    if (!std::isfinite(*job.progress)) return 0.0;
    return std::clamp(*job.progress, 0.0, 1.0);
}

bool showsProgressBar(const Job& job) { return job.state == JobState::running; }

QString taskTitle(ScheduledTaskKind kind)
{
    switch (kind) {
    case ScheduledTaskKind::storageGrowth: return L10n::string(QStringLiteral("jobs.kind.storageGrowth"));
    case ScheduledTaskKind::duplicates: return L10n::string(QStringLiteral("jobs.kind.duplicates"));
    case ScheduledTaskKind::leftovers: break;
    }
    return L10n::string(QStringLiteral("jobs.kind.leftovers"));
}

QString taskIcon(ScheduledTaskKind kind)
{
    switch (kind) {
    case ScheduledTaskKind::storageGrowth: return QStringLiteral("chart.line.uptrend.xyaxis");
    case ScheduledTaskKind::duplicates: return QStringLiteral("doc.on.doc");
    case ScheduledTaskKind::leftovers: break;
    }
    return QStringLiteral("app.badge.checkmark");
}

TaskScheduleConfig cardConfig(const ScheduleMap& configs, ScheduledTaskKind kind)
{
    const auto it = configs.find(kind);
    return it != configs.end() ? it->second : defaultSchedule(kind);
}

namespace {

std::optional<QString> runText(const char* key, const std::optional<QDateTime>& date, const QDateTime& now)
{
    if (!date) return std::nullopt;
    return L10n::format(QString::fromLatin1(key),
                        {L10n::arg(fmt::relativeDateTime(*date, now, fmt::RelativeStyle::abbreviated))});
}

}  // namespace

std::optional<QString> nextRunText(const std::optional<QDateTime>& next, const QDateTime& now)
{
    return runText("jobs.nextRun", next, now);
}

std::optional<QString> lastRunText(const std::optional<QDateTime>& last, const QDateTime& now)
{
    return runText("jobs.lastRun", last, now);
}

bool backgroundFailed(bool requestedOn, bool workPending, bool published)
{
    return requestedOn && !workPending && !published;
}

}  // namespace tc::jobs
