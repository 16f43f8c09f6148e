#include "monitoring/jobs/job.h"

namespace tc {

namespace {

constexpr std::array<std::pair<JobKind, const char*>, 7> kKindNames{{
    {JobKind::diskScan, "diskScan"},
    {JobKind::storageGrowth, "storageGrowth"},
    {JobKind::duplicates, "duplicates"},
    {JobKind::orphans, "orphans"},
    {JobKind::network, "network"},
    {JobKind::cleanup, "cleanup"},
    {JobKind::other, "other"},
}};

constexpr std::array<std::pair<JobState, const char*>, 5> kStateNames{{
    {JobState::queued, "queued"},
    {JobState::running, "running"},
    {JobState::completed, "completed"},
    {JobState::failed, "failed"},
    {JobState::cancelled, "cancelled"},
}};

}  // namespace

QString rawValue(JobKind kind)
{
    for (const auto& [k, name] : kKindNames)
        if (k == kind) return QString::fromLatin1(name);
    return {};
}

QString rawValue(JobState state)
{
    for (const auto& [s, name] : kStateNames)
        if (s == state) return QString::fromLatin1(name);
    return {};
}

std::optional<JobKind> jobKindFromRaw(const QString& raw)
{
    for (const auto& [k, name] : kKindNames)
        if (raw == QLatin1String(name)) return k;
    return std::nullopt;
}

std::optional<JobState> jobStateFromRaw(const QString& raw)
{
    for (const auto& [s, name] : kStateNames)
        if (raw == QLatin1String(name)) return s;
    return std::nullopt;
}

double Job::duration(const QDateTime& now) const
{
    if (!startedAt) return 0.0;
    const QDateTime end = finishedAt.value_or(now);
    return double(startedAt->msecsTo(end)) / 1000.0;
}

}  // namespace tc
