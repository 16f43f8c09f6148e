// The storage-growth cleanup: one confirmed suggestion's folder emptied into the Trash, with a receipt.

#include "storage/stores/storage_growth_view_model.h"

#include "platform/clock.h"
#include "storage/growth/growth_sources.h"

namespace tc {

ActionReceipt makeCleanupReceipt(const QString& title, const CleanupOutcome& outcome, const QDateTime& now)
{
    ActionReceipt receipt;
    receipt.id = QUuid::createUuid();
    receipt.actionTitle = title;
    receipt.executedAt = now;
    qint64 processed = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    qint64 freed = 0;
    for (const auto& item : outcome.items) {
        ReceiptItem r;
        r.id = QUuid::createUuid();
        r.name = item.name;
        r.path = item.path;
        r.sizeBytes = item.processed ? item.sizeBytes : std::nullopt;
        r.status = item.processed ? ReceiptItemStatus::processed
                   : item.kept    ? ReceiptItemStatus::skipped
                                  : ReceiptItemStatus::failed;
        if (item.kept) {
            ++skipped;
        } else if (item.processed) {
            ++processed;
            const qint64 size = item.sizeBytes.value_or(0);
            if (__builtin_add_overflow(freed, size, &freed)) freed = std::numeric_limits<qint64>::max();
        } else {
            ++failed;
        }
        receipt.itemsAffected.push_back(std::move(r));
    }
    if (!outcome.folderUsable) {
        receipt.status = ActionReceiptStatus::failed;
    } else if (failed == 0) {
        receipt.status = ActionReceiptStatus::success;
    } else {
        receipt.status = processed > 0 ? ActionReceiptStatus::partialSuccess : ActionReceiptStatus::failed;
    }
    receipt.totalImpact = ReceiptImpact{freed, 0, processed, skipped, failed};
    receipt.undoAvailable = outcome.trashedAnything;
    if (receipt.undoAvailable) receipt.undoExpiresAt = now.addSecs(3600);
    return receipt;
}

void StorageGrowthViewModel::confirmCleanup(const CleanupSuggestion& suggestion)
{
    isExecutingCleanup_ = true;
    showingCleanupPreflight_.reset();
    changed();
    performCleanup(suggestion);
}

TaskHandle<void> StorageGrowthViewModel::performCleanup(CleanupSuggestion suggestion)
{
    return spawn(cleanupTask(QPointer(this), std::move(suggestion)));
}

Task<void> StorageGrowthViewModel::cleanupTask(QPointer<StorageGrowthViewModel> self, CleanupSuggestion suggestion)
{
    if (!self) co_return;
    GrowthEnvironment* env = &self->env_;
    // Only the folder of a built-in row is ever emptied, whatever path the suggestion carries.
    const std::optional<QString> folder = suggestionFolder(suggestion.id, env->places());
    const bool allowed = folder && *folder == suggestion.path;
    std::shared_ptr<TrashMover> trash = env->trash;
    const QString path = allowed ? *folder : QString();
    // The user's own places that lie in the folder (the data home set below the cache folder) stay where they are.
    auto work = [allowed, path, trash, places = env->places()] {
        return allowed ? emptyFolderIntoTrash(path, *trash, KeptFolders(UserPlaces(places))) : CleanupOutcome{};
    };
    auto offMain = runOffMain(QoS::userInitiated, std::move(work));
    const CleanupOutcome outcome = co_await offMain;
    if (!self) co_return;
    const ActionReceipt receipt = makeCleanupReceipt(suggestion.title, outcome, env->clock->now());
    self->isExecutingCleanup_ = false;
    self->changed();
    self->recentReceipt_ = receipt;
    self->changed();
    auto stats = volumeStatsTask(self);
    co_await stats;
    auto history = historyTask(self);
    co_await history;
    if (!self) co_return;
    if (env->cache.categories.empty()) {
        self->categories_ = defaultCategories([env](const QString& k) { return env->lookup(k); });
        self->changed();
    }
    self->generateInsights();
    self->startCategoryScan();
    self->dismissReceiptLater(receipt);
}

void StorageGrowthViewModel::dismissReceiptLater(const ActionReceipt& receipt)
{
    QPointer<StorageGrowthViewModel> self(this);
    const QUuid id = receipt.id;
    scheduledTimers_.push_back(env_.clock->schedule(std::chrono::seconds(5), [self, id] {
        if (!self || !self->recentReceipt_ || self->recentReceipt_->id != id) return;
        self->recentReceipt_.reset();
        self->changed();
    }));
}

}  // namespace tc
