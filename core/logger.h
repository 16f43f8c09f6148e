#pragma once

// The application log. Every subsystem records entries here; the diagnostic bundle reads them back.
//
// The logger keeps the last 1000 entries and, separately, the last 100 entries of the error levels (ERROR and
// CRITICAL) in memory. After every entry of an error level it replaces logs.json with the last 200 entries, and
// when it is created it loads back the entries of the last 24 hours from that file. Nothing is written at exit,
// nothing is printed. All list changes and reads happen on one serial queue labelled "com.tesmir.logger".

#include "core/log_entry.h"
#include "core/state_snapshot.h"

#include <QDateTime>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

class Clock;
class SerialQueue;

// The error value given to TesmirLogger::error: the name of its type and its own description.
struct ErrorInfo {
    QString typeName;
    QString description;
};

class TesmirLogger {
public:
    static constexpr int maxLogs = 1000;
    static constexpr int maxErrors = 100;
    static constexpr int maxSnapshots = 50;
    static constexpr int persistedLogs = 200;
    // Entries older than this (by the clock at creation) are not loaded back.
    static constexpr qint64 loadWindowSeconds = 86400;
    // A logs.json larger than this is not read (it is set aside like an unreadable one).
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;
    // Messages, metadata keys and values longer than this are cut (recorded and loaded alike).
    static constexpr int maxEntryTextLength = 16 * 1024;

    // A logger writing `logsFilePath` (empty: the log stays in memory, nothing is loaded or written), taking
    // every timestamp from `clock`, which must outlive the logger. Records "Tesmir Logger initialized" and then
    // loads the file, both on the logger's queue (see the .cpp for the resulting order).
    TesmirLogger(QString logsFilePath, const Clock& clock);
    // Runs every recording still queued, then stops the queue. Writes nothing by itself.
    ~TesmirLogger();
    // Waits until every recording queued before the call (and what those queue in turn) has run, including
    // its write to the file. Call before the process exits. Never call it from the logger's own queue.
    void flush() const;
    TesmirLogger(const TesmirLogger&) = delete;
    TesmirLogger& operator=(const TesmirLogger&) = delete;

    // The one logger of the process: logs.json in "<data home>/com.tesmir.control" and the system clock. Made on
    // first use (thread-safe) and kept until the process ends.
    static TesmirLogger& shared();

    // Recording: returns at once; the entry is recorded later on the queue, stamped with the queue's time, in
    // the order of the calls made from one thread. Callable from any thread.
    void log(LogLevel level, LogCategory category, const QString& message, std::optional<LogMetadata> metadata = {});
    void debug(LogCategory category, const QString& message, std::optional<LogMetadata> metadata = {});
    void info(LogCategory category, const QString& message, std::optional<LogMetadata> metadata = {});
    void warning(LogCategory category, const QString& message, std::optional<LogMetadata> metadata = {});
    // ERROR entry. Its metadata is the caller's map or an empty one; with an error value, "error_type" and
    // "error_description" are set from it, replacing caller keys of those names.
    void error(LogCategory category, const QString& message, const std::optional<ErrorInfo>& err = {},
               std::optional<LogMetadata> metadata = {});

    // Reads: wait for every recording queued before them. Never call them from the logger's own queue.
    // The last `count` entries (all when fewer; none for count <= 0), oldest first.
    std::vector<LogEntry> recentLogs(int count) const;
    // The same over the error list.
    std::vector<LogEntry> recentErrors(int count) const;
    // Counts over what is held now.
    LogStats logStats() const;

    // State snapshots. Capture returns at once; on the queue a snapshot stamped with the queue's time is
    // appended (the oldest dropped beyond maxSnapshots) and then "State snapshot captured" is recorded at DEBUG
    // in PERF. Callable from any thread. Snapshots are never written to the log file.
    void captureStateSnapshot(std::optional<StateSnapshot::CPUState> cpu,
                              std::optional<StateSnapshot::MemoryState> memory,
                              std::optional<StateSnapshot::DiskState> disk,
                              std::optional<StateSnapshot::NetworkState> network,
                              std::optional<StateSnapshot::BatteryState> battery);
    // The last `count` snapshots (all when fewer; none for count <= 0), oldest first. Waits for the queue like
    // the other reads; never call it from the logger's own queue.
    std::vector<StateSnapshot> recentSnapshots(int count) const;

    // When the logger was created (by its clock).
    QDateTime sessionStartTime() const { return sessionStart_; }
    // The log file; empty when the log is kept in memory only.
    const QString& logsFilePath() const { return logsFile_; }

private:
    void record(LogLevel level, LogCategory category, const QString& message,
                std::optional<LogMetadata> metadata);  // on the queue
    void loadPersistedLogs();                          // on the queue
    enum class SetAside { moved, gone, failed };
    SetAside setAsideUnreadableFile();  // on the queue
    void persist();                     // on the queue

    const QString logsFile_;
    const Clock& clock_;
    const QDateTime sessionStart_;
    std::deque<LogEntry> logs_;                 // oldest first, at most maxLogs after each recording
    std::deque<LogEntry> errorStack_;           // oldest first, at most maxErrors
    std::deque<StateSnapshot> stateSnapshots_;  // oldest first, at most maxSnapshots
    bool unreadableFileFound_ = false;          // logs.json could not be read at creation; set it aside before writing
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace tc
