#pragma once

// Log records: levels, categories, one entry and the statistics over a log.

#include "core/json_coding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <map>
#include <optional>

namespace tc {

// The five levels, in order of severity. ERROR and CRITICAL are the error levels.
enum class LogLevel { debug, info, warning, error, critical };

// The seventeen categories.
enum class LogCategory {
    app,
    lifecycle,
    navigation,
    cpu,
    memory,
    disk,
    network,
    battery,
    privacy,
    security,
    permissions,
    profile,
    userAction,
    cleanup,
    scan,
    error,
    performance
};

// Stored and displayed labels.
inline constexpr std::array<json::EnumLabel<LogLevel>, 5> kLogLevelLabels{{
    {LogLevel::debug, "DEBUG"},
    {LogLevel::info, "INFO"},
    {LogLevel::warning, "WARNING"},
    {LogLevel::error, "ERROR"},
    {LogLevel::critical, "CRITICAL"},
}};

inline constexpr std::array<json::EnumLabel<LogCategory>, 17> kLogCategoryLabels{{
    {LogCategory::app, "APP"},
    {LogCategory::lifecycle, "LIFECYCLE"},
    {LogCategory::navigation, "NAV"},
    {LogCategory::cpu, "CPU"},
    {LogCategory::memory, "MEMORY"},
    {LogCategory::disk, "DISK"},
    {LogCategory::network, "NETWORK"},
    {LogCategory::battery, "BATTERY"},
    {LogCategory::privacy, "PRIVACY"},
    {LogCategory::security, "SECURITY"},
    {LogCategory::permissions, "PERMISSIONS"},
    {LogCategory::profile, "PROFILE"},
    {LogCategory::userAction, "USER"},
    {LogCategory::cleanup, "CLEANUP"},
    {LogCategory::scan, "SCAN"},
    {LogCategory::error, "ERROR"},
    {LogCategory::performance, "PERF"},
}};

// The label of a level or category ("DEBUG", "NAV", ...).
QString label(LogLevel level);
QString label(LogCategory category);

// True for ERROR and CRITICAL.
constexpr bool isErrorLevel(LogLevel level) { return level == LogLevel::error || level == LogLevel::critical; }

using LogMetadata = std::map<QString, QString>;

// One record of the log, a plain value.
struct LogEntry {
    QUuid id;
    QDateTime timestamp;  // UTC, when the logger's queue recorded it
    LogLevel level = LogLevel::info;
    LogCategory category = LogCategory::app;
    QString message;
    std::optional<LogMetadata> metadata;  // absent when the caller gave none

    // {"id","timestamp","level","category","message"[,"metadata"]}; "metadata" is left out when absent and an
    // empty map is written as {}.
    QJsonObject toJson() const;
    // Every key is required except "metadata" (which must be an object of strings when present); an unknown
    // level or category label, a non-ISO timestamp or a bad UUID makes the entry unreadable.
    static std::optional<LogEntry> fromJson(const QJsonObject& object);
};

// Counts over what a logger holds.
struct LogStats {
    qint64 totalLogs = 0;                         // entries held (at most 1000)
    qint64 errorCount = 0;                        // entries of the error list (at most 100)
    qint64 snapshotCount = 0;                     // state snapshots held
    double sessionDuration = 0;                   // seconds since the logger was created
    std::map<QString, qint64> categoryBreakdown;  // held entries per category label; no key when none
    std::map<QString, qint64> levelBreakdown;     // held entries per level label; no key when none

    // Every member is always written and required on reading.
    QJsonObject toJson() const;
    static std::optional<LogStats> fromJson(const QJsonObject& object);
};

}  // namespace tc
