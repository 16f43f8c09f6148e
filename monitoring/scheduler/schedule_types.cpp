#include "monitoring/scheduler/schedule_types.h"

#include "core/format.h"
#include "core/l10n.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace tc {

namespace {

constexpr std::array<std::pair<ScheduledTaskKind, const char*>, 3> kKindNames{{
    {ScheduledTaskKind::storageGrowth, "storageGrowth"},
    {ScheduledTaskKind::duplicates, "duplicates"},
    {ScheduledTaskKind::leftovers, "leftovers"},
}};

struct IntervalInfo {
    ScheduleInterval interval;
    const char* raw;
    double seconds;  // 0 for off
};

constexpr std::array<IntervalInfo, 5> kIntervals{{
    {ScheduleInterval::off, "off", 0},
    {ScheduleInterval::hourly, "hourly", 3600},
    {ScheduleInterval::every6h, "every6h", 21600},
    {ScheduleInterval::daily, "daily", 86400},
    {ScheduleInterval::weekly, "weekly", 604800},
}};

const IntervalInfo& info(ScheduleInterval interval)
{
    for (const auto& i : kIntervals)
        if (i.interval == interval) return i;
    return kIntervals[0];
}

}  // namespace

QString rawValue(ScheduledTaskKind kind)
{
    for (const auto& [k, name] : kKindNames)
        if (k == kind) return QString::fromLatin1(name);
    return {};
}

std::optional<ScheduledTaskKind> scheduledTaskKindFromRaw(const QString& raw)
{
    for (const auto& [k, name] : kKindNames)
        if (raw == QLatin1String(name)) return k;
    return std::nullopt;
}

JobKind jobKindFor(ScheduledTaskKind kind)
{
    switch (kind) {
    case ScheduledTaskKind::storageGrowth: return JobKind::storageGrowth;
    case ScheduledTaskKind::duplicates: return JobKind::duplicates;
    case ScheduledTaskKind::leftovers: return JobKind::orphans;
    }
    return JobKind::other;
}

bool needsFullDiskAccess(ScheduledTaskKind kind) { return kind == ScheduledTaskKind::leftovers; }

QString summaryKey(ScheduledTaskKind kind) { return QStringLiteral("jobs.task.%1.summary").arg(rawValue(kind)); }
QString summary(ScheduledTaskKind kind) { return L10n::string(summaryKey(kind)); }
QString triggerKey(ScheduledTaskKind kind) { return QStringLiteral("jobs.task.%1.trigger").arg(rawValue(kind)); }
QStringList triggerText(ScheduledTaskKind kind) { return {L10n::string(triggerKey(kind))}; }

QString rawValue(ScheduleInterval interval) { return QString::fromLatin1(info(interval).raw); }

std::optional<ScheduleInterval> scheduleIntervalFromRaw(const QString& raw)
{
    for (const auto& i : kIntervals)
        if (raw == QLatin1String(i.raw)) return i.interval;
    return std::nullopt;
}

std::optional<double> seconds(ScheduleInterval interval)
{
    if (interval == ScheduleInterval::off) return std::nullopt;
    return info(interval).seconds;
}

QString titleKey(ScheduleInterval interval) { return QStringLiteral("jobs.schedule.%1").arg(rawValue(interval)); }
QString title(ScheduleInterval interval) { return L10n::string(titleKey(interval)); }

TaskScheduleConfig defaultSchedule(ScheduledTaskKind kind)
{
    TaskScheduleConfig c;
    c.runOnLaunch = kind == ScheduledTaskKind::leftovers;
    c.interval = ScheduleInterval::off;
    return c;
}

std::optional<QJsonObject> encodeSchedule(const TaskScheduleConfig& config)
{
    QJsonObject o;
    o.insert(QStringLiteral("runOnLaunch"), config.runOnLaunch);
    o.insert(QStringLiteral("interval"), rawValue(config.interval));
    if (config.lastRun) {
        if (!config.lastRun->isValid()) return std::nullopt;
        const double secs = fmt::toReferenceSeconds(*config.lastRun);
        if (!std::isfinite(secs)) return std::nullopt;
        o.insert(QStringLiteral("lastRun"), secs);
    }
    return o;
}

std::optional<TaskScheduleConfig> decodeSchedule(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue launch = o.value(QStringLiteral("runOnLaunch"));
    const QJsonValue interval = o.value(QStringLiteral("interval"));
    if (!launch.isBool() || !interval.isString()) return std::nullopt;
    const auto iv = scheduleIntervalFromRaw(interval.toString());
    if (!iv) return std::nullopt;
    TaskScheduleConfig c;
    c.runOnLaunch = launch.toBool();
    c.interval = *iv;
    if (o.contains(QStringLiteral("lastRun"))) {
        const QJsonValue last = o.value(QStringLiteral("lastRun"));
        if (!last.isDouble() || !std::isfinite(last.toDouble())) return std::nullopt;
        const QDateTime date = fmt::fromReferenceSeconds(last.toDouble());
        if (!date.isValid()) return std::nullopt;
        c.lastRun = date;
    }
    return c;
}

DecodedSchedules decodeSchedules(const QByteArray& bytes)
{
    DecodedSchedules out;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        out.unreadable = true;
        return out;
    }
    const QJsonObject root = doc.object();
    for (ScheduledTaskKind kind : kAllScheduledTaskKinds) {
        const QString key = rawValue(kind);
        if (!root.contains(key)) continue;
        if (auto c = decodeSchedule(root.value(key))) {
            out.configs[kind] = *c;
        } else {
            out.failedKinds.append(key);
        }
    }
    return out;
}

std::optional<QByteArray> encodeSchedules(const ScheduleMap& configs)
{
    QJsonObject root;
    for (const auto& [kind, config] : configs) {
        auto o = encodeSchedule(config);
        if (!o) return std::nullopt;
        root.insert(rawValue(kind), *o);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

}  // namespace tc
