#pragma once

// The state behind the storage history sheet: the recorded entries newest first, a date filter with inclusive
// bounds compared as full instants, a selection of entries by timestamp, and their deletion through the growth
// tracker. The tracker's reads and deletions run on its own queue; their answers are applied on the main
// thread in the order they were asked for.

#include "telemetry/records/snapshot_records.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tc {

class StorageGrowthTracker;

namespace history {

// The entries a filter shows, in their order: all when inactive, else those with start <= timestamp <= end.
std::vector<StorageHistory> filteredEntries(const std::vector<StorageHistory>& all, bool filterActive,
                                            const QDateTime& start, const QDateTime& end);
// True exactly when every shown timestamp is selected; false when nothing is shown.
bool isAllSelected(const std::vector<StorageHistory>& shown, const std::set<QDateTime>& selected);
// Clears the selection when everything shown is selected, else selects exactly the shown timestamps.
std::set<QDateTime> toggledSelectAll(const std::vector<StorageHistory>& shown, const std::set<QDateTime>& selected);
// Newest first; equal timestamps keep their stored order.
std::vector<StorageHistory> newestFirst(std::vector<StorageHistory> entries);
// The default filter start: one calendar month before `now` (the same instant when that date does not exist).
QDateTime defaultFilterStart(const QDateTime& now);

}  // namespace history

class StorageHistoryViewModel : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        StorageGrowthTracker* tracker = nullptr;  // required; outlives the model
        QString home;
        // The bytes of the file system holding home that the user can reach (used + available, as df counts them);
        // a past entry's used space is that less its free bytes. None when it cannot be read. Off the main thread.
        std::function<std::optional<qint64>(const QString& home)> capacity;
        QDateTime now;  // empty: the current time
    };
    explicit StorageHistoryViewModel(Dependencies deps, QObject* parent = nullptr);
    ~StorageHistoryViewModel() override;

    const std::vector<StorageHistory>& allEntries() const { return all_; }
    std::vector<StorageHistory> filteredEntries() const;
    const std::set<QDateTime>& selectedTimestamps() const { return selected_; }
    const QDateTime& filterStartDate() const { return start_; }
    const QDateTime& filterEndDate() const { return end_; }
    bool isFilterActive() const { return filterActive_; }
    bool showingDeleteConfirmation() const { return confirming_; }
    qint64 totalDiskBytes() const { return totalDiskBytes_; }
    bool isAllSelected() const;
    // Loads or deletions asked for and not yet applied.
    int pendingWork() const { return pending_; }

    void setFilterActive(bool active);
    void setFilterStartDate(const QDateTime& date);
    void setFilterEndDate(const QDateTime& date);
    void setShowingDeleteConfirmation(bool showing);

    // Reads the stored history and the home volume's capacity; applied when they come back.
    void loadEntries();
    void toggleSelection(const QDateTime& timestamp);
    void toggleSelectAll();
    // Deletes every selected entry (those the filter hides too), clears the selection and reloads.
    void deleteSelected();

signals:
    void changed();
    // A load was applied.
    void loaded();

private:
    void finishWork();

    Dependencies deps_;
    std::shared_ptr<bool> alive_;
    std::vector<StorageHistory> all_;
    std::set<QDateTime> selected_;
    QDateTime start_;
    QDateTime end_;
    bool filterActive_ = false;
    bool confirming_ = false;
    qint64 totalDiskBytes_ = 0;
    int pending_ = 0;
};

}  // namespace tc
