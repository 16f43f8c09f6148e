#include "core/log_entry.h"

namespace tc {

QString label(LogLevel level) { return json::labelOf(kLogLevelLabels, level); }

QString label(LogCategory category) { return json::labelOf(kLogCategoryLabels, category); }

namespace {

QJsonValue countValue(qint64 n) { return QJsonValue(n); }

}  // namespace

QJsonObject LogEntry::toJson() const {
    json::Writer w;
    w.set("id", id)
        .set("timestamp", timestamp)
        .setEnum("level", kLogLevelLabels, level)
        .setEnum("category", kLogCategoryLabels, category)
        .set("message", message);
    if (metadata) w.setMap("metadata", *metadata, [](const QString& v) { return QJsonValue(v); });
    return w.object();
}

std::optional<LogEntry> LogEntry::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    LogEntry e;
    e.id = r.uuid("id");
    e.timestamp = r.date("timestamp");
    e.level = r.enumeration("level", kLogLevelLabels);
    e.category = r.enumeration("category", kLogCategoryLabels);
    e.message = r.string("message");
    e.metadata = r.optValue("metadata", [](const QJsonValue& v) { return json::toMap(v, json::toString); });
    return r.finish(std::move(e));
}

QJsonObject LogStats::toJson() const {
    return json::Writer()
        .set("totalLogs", totalLogs)
        .set("errorCount", errorCount)
        .set("snapshotCount", snapshotCount)
        .set("sessionDuration", sessionDuration)
        .setMap("categoryBreakdown", categoryBreakdown, countValue)
        .setMap("levelBreakdown", levelBreakdown, countValue)
        .object();
}

std::optional<LogStats> LogStats::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    const auto counts = [](const QJsonValue& v) { return json::toMap(v, json::toInt64); };
    LogStats s;
    s.totalLogs = r.int64("totalLogs");
    s.errorCount = r.int64("errorCount");
    s.snapshotCount = r.int64("snapshotCount");
    s.sessionDuration = r.number("sessionDuration");
    s.categoryBreakdown = r.value("categoryBreakdown", counts);
    s.levelBreakdown = r.value("levelBreakdown", counts);
    return r.finish(std::move(s));
}

}  // namespace tc
