#pragma once

// The figures of the storage-growth screen: volume figures (as df gives them), the chart series from the
// recorded storage history, the trend, the insights and the two colour rules.

#include "storage/growth/growth_types.h"
#include "telemetry/records/snapshot_records.h"

#include <optional>
#include <vector>

namespace tc {

struct VolumeFigures {
    quint64 totalBytes = 0;
    quint64 usedBytes = 0;
    quint64 availableBytes = 0;
};

// Figures from a file system's size, the space available to the user and the space in use (its size less its free
// blocks, as df counts it); without the used figure, used = total - available (0 when available is not below total).
VolumeFigures figuresFromCapacity(quint64 totalBytes, quint64 availableBytes,
                                  std::optional<quint64> usedBytes = std::nullopt);

// used / (used + available), as df's "Use%"; 0 when both are 0.
double usedFraction(quint64 usedBytes, quint64 availableBytes);

// The chart series of the range ending today (local calendar days): for each earlier day of the range the newest
// history entry of that day, as (capacityBytes - its freeBytes, floored at 0) / 2^30, where capacityBytes is the
// space the user can reach (used + available now: what was free then and is used now is the growth); then today's
// point from usedBytes. Days without an entry get no point. Oldest first.
std::vector<StorageDataPoint> buildHistorySeries(const std::vector<StorageHistory>& history, const QDateTime& now,
                                                 StorageTimeRange range, quint64 capacityBytes, quint64 usedBytes);

enum class GrowthTrend { rising, falling, flat };
// Fewer than two points: flat; else the last minus the first usedGB: rising above 1.0, falling below -1.0.
GrowthTrend growthTrend(const std::vector<StorageDataPoint>& series);

struct InsightInputs {
    GrowthTrend trend = GrowthTrend::flat;
    std::vector<LocalGrowthSource> topGrowthSources;
    quint64 usedBytes = 0;
    quint64 totalBytes = 0;
    quint64 availableBytes = 0;
};
// The insights in rule order ("rapid-growth", "large-cache", "low-space"), texts through `text` (a key lookup)
// and `format` (a key with one text argument). Byte counts in the file style of the shared formatter.
std::vector<StorageInsight> generateInsights(const InsightInputs& in, const TextLookup& text,
                                             const std::function<QString(const QString&, const QString&)>& format);

// The design-system colour token names: "success", "warning", "error", "textSecondary".
// rising -> warning, falling -> success, flat -> textSecondary.
QString growthTrendColor(GrowthTrend trend);
// u < 0.7 success; u < 0.9 warning; otherwise (NaN included) error.
QString gaugeColor(double usedPercent);

}  // namespace tc
