#include "core/logger.h"

#include "core/json_coding.h"
#include "core/small_file.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/paths.h"
#include "platform/set_aside.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <cerrno>

namespace tc {

namespace {

const QString kQueueLabel = QStringLiteral("com.tesmir.logger");

template <class T> std::vector<T> lastOf(const std::deque<T>& list, int count)
{
    const auto n = static_cast<std::size_t>(std::max(0, count));
    const std::size_t take = std::min(n, list.size());
    return std::vector<T>(list.end() - static_cast<std::ptrdiff_t>(take), list.end());
}

// One entry's text may not make the list (held in memory, rewritten on every error) grow without bound.
QString capped(const QString& text)
{
    if (text.size() <= TesmirLogger::maxEntryTextLength) return text;
    return text.left(TesmirLogger::maxEntryTextLength) + QStringLiteral("… (cut)");
}

void capEntry(QString& message, std::optional<LogMetadata>& metadata)
{
    message = capped(message);
    if (!metadata) return;
    LogMetadata kept;
    for (const auto& [key, value] : *metadata) kept.emplace(capped(key), capped(value));
    metadata = std::move(kept);
}

}  // namespace

TesmirLogger::TesmirLogger(QString logsFilePath, const Clock& clock)
    : logsFile_(std::move(logsFilePath)), clock_(clock), sessionStart_(clock.now()),
      queue_(std::make_unique<SerialQueue>(kQueueLabel, QoS::utility))
{
    // Creation runs on the queue, so nothing else touches the lists meanwhile. Order: the "initialized" entry is
    // recorded first; a successful load then replaces the list with the loaded entries (so the "initialized"
    // entry is replaced by them and the list stays oldest first), followed by the "Loaded N persisted logs"
    // entry. Without a readable file the "initialized" entry stays. Entries recorded by callers after the
    // constructor returns always come after all of this.
    queue_->async([this] {
        record(LogLevel::info, LogCategory::lifecycle, QStringLiteral("Tesmir Logger initialized"), std::nullopt);
        loadPersistedLogs();
    });
}

TesmirLogger::~TesmirLogger()
{
    // Runs what is still queued while the lists and the queue are alive: a queued snapshot capture records
    // its entry through the queue, so the queue must exist until that entry has run too.
    flush();
    queue_.reset();
}

void TesmirLogger::flush() const
{
    // The first pass runs everything queued now, the second what those blocks queued in turn.
    queue_->sync([] {});
    queue_->sync([] {});
}

TesmirLogger& TesmirLogger::shared()
{
    // Kept until the process ends and never destroyed, so nothing runs (or is written) at exit.
    static TesmirLogger* const instance = [] {
        const QString file = Paths::system().logsFile();
        // Temporary files of writes that a killed run left behind.
        if (!file.isEmpty()) sweepStaleTemporaryFiles(QFileInfo(file).path(), {QFileInfo(file).fileName()});
        return new TesmirLogger(file, Clock::system());
    }();
    return *instance;
}

void TesmirLogger::log(LogLevel level, LogCategory category, const QString& message,
                       std::optional<LogMetadata> metadata)
{
    queue_->async([this, level, category, message, metadata = std::move(metadata)]() mutable {
        record(level, category, message, std::move(metadata));
    });
}

void TesmirLogger::debug(LogCategory category, const QString& message, std::optional<LogMetadata> metadata)
{
    log(LogLevel::debug, category, message, std::move(metadata));
}

void TesmirLogger::info(LogCategory category, const QString& message, std::optional<LogMetadata> metadata)
{
    log(LogLevel::info, category, message, std::move(metadata));
}

void TesmirLogger::warning(LogCategory category, const QString& message, std::optional<LogMetadata> metadata)
{
    log(LogLevel::warning, category, message, std::move(metadata));
}

void TesmirLogger::error(LogCategory category, const QString& message, const std::optional<ErrorInfo>& err,
                         std::optional<LogMetadata> metadata)
{
    LogMetadata md = metadata ? std::move(*metadata) : LogMetadata{};
    if (err) {
        md[QStringLiteral("error_type")] = err->typeName;
        md[QStringLiteral("error_description")] = err->description;
    }
    log(LogLevel::error, category, message, std::move(md));
}

std::vector<LogEntry> TesmirLogger::recentLogs(int count) const
{
    return queue_->sync([&] { return lastOf(logs_, count); });
}

std::vector<LogEntry> TesmirLogger::recentErrors(int count) const
{
    return queue_->sync([&] { return lastOf(errorStack_, count); });
}

LogStats TesmirLogger::logStats() const
{
    return queue_->sync([&] {
        LogStats stats;
        stats.totalLogs = static_cast<qint64>(logs_.size());
        stats.errorCount = static_cast<qint64>(errorStack_.size());
        stats.snapshotCount = static_cast<qint64>(stateSnapshots_.size());
        stats.sessionDuration = static_cast<double>(sessionStart_.msecsTo(clock_.now())) / 1000.0;
        for (const LogEntry& e : logs_) {
            ++stats.categoryBreakdown[label(e.category)];
            ++stats.levelBreakdown[label(e.level)];
        }
        return stats;
    });
}

void TesmirLogger::captureStateSnapshot(std::optional<StateSnapshot::CPUState> cpu,
                                        std::optional<StateSnapshot::MemoryState> memory,
                                        std::optional<StateSnapshot::DiskState> disk,
                                        std::optional<StateSnapshot::NetworkState> network,
                                        std::optional<StateSnapshot::BatteryState> battery)
{
    queue_->async([this, snapshot = StateSnapshot{QDateTime(), std::move(cpu), std::move(memory), std::move(disk),
                                                  std::move(network), std::move(battery)}]() mutable {
        snapshot.timestamp = clock_.now();
        stateSnapshots_.push_back(std::move(snapshot));
        while (stateSnapshots_.size() > static_cast<std::size_t>(maxSnapshots)) stateSnapshots_.pop_front();
        // Enqueued behind this block, as every other recording.
        debug(LogCategory::performance, QStringLiteral("State snapshot captured"));
    });
}

std::vector<StateSnapshot> TesmirLogger::recentSnapshots(int count) const
{
    return queue_->sync([&] { return lastOf(stateSnapshots_, count); });
}

void TesmirLogger::record(LogLevel level, LogCategory category, const QString& messageIn,
                          std::optional<LogMetadata> metadata)
{
    QString message = messageIn;
    capEntry(message, metadata);
    // The set-aside notice goes in before the error entry that triggers the first write.
    if (isErrorLevel(level) && unreadableFileFound_) {
        const SetAside outcome = setAsideUnreadableFile();
        if (outcome != SetAside::failed) unreadableFileFound_ = false;
        if (outcome == SetAside::moved) {
            record(LogLevel::warning, LogCategory::lifecycle, QStringLiteral("Set aside unreadable logs.json"),
                   std::nullopt);
        }
    }

    LogEntry entry{QUuid::createUuid(), clock_.now(), level, category, message, std::move(metadata)};
    if (isErrorLevel(level)) {
        if (errorStack_.size() >= static_cast<std::size_t>(maxErrors)) errorStack_.pop_front();
        errorStack_.push_back(entry);
    }
    logs_.push_back(std::move(entry));
    while (logs_.size() > static_cast<std::size_t>(maxLogs)) logs_.pop_front();

    if (isErrorLevel(level) && !unreadableFileFound_) persist();
}

void TesmirLogger::loadPersistedLogs()
{
    if (logsFile_.isEmpty()) return;
    const QFileInfo info(logsFile_);
    if (!info.exists() && !info.isSymLink()) return;

    // Bounded and non-blocking: a FIFO, a device or an oversized file in its place reads as unreadable.
    std::optional<std::vector<LogEntry>> decoded;
    if (const auto bytes = readSmallRegularFile(logsFile_, maxFileBytes)) {
        if (const auto value = json::decode(*bytes)) decoded = json::toList(*value, json::toRecord<LogEntry>);
    }
    if (!decoded) {
        // Loads nothing and records nothing now; the file is moved aside before the next write (see record()).
        unreadableFileFound_ = true;
        return;
    }

    const QDateTime cutoff = clock_.now().addSecs(-loadWindowSeconds);
    std::deque<LogEntry> kept;
    for (LogEntry& e : *decoded) {
        if (e.timestamp <= cutoff) continue;
        capEntry(e.message, e.metadata);
        kept.push_back(std::move(e));
    }
    const auto keptCount = static_cast<qint64>(kept.size());
    logs_ = std::move(kept);  // not trimmed here; the next recording trims
    record(LogLevel::info, LogCategory::lifecycle, QStringLiteral("Loaded %1 persisted logs").arg(keptCount),
           std::nullopt);
}

TesmirLogger::SetAside TesmirLogger::setAsideUnreadableFile()
{
    const QFileInfo info(logsFile_);
    if (!info.exists() && !info.isSymLink()) return SetAside::gone;
    // Never over an earlier set-aside copy; on failure the unreadable file stays and logs.json is not written until
    // a later attempt succeeds.
    const QString aside = moveAside(logsFile_, QStringLiteral("unreadable"), clock_.now().toSecsSinceEpoch());
    return aside.isEmpty() ? SetAside::failed : SetAside::moved;
}

void TesmirLogger::persist()
{
    if (logsFile_.isEmpty()) return;
    QJsonArray array;
    const std::size_t from = logs_.size() > static_cast<std::size_t>(persistedLogs)
                                 ? logs_.size() - static_cast<std::size_t>(persistedLogs)
                                 : 0;
    for (std::size_t i = from; i < logs_.size(); ++i) array.append(logs_[i].toJson());
    const auto bytes = json::encode(array, json::Layout::compact);
    if (!bytes) return;
    Paths::ensurePrivateDir(QFileInfo(logsFile_).absolutePath());  // a failure shows in the write below
    errno = 0;
    if (writeFileAtomically(logsFile_, *bytes)) return;
    // A failed write loses this write only, and says so in the log kept in memory and on stderr (a warning,
    // which writes nothing itself).
    const QString reason = errno != 0 ? errnoDescription(errno) : QStringLiteral("unknown error");
    qWarning("Could not write %s: %s", qUtf8Printable(logsFile_), qUtf8Printable(reason));
    record(LogLevel::warning, LogCategory::lifecycle, QStringLiteral("Could not write logs.json"),
           LogMetadata{{QStringLiteral("error"), reason}});
}

}  // namespace tc
