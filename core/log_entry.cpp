#include "core/log_entry.h"

#include "core/json_fields.h"

namespace tc {

QString label(LogLevel level) { return json::labelOf(kLogLevelLabels, level); }

QString label(LogCategory category) { return json::labelOf(kLogCategoryLabels, category); }

namespace {

const auto kLogEntryFields =
    json::fields(json::field("id", &LogEntry::id), json::field("timestamp", &LogEntry::timestamp),
                 json::field("level", &LogEntry::level, json::enumeration(kLogLevelLabels)),
                 json::field("category", &LogEntry::category, json::enumeration(kLogCategoryLabels)),
                 json::field("message", &LogEntry::message), json::field("metadata", &LogEntry::metadata));

const auto kLogStatsFields = json::fields(
    json::field("totalLogs", &LogStats::totalLogs), json::field("errorCount", &LogStats::errorCount),
    json::field("snapshotCount", &LogStats::snapshotCount), json::field("sessionDuration", &LogStats::sessionDuration),
    json::field("categoryBreakdown", &LogStats::categoryBreakdown),
    json::field("levelBreakdown", &LogStats::levelBreakdown));

}  // namespace

QJsonObject LogEntry::toJson() const { return json::encodeFields(*this, kLogEntryFields); }

std::optional<LogEntry> LogEntry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<LogEntry>(object, kLogEntryFields);
}

QJsonObject LogStats::toJson() const { return json::encodeFields(*this, kLogStatsFields); }

std::optional<LogStats> LogStats::fromJson(const QJsonObject& object)
{
    return json::decodeFields<LogStats>(object, kLogStatsFields);
}

}  // namespace tc
