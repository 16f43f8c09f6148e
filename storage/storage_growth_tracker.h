#pragma once

// The storage growth history: free space of the home volume and the sizes of the measured folders over time,
// kept in user defaults under "TesmirControl.StorageHistory.v2" (oldest first) and thinned to coarser spacing
// as entries age. Answers the growth questions of the scan engine, the telemetry provider and the screens.

#include "telemetry/records/snapshot_records.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tc {

class Clock;
class SerialQueue;
class UserDefaults;

class StorageGrowthTracker {
public:
    static constexpr const char* kHistoryKey = "TesmirControl.StorageHistory.v2";
    static constexpr const char* kLegacyHistoryKey = "TesmirControl.StorageHistory";
    static constexpr qint64 kMinRecordIntervalSeconds = 3600;

    // Moves a history stored under the legacy key to the current key (migrateLegacyHistory) before returning.
    // defaults and clock must outlive the tracker.
    StorageGrowthTracker(UserDefaults& defaults, const Clock& clock);
    // A tracker of the same kind kept under another defaults key, on a queue of its own; no legacy migration.
    StorageGrowthTracker(UserDefaults& defaults, const Clock& clock, QString historyKey, QString queueLabel);
    ~StorageGrowthTracker();
    StorageGrowthTracker(const StorageGrowthTracker&) = delete;
    StorageGrowthTracker& operator=(const StorageGrowthTracker&) = delete;

    // The process's tracker over the standard user defaults and the system clock.
    static StorageGrowthTracker& shared();

    // The serial queue "com.tesmircontrol.storagegrowthtracker". Every operation runs on it by itself (at once
    // when already there), so records, deletions and reads never interleave.
    SerialQueue& queue() const;

    // Stores a measurement (timestamp now) and thins the history, unless the last record of this object lies
    // less than 3600 s back (a clock set back counts as less): then nothing is stored or logged. Logs DEBUG
    // "Recorded storage snapshot" with "totalEntries".
    void record(qint64 freeBytes, const QMap<QString, qint64>& folderSizes);

    // The stored history, oldest first; empty when absent or unreadable.
    std::vector<StorageHistory> loadHistory() const;
    // Replaces the stored history (nothing is stored when encoding fails). An unreadable stored value is kept
    // under a backup key first.
    void saveHistory(const std::vector<StorageHistory>& history);

    // Every entry of the last 7 days, then one per 6 h / 24 h / 168 h / 720 h in the older age bands (spacing
    // measured from the last kept entry); ascending by timestamp.
    std::vector<StorageHistory> thinHistory(std::vector<StorageHistory> history) const;

    // The stored entry nearest to target within toleranceSeconds; ties go to the earlier stored entry.
    std::optional<StorageHistory> closestEntry(const QDateTime& target, double toleranceSeconds) const;
    // The entry nearest to now minus days, within 2 / 5 / 14 / 30 days for days < 8 / <= 30 / <= 180 / more.
    std::optional<StorageHistory> entryDaysAgo(qint64 days) const;
    // The telemetry provider's name for entryDaysAgo.
    std::optional<StorageHistory> historyEntry(qint64 days) const { return entryDaysAgo(days); }
    // The second-newest stored entry; none with fewer than two.
    std::optional<StorageHistory> previousEntry() const;
    // Average of the weekly size differences of path over min(days / 7, 52) weeks back; none when the history
    // is younger than 14 days or fewer than two weeks give a difference.
    std::optional<qint64> averageWeeklyGrowth(qint64 days, const QString& path) const;
    // Removes the entries with exactly these timestamps, stores the list (also when nothing matched) and logs
    // INFO "Deleted storage history entries".
    void deleteEntries(const std::set<QDateTime>& timestamps);
    // Whole days since the first stored entry; 0 when empty.
    qint64 historyDays() const;

    // Copies a decodable legacy history to the current key when nothing is stored there yet. Run by the
    // constructor; safe to call again.
    void migrateLegacyHistory();

    // How often the stored history has been decoded (for tests of the decode cache).
    qint64 decodeCount() const { return decodeCount_.load(); }

    // Pure forms, shared with tests.
    static std::optional<StorageHistory> closestIn(const std::vector<StorageHistory>& history, const QDateTime& target,
                                                   double toleranceSeconds);
    static double toleranceForDays(qint64 days);

private:
    template <class F> auto onQueue(F&& fn) const;
    // The decoded history, decoded again only when the stored value changed. On the queue only.
    std::shared_ptr<const std::vector<StorageHistory>> history() const;
    void store(const std::vector<StorageHistory>& history);  // on the queue

    UserDefaults& defaults_;
    const Clock& clock_;
    const QString historyKey_;
    std::unique_ptr<SerialQueue> queue_;
    std::optional<QDateTime> lastRecordTime_;
    mutable QJsonValue cachedRaw_;
    mutable std::shared_ptr<const std::vector<StorageHistory>> cached_;
    mutable std::atomic<qint64> decodeCount_{0};
};

// Strict JSON coding of one history entry ("timestamp" as seconds since 2001, "freeBytes", "folderSizes").
QJsonObject storageHistoryToJson(const StorageHistory& entry);
std::optional<StorageHistory> storageHistoryFromJson(const QJsonObject& object);
// A whole history document; nullopt when any element fails.
std::optional<std::vector<StorageHistory>> decodeStorageHistory(const QByteArray& bytes);

}  // namespace tc
