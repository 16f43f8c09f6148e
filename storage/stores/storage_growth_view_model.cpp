#include "storage/stores/storage_growth_view_model.h"

#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/serial_queue.h"
#include "storage/storage_growth_tracker.h"

namespace tc {
namespace {

constexpr qint64 kScanFreshSeconds = 604800;

}  // namespace

StorageGrowthViewModel::StorageGrowthViewModel(GrowthEnvironment& env, QObject* parent)
    : QObject(parent), env_(env), topGrowthSources_(env.cache.topGrowthSources), categories_(env.cache.categories),
      categoryTopFiles_(env.cache.topFiles)
{}

StorageGrowthViewModel::~StorageGrowthViewModel()
{
    for (quint64 id : scheduledTimers_) env_.clock->cancelScheduled(id);
}

void StorageGrowthViewModel::setTimeRange(StorageTimeRange range)
{
    timeRange_ = range;
    changed();
}
void StorageGrowthViewModel::setTopFilesLimit(int limit)
{
    topFilesLimit_ = limit;
    changed();
}
void StorageGrowthViewModel::setExpandedCategoryId(std::optional<QString> id)
{
    expandedCategoryId_ = std::move(id);
    changed();
}
void StorageGrowthViewModel::setLoadingCategoryIds(std::set<QString> ids)
{
    loadingCategoryIds_ = std::move(ids);
    changed();
}
void StorageGrowthViewModel::setShowingCleanupPreflight(std::optional<CleanupSuggestion> suggestion)
{
    showingCleanupPreflight_ = std::move(suggestion);
    changed();
}

void StorageGrowthViewModel::dismissReceipt()
{
    if (!recentReceipt_) return;
    recentReceipt_.reset();
    changed();
}

TaskHandle<void> StorageGrowthViewModel::refresh() { return spawn(refreshTask(QPointer(this))); }
TaskHandle<void> StorageGrowthViewModel::loadVolumeStats() { return spawn(volumeStatsTask(QPointer(this))); }
TaskHandle<void> StorageGrowthViewModel::generateHistory() { return spawn(historyTask(QPointer(this))); }

Task<void> StorageGrowthViewModel::refreshTask(QPointer<StorageGrowthViewModel> self)
{
    if (!self) co_return;
    auto stats = volumeStatsTask(self);
    co_await stats;
    auto history = historyTask(self);
    co_await history;
    if (!self) co_return;
    GrowthEnvironment* env = &self->env_;
    auto load = loadGrowthReport(env);
    co_await load;
    if (!self) co_return;
    if (!env->cache.categories.empty()) {
        self->categories_ = env->cache.categories;
        self->categoryTopFiles_ = env->cache.topFiles;
    } else {
        self->categories_ = defaultCategories([env](const QString& k) { return env->lookup(k); });
    }
    self->changed();
    self->generateInsights();
    const auto& last = env->cache.lastCategoryScanAt;
    if (last && last->secsTo(env->clock->now()) <= kScanFreshSeconds) {
        self->isLoading_ = false;
        self->changed();
        co_return;
    }
    self->startCategoryScan();
}

Task<void> StorageGrowthViewModel::volumeStatsTask(QPointer<StorageGrowthViewModel> self)
{
    if (!self) co_return;
    const auto fileSystem = self->env_.fileSystem;
    const QString home = self->env_.home;
    // The home's file system as df gives it (statvfs: size, used = size less free blocks, available to the user).
    auto work = [fileSystem, home]() -> std::optional<VolumeFigures> {
        const auto capacity = fileSystem ? fileSystem(home) : std::nullopt;
        if (!capacity) return std::nullopt;
        std::optional<quint64> used;
        if (capacity->usedBytes) used = static_cast<quint64>(std::max<qint64>(*capacity->usedBytes, 0));
        return figuresFromCapacity(static_cast<quint64>(std::max<qint64>(capacity->totalBytes, 0)),
                                   static_cast<quint64>(std::max<qint64>(capacity->freeBytes, 0)), used);
    };
    auto offMain = runOffMain(QoS::userInitiated, std::move(work));
    const std::optional<VolumeFigures> figures = co_await offMain;
    if (!self || !figures) co_return;  // the file system could not be read: the figures stay
    self->totalBytes_ = figures->totalBytes;
    self->usedBytes_ = figures->usedBytes;
    self->availableBytes_ = figures->availableBytes;
    self->changed();
}

Task<void> StorageGrowthViewModel::historyTask(QPointer<StorageGrowthViewModel> self)
{
    if (!self) co_return;
    StorageGrowthTracker* tracker = self->env_.volumeHistory;
    const QDateTime now = self->env_.clock->now();
    const StorageTimeRange range = self->timeRange_;
    const quint64 used = self->usedBytes_;
    const quint64 capacity = used + self->availableBytes_;  // what the user can reach: used now or free then
    auto work = [tracker, now, range, capacity, used] {
        const std::vector<StorageHistory> history = tracker ? tracker->loadHistory() : std::vector<StorageHistory>{};
        return buildHistorySeries(history, now, range, capacity, used);
    };
    auto offMain = runOffMain(QoS::userInitiated, std::move(work));
    std::vector<StorageDataPoint> series = co_await offMain;
    if (!self) co_return;
    self->growthData_ = std::move(series);
    if (!self->growthData_.empty()) {
        self->trendLineStart_ = self->growthData_.front();
        self->trendLineEnd_ = self->growthData_.back();
    }
    self->changed();
}

void StorageGrowthViewModel::generateInsights()
{
    InsightInputs in{growthTrend(), topGrowthSources_, usedBytes_, totalBytes_, availableBytes_};
    GrowthEnvironment* env = &env_;
    insights_ = tc::generateInsights(
        in, [env](const QString& k) { return env->lookup(k); },
        [env](const QString& k, const QString& a) { return env->formatted(k, a); });
    changed();
}

void StorageGrowthViewModel::removeTopFile(StorageCategoryFile file, QString categoryId)
{
    if (auto it = categoryTopFiles_.find(categoryId); it != categoryTopFiles_.end()) {
        auto& list = it->second;
        list.erase(
            std::remove_if(list.begin(), list.end(), [&file](const StorageCategoryFile& f) { return f.id == file.id; }),
            list.end());
        env_.cache.topFiles[categoryId] = list;
    } else {
        env_.cache.topFiles.erase(categoryId);
    }
    categories_ = afterRemovingFile(categories_, categoryId, file.sizeBytes);
    env_.cache.categories = categories_;
    changed();
}

Task<void> StorageGrowthViewModel::loadGrowthReport(GrowthEnvironment* env)
{
    if (env->cache.didLoadGrowthReport) co_return;
    env->cache.didLoadGrowthReport = true;
    if (env->cache.lastCategoryScanAt || !env->cache.categories.empty()) co_return;
    const ReportsFolder reports = env->reports;
    auto work = [reports] { return readRecord<GrowthReport>(reports, reports.fileURL(QStringLiteral("growth"))); };
    auto offMain = runOffMain(QoS::userInitiated, std::move(work));
    const std::optional<GrowthReport> loaded = co_await offMain;
    if (!loaded) co_return;
    if (env->cache.lastCategoryScanAt || !env->cache.categories.empty()) co_return;  // a scan finished meanwhile
    applyLoadedGrowthReport(env->cache, *loaded, [env](const QString& k) { return env->lookup(k); });
}

void StorageGrowthViewModel::saveGrowthReport(GrowthEnvironment& env)
{
    const GrowthReport report = makeGrowthReport(env.cache.categories, env.cache.topFiles, env.clock->now());
    const QJsonObject json = report.toJson();
    const ReportsFolder reports = env.reports;
    env.ioQueue().async([reports, json] { reports.write(reports.fileURL(QStringLiteral("growth")), json); });
}

std::optional<QString> StorageGrowthViewModel::runningScanDetail(const JobCenter& jobs)
{
    for (const Job& job : jobs.jobs()) {
        if (job.kind == JobKind::storageGrowth && job.state == JobState::running) return job.detail;
    }
    return std::nullopt;
}

void StorageGrowthViewModel::applyCategoryReport(const DiskUsageReport& report)
{
    categories_ = withTotals(categories_, categoryTotals(report));
    categoryTopFiles_ = categoryFiles(report);
    env_.cache.categories = categories_;
    env_.cache.topFiles = categoryTopFiles_;
    changed();
    saveGrowthReport(env_);
}

}  // namespace tc
