// The storage-growth category scan: its job body, the screen-started form and the scheduled form.

#include "storage/stores/storage_growth_view_model.h"

#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "storage/disk_usage/disk_usage_roots.h"
#include "storage/growth/growth_sources.h"
#include "storage/storage_growth_tracker.h"
#include "storage/stores/store_support.h"

#include <future>

namespace tc {
JobBody<StorageGrowthScanResult> StorageGrowthViewModel::scanOperation(GrowthEnvironment& env, QStringList roots,
                                                                       bool hadFullDiskAccess, bool withDetail)
{
    // Everything the worker needs is copied here, on the main thread (texts included).
    const QString home = env.home;
    const ToolEnvironment tools = env.places();
    CommandRunning* runner = env.runner;
    StorageGrowthTracker* sourceHistory = env.sourceHistory;
    const auto fileSystem = env.fileSystem;
    const DiskScanOptions options = env.scanOptions;
    const std::map<QString, QString> texts = growthTexts([&env](const QString& k) { return env.lookup(k); });
    return [=](const ProgressHandle& handle, const CancelProbe& probe) {
        const auto capacity = fileSystem ? fileSystem(home) : std::nullopt;
        const qint64 total = capacity ? capacity->totalBytes : 0;
        const qint64 free = capacity ? capacity->freeBytes : 0;
        const std::optional<qint64> usedBytes = capacity ? capacity->usedBytes : std::nullopt;
        const qint64 used = usedOrTotalLessFree(usedBytes, total, free);
        // The sources and the suggestions are measured beside the walk, each folder once; a cancel of the job
        // stops their du runs and walks too.
        auto sizes = std::make_shared<FolderSizes>(*runner, [probe] { return probe(); });
        auto sources = std::async(std::launch::async, [sizes, &tools] { return measureGrowthSources(*sizes, tools); });
        auto suggestions = std::async(
            std::launch::async, [sizes, &tools, &texts] { return buildCleanupSuggestions(*sizes, tools, texts); });
        const qint64 expected = expectedScanBytes(used);
        const DiskUsageProgress progress = [expected, handle, withDetail](qint64 done, const QString& path) {
            const double fraction = scanFraction(done, expected);
            if (withDetail) {
                handle.report(fraction, lastPathComponent(path));
            } else {
                handle.report(fraction, std::nullopt);
            }
        };
        StorageGrowthScanResult result;
        result.report = scanDiskUsage(probe, roots, total, free, hadFullDiskAccess, progress, options);
        result.report.usedBytes = usedBytes;
        const QMap<QString, qint64> measured = sources.get();
        result.suggestions = suggestions.get();
        std::optional<QMap<QString, qint64>> weekAgo;
        if (sourceHistory) {
            if (const auto entry = sourceHistory->entryDaysAgo(7)) weekAgo = entry->folderSizes;
        }
        result.sources = makeGrowthSources(measured, weekAgo, texts, tools);
        if (sourceHistory && !probe()) sourceHistory->record(free, measured);  // only completed scans count
        return result;
    };
}

void StorageGrowthViewModel::startCategoryScan()
{
    isLoading_ = true;
    changed();
    spawn(categoryScanTask(QPointer(this)));
}

Task<void> StorageGrowthViewModel::categoryScanTask(QPointer<StorageGrowthViewModel> self)
{
    if (!self) co_return;
    GrowthEnvironment* env = &self->env_;
    auto check = checkFullDiskAccess(env->access, env->lookup(QStringLiteral("permissions.fda.reason.storageSizes")));
    const bool granted = co_await check;
    if (!self) co_return;
    JobBody<StorageGrowthScanResult> body =
        scanOperation(*env, diskUsageScanRoots(env->home, granted, env->scanOptions.systemFolders), granted, true);
    auto run = env->jobs->runGrowthScanJob<StorageGrowthScanResult>(
        JobKind::storageGrowth, env->lookup(QString::fromLatin1(GrowthEnvironment::kScanJobTitleKey)), std::move(body));
    std::optional<StorageGrowthScanResult> result = co_await run;
    if (!self) co_return;  // the screen went away: nothing changes
    self->isLoading_ = false;
    self->changed();
    if (!result) co_return;
    self->topGrowthSources_ = std::move(result->sources);
    env->cache.topGrowthSources = self->topGrowthSources_;
    env->cache.growthSourcesKnown = true;
    self->changed();
    self->cleanupSuggestions_ = std::move(result->suggestions);
    self->changed();
    self->applyCategoryReport(result->report);
    env->cache.lastCategoryScanAt = env->clock->now();
}

Task<void> StorageGrowthViewModel::runScheduledScan(GrowthEnvironment* env)
{
    auto check = checkFullDiskAccess(env->access, std::nullopt);
    const bool granted = co_await check;
    JobBody<StorageGrowthScanResult> body =
        scanOperation(*env, diskUsageScanRoots(env->home, granted, env->scanOptions.systemFolders), granted, false);
    auto run = env->jobs->runGrowthScanJob<StorageGrowthScanResult>(
        JobKind::storageGrowth, env->lookup(QString::fromLatin1(GrowthEnvironment::kScanJobTitleKey)), std::move(body));
    std::optional<StorageGrowthScanResult> result = co_await run;
    if (!result) co_return;
    std::vector<StorageCategory> base = env->cache.categories;
    if (base.empty()) base = defaultCategories([env](const QString& k) { return env->lookup(k); });
    env->cache.categories = withTotals(std::move(base), categoryTotals(result->report));
    env->cache.topFiles = categoryFiles(result->report);
    env->cache.lastCategoryScanAt = env->clock->now();
    env->cache.topGrowthSources = std::move(result->sources);
    env->cache.growthSourcesKnown = true;
    saveGrowthReport(*env);
    // The suggestions of a scheduled scan are dropped; no screen store is touched.
}

}  // namespace tc
