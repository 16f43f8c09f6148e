#pragma once

// The store behind the storage-growth screen: volume figures, the chart series from the recorded history, the
// categories with their largest entries, growth sources, cleanup suggestions, insights and the cleanup receipt.
// Main thread; every figure that needs the disk is gathered off it, and a refresh publishes the volume figures
// first, then the history series, the categories and what is derived from them.
// The category scan (from the screen or the scheduler) runs as a `storageGrowth` job.

#include "cleanup/model/action_receipt.h"
#include "monitoring/jobs/job_run_detail.h"
#include "platform/async.h"
#include "storage/growth/growth_figures.h"
#include "storage/growth/growth_types.h"
#include "storage/stores/growth_environment.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <set>

namespace tc {

struct StorageGrowthScanResult {
    std::vector<LocalGrowthSource> sources;
    std::vector<CleanupSuggestion> suggestions;
    DiskUsageReport report;
};

// The scan job fails as its walk did (a home that could not be read), see jobFailureReason(DiskUsageReport).
inline std::optional<QString> jobFailureReason(const StorageGrowthScanResult& result)
{
    return jobFailureReason(result.report);
}

class StorageGrowthViewModel : public QObject {
    Q_OBJECT
public:
    // A fresh store whose categories and top files start from the environment's cache. `env` must outlive it.
    explicit StorageGrowthViewModel(GrowthEnvironment& env, QObject* parent = nullptr);
    ~StorageGrowthViewModel() override;

    // Published state.
    StorageTimeRange timeRange() const { return timeRange_; }
    quint64 usedBytes() const { return usedBytes_; }
    quint64 availableBytes() const { return availableBytes_; }
    quint64 totalBytes() const { return totalBytes_; }
    const std::vector<StorageDataPoint>& growthData() const { return growthData_; }
    const std::optional<StorageDataPoint>& trendLineStart() const { return trendLineStart_; }
    const std::optional<StorageDataPoint>& trendLineEnd() const { return trendLineEnd_; }
    const std::vector<LocalGrowthSource>& topGrowthSources() const { return topGrowthSources_; }
    const std::vector<StorageCategory>& categories() const { return categories_; }
    const std::vector<StorageInsight>& insights() const { return insights_; }
    const std::vector<CleanupSuggestion>& cleanupSuggestions() const { return cleanupSuggestions_; }
    const std::optional<CleanupSuggestion>& showingCleanupPreflight() const { return showingCleanupPreflight_; }
    const std::optional<ActionReceipt>& recentReceipt() const { return recentReceipt_; }
    bool isExecutingCleanup() const { return isExecutingCleanup_; }
    bool isLoading() const { return isLoading_; }
    int topFilesLimit() const { return topFilesLimit_; }
    const std::optional<QString>& expandedCategoryId() const { return expandedCategoryId_; }
    const CategoryTopFiles& categoryTopFiles() const { return categoryTopFiles_; }
    const std::set<QString>& loadingCategoryIds() const { return loadingCategoryIds_; }
    // True once a category scan has ended in this process (its growth sources are the list shown).
    bool growthSourcesKnown() const { return env_.cache.growthSourcesKnown; }

    // Screen-owned settings.
    void setTimeRange(StorageTimeRange range);
    void setTopFilesLimit(int limit);
    void setExpandedCategoryId(std::optional<QString> id);
    void setLoadingCategoryIds(std::set<QString> ids);
    void setShowingCleanupPreflight(std::optional<CleanupSuggestion> suggestion);
    // The receipt toast was tapped: the receipt goes at once.
    void dismissReceipt();

    // used / (used + available), as df's "Use%"; 0 when both are 0.
    double usedFraction() const { return tc::usedFraction(usedBytes_, availableBytes_); }
    GrowthTrend growthTrend() const { return tc::growthTrend(growthData_); }
    // True while the series has fewer than two points (the screen says history is being collected).
    bool isCollectingHistory() const { return growthData_.size() < 2; }

    // The screen's refresh, in order: volume figures, chart series, growth report, categories, insights, then a
    // category scan unless the last one is at most 7 days old. The handle ends when the steps are done.
    TaskHandle<void> refresh();
    // Volume figures: the df line (which prints nothing here), else the home file system; unchanged when neither
    // can be read. Off the main thread; published on it.
    TaskHandle<void> loadVolumeStats();
    // The chart series of timeRange from the recorded storage history plus today's point, then the trend ends.
    TaskHandle<void> generateHistory();
    // Rebuilds the insights from the current figures, series and growth sources.
    void generateInsights();
    // Starts a category scan job (may raise the Full Disk Access prompt); isLoading until it ends.
    void startCategoryScan();
    // The screen confirmed a suggestion: closes the sheet and runs the cleanup.
    void confirmCleanup(const CleanupSuggestion& suggestion);
    // Empties the suggestion's folder into the Trash off the main thread, publishes the receipt (cleared after
    // 5 s unless replaced), refreshes the figures and starts a category scan.
    TaskHandle<void> performCleanup(CleanupSuggestion suggestion);
    // The screen removed a listed file of a category.
    void removeTopFile(StorageCategoryFile file, QString categoryId);

    // Fills the cache from growth.json at most once per process and only while no scan is known (read off the
    // main thread; a scan that finishes meanwhile wins).
    static Task<void> loadGrowthReport(GrowthEnvironment* env);
    // Writes growth.json from the cache (encoded here, written off the main thread).
    static void saveGrowthReport(GrowthEnvironment& env);
    // The detail line of the first running storageGrowth job; none when there is none.
    static std::optional<QString> runningScanDetail(const JobCenter& jobs);
    // The scheduler's growth scan: no prompt, no detail; fills the cache and growth.json only.
    static Task<void> runScheduledScan(GrowthEnvironment* env);

    // The job body of a category scan (screen form with detail, scheduled form without).
    static JobBody<StorageGrowthScanResult> scanOperation(GrowthEnvironment& env, QStringList roots,
                                                          bool hadFullDiskAccess, bool withDetail);

signals:
    // After every change of the published state.
    void stateChanged();

private:
    static Task<void> refreshTask(QPointer<StorageGrowthViewModel> self);
    static Task<void> volumeStatsTask(QPointer<StorageGrowthViewModel> self);
    static Task<void> historyTask(QPointer<StorageGrowthViewModel> self);
    static Task<void> categoryScanTask(QPointer<StorageGrowthViewModel> self);
    static Task<void> cleanupTask(QPointer<StorageGrowthViewModel> self, CleanupSuggestion suggestion);
    void applyCategoryReport(const DiskUsageReport& report);
    void dismissReceiptLater(const ActionReceipt& receipt);
    void changed() { emit stateChanged(); }

    GrowthEnvironment& env_;
    StorageTimeRange timeRange_ = StorageTimeRange::week;
    quint64 usedBytes_ = 0;
    quint64 availableBytes_ = 0;
    quint64 totalBytes_ = 0;
    std::vector<StorageDataPoint> growthData_;
    std::optional<StorageDataPoint> trendLineStart_;
    std::optional<StorageDataPoint> trendLineEnd_;
    std::vector<LocalGrowthSource> topGrowthSources_;
    std::vector<StorageCategory> categories_;
    std::vector<StorageInsight> insights_;
    std::vector<CleanupSuggestion> cleanupSuggestions_;
    std::optional<CleanupSuggestion> showingCleanupPreflight_;
    std::optional<ActionReceipt> recentReceipt_;
    bool isExecutingCleanup_ = false;
    bool isLoading_ = false;
    int topFilesLimit_ = 10;
    std::optional<QString> expandedCategoryId_;
    CategoryTopFiles categoryTopFiles_;
    std::set<QString> loadingCategoryIds_;
    std::vector<quint64> scheduledTimers_;
};

// The receipt of a cleanup outcome: status from the items (failed for an unusable folder), impact, and undo for
// one hour only when something went to the Trash.
ActionReceipt makeCleanupReceipt(const QString& title, const CleanupOutcome& outcome, const QDateTime& now);

}  // namespace tc
