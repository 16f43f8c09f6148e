// The storage-growth cleanup: one confirmed suggestion's folder emptied into the Trash, with a receipt.

#include "storage/stores/storage_growth_view_model.h"

#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/off_main.h"
#include "platform/path_text.h"
#include "storage/growth/growth_sources.h"

#include <limits>
#include <mutex>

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
    qint64 kept = 0;  // of the skipped: the user's own places, left where they are on purpose
    qint64 freed = 0;
    for (const auto& item : outcome.items) {
        ReceiptItem r;
        r.id = QUuid::createUuid();
        r.name = item.name;
        r.path = item.path;
        r.sizeBytes = item.sizeBytes;
        if (!item.reason.isEmpty()) r.reason = item.reason;
        switch (item.state) {
        case CleanupItemState::processed:
            r.status = ReceiptItemStatus::processed;
            ++processed;
            break;
        case CleanupItemState::skipped:
            r.status = ReceiptItemStatus::skipped;
            ++skipped;
            if (item.kept) ++kept;
            break;
        case CleanupItemState::failed:
            r.status = ReceiptItemStatus::failed;
            ++failed;
            break;
        }
        // What went to the Trash counts, also the moved part of an entry that failed as a whole.
        const qint64 size = item.sizeBytes.value_or(0);
        if (__builtin_add_overflow(freed, size, &freed)) freed = std::numeric_limits<qint64>::max();
        receipt.itemsAffected.push_back(std::move(r));
        for (const TrashedItem& moved : item.trashed) appendTrashed(receipt.trashed, moved.name, moved.record);
    }
    if (!outcome.folderUsable) {
        receipt.status = ActionReceiptStatus::failed;
    } else if (outcome.cancelled) {
        receipt.status = ActionReceiptStatus::cancelled;
    } else if (failed == 0 && skipped == kept) {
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

namespace {

// What a running cleanup has done so far: the job's value, and what a cancelled job still reports.
struct CleanupProgress {
    std::mutex mutex;
    CleanupOutcome outcome;
};

}  // namespace

Task<void> StorageGrowthViewModel::cleanupTask(QPointer<StorageGrowthViewModel> self, CleanupSuggestion suggestion)
{
    if (!self) co_return;
    GrowthEnvironment* env = &self->env_;
    // Only the folder of a built-in row is ever emptied, whatever path the suggestion carries.
    const std::optional<QString> folder = suggestionFolder(suggestion.id, env->places());
    const bool allowed = folder && *folder == suggestion.path;
    std::shared_ptr<TrashMover> trash = env->trash;
    CleanupControl control;
    control.start = pathBytes(env->places().home());
    control.folderIdentity = suggestion.identity;
    const QString path = allowed ? *folder : QString();
    auto sofar = std::make_shared<CleanupProgress>();
    // A job of the job centre: its progress per entry, and Cancel stops before the next entry with the receipt of
    // what moved.
    JobBody<bool> body = [allowed, path, trash, control, sofar, places = env->places()](
                             const ProgressHandle& handle, const CancelProbe& probe) mutable {
        if (!allowed) return true;
        // The user's own places that lie in the folder (the data home set below the cache folder) stay where they are.
        control.keep = KeptFolders(UserPlaces(places));
        control.cancelled = [probe] { return probe && probe(); };
        auto shown = std::make_shared<qint64>(-1);
        control.progress = [handle, shown](qint64 done, qint64 total) {
            const qint64 permille = total > 0 ? done * 1000 / total : 1000;
            if (permille == *shown) return;  // one report per step of a thousandth, however many entries
            *shown = permille;
            handle.report(double(permille) / 1000.0, std::nullopt);
        };
        CleanupOutcome outcome = emptyFolderIntoTrash(path, *trash, control);
        std::lock_guard lock(sofar->mutex);
        sofar->outcome = std::move(outcome);
        return true;
    };
    std::optional<bool> ran;
    if (env->jobs) {
        auto job = env->jobs->runBoolJob(JobKind::cleanup, suggestion.title, std::move(body));
        ran = co_await job;
    } else {
        auto offMain =
            runOffMain(QoS::userInitiated, [body] { return body(ProgressHandle(QUuid(), {}), CancelProbe()); });
        ran = co_await offMain;
    }
    (void)ran;
    if (!self) co_return;
    CleanupOutcome outcome;
    {
        std::lock_guard lock(sofar->mutex);
        outcome = sofar->outcome;
    }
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
