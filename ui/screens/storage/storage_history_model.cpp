#include "ui/screens/storage/storage_history_model.h"

#include "platform/main_executor.h"
#include "platform/serial_queue.h"
#include "storage/storage_growth_tracker.h"

#include <QPointer>

#include <algorithm>

namespace tc {

namespace history {

std::vector<StorageHistory> filteredEntries(const std::vector<StorageHistory>& all, bool filterActive,
                                            const QDateTime& start, const QDateTime& end)
{
    if (!filterActive) return all;
    std::vector<StorageHistory> out;
    for (const StorageHistory& e : all)
        if (e.timestamp >= start && e.timestamp <= end) out.push_back(e);
    return out;
}

bool isAllSelected(const std::vector<StorageHistory>& shown, const std::set<QDateTime>& selected)
{
    if (shown.empty()) return false;
    return std::all_of(shown.begin(), shown.end(),
                       [&](const StorageHistory& e) { return selected.count(e.timestamp) > 0; });
}

std::set<QDateTime> toggledSelectAll(const std::vector<StorageHistory>& shown, const std::set<QDateTime>& selected)
{
    if (isAllSelected(shown, selected)) return {};
    std::set<QDateTime> out;
    for (const StorageHistory& e : shown) out.insert(e.timestamp);
    return out;
}

std::vector<StorageHistory> newestFirst(std::vector<StorageHistory> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StorageHistory& a, const StorageHistory& b) { return a.timestamp > b.timestamp; });
    return entries;
}

QDateTime defaultFilterStart(const QDateTime& now)
{
    const QDateTime start = now.addMonths(-1);
    return start.isValid() ? start : now;
}

}  // namespace history

StorageHistoryViewModel::StorageHistoryViewModel(Dependencies deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), alive_(std::make_shared<bool>(true))
{
    end_ = deps_.now.isValid() ? deps_.now : QDateTime::currentDateTime();
    start_ = history::defaultFilterStart(end_);
}

StorageHistoryViewModel::~StorageHistoryViewModel() = default;

std::vector<StorageHistory> StorageHistoryViewModel::filteredEntries() const
{
    return history::filteredEntries(all_, filterActive_, start_, end_);
}

bool StorageHistoryViewModel::isAllSelected() const { return history::isAllSelected(filteredEntries(), selected_); }

void StorageHistoryViewModel::setFilterActive(bool active)
{
    if (std::exchange(filterActive_, active) != active) emit changed();
}

void StorageHistoryViewModel::setFilterStartDate(const QDateTime& date)
{
    if (std::exchange(start_, date) != date) emit changed();
}

void StorageHistoryViewModel::setFilterEndDate(const QDateTime& date)
{
    if (std::exchange(end_, date) != date) emit changed();
}

void StorageHistoryViewModel::setShowingDeleteConfirmation(bool showing)
{
    if (std::exchange(confirming_, showing) != showing) emit changed();
}

void StorageHistoryViewModel::loadEntries()
{
    ++pending_;
    QPointer<StorageHistoryViewModel> guard(this);
    StorageGrowthTracker* tracker = deps_.tracker;
    // The tracker's own queue keeps this read after every record or deletion asked for before it; the answers
    // come back to the main thread in the same order.
    tracker->queue().async([guard, tracker, home = deps_.home, capacity = deps_.capacity] {
        std::vector<StorageHistory> entries = history::newestFirst(tracker->loadHistory());
        const std::optional<qint64> total = capacity ? capacity(home) : std::nullopt;
        MainExecutor::post([guard, entries = std::move(entries), total]() mutable {
            if (!guard) return;
            guard->all_ = std::move(entries);
            if (total && *total > 0) guard->totalDiskBytes_ = *total;
            guard->finishWork();
            emit guard->changed();
            emit guard->loaded();
        });
    });
}

void StorageHistoryViewModel::toggleSelection(const QDateTime& timestamp)
{
    if (!selected_.erase(timestamp)) selected_.insert(timestamp);
    emit changed();
}

void StorageHistoryViewModel::toggleSelectAll()
{
    selected_ = history::toggledSelectAll(filteredEntries(), selected_);
    emit changed();
}

void StorageHistoryViewModel::deleteSelected()
{
    const std::set<QDateTime> doomed = std::exchange(selected_, {});
    StorageGrowthTracker* tracker = deps_.tracker;
    tracker->queue().async([tracker, doomed] { tracker->deleteEntries(doomed); });
    emit changed();
    loadEntries();
}

void StorageHistoryViewModel::finishWork()
{
    if (pending_ > 0) --pending_;
}

}  // namespace tc
