#include "storage/growth/growth_figures.h"

#include "core/format.h"

#include <cmath>
#include <map>

namespace tc {
namespace {

constexpr double kGiB = 1073741824.0;

double toGiB(quint64 bytes) { return static_cast<double>(bytes) / kGiB; }

}  // namespace

VolumeFigures figuresFromCapacity(quint64 totalBytes, quint64 availableBytes, std::optional<quint64> usedBytes)
{
    const quint64 used = usedBytes ? *usedBytes : (totalBytes > availableBytes ? totalBytes - availableBytes : 0);
    return VolumeFigures{totalBytes, used, availableBytes};
}

double usedFraction(quint64 usedBytes, quint64 availableBytes)
{
    const double used = static_cast<double>(usedBytes);
    const double sum = used + static_cast<double>(availableBytes);
    return sum > 0 ? used / sum : 0;
}

std::vector<StorageDataPoint> buildHistorySeries(const std::vector<StorageHistory>& history, const QDateTime& now,
                                                 StorageTimeRange range, quint64 capacityBytes, quint64 usedBytes)
{
    const QDate today = now.toLocalTime().date();
    const QDate first = today.addDays(-(dayCount(range) - 1));
    std::map<QDate, const StorageHistory*> newest;
    for (const auto& entry : history) {
        const QDate day = entry.timestamp.toLocalTime().date();
        if (day < first || day >= today) continue;
        auto& slot = newest[day];
        if (!slot || slot->timestamp <= entry.timestamp) slot = &entry;
    }
    std::vector<StorageDataPoint> out;
    for (const auto& [day, entry] : newest) {
        const quint64 free = entry->freeBytes > 0 ? static_cast<quint64>(entry->freeBytes) : 0;
        const quint64 used = capacityBytes > free ? capacityBytes - free : 0;
        out.push_back(StorageDataPoint{QUuid::createUuid(), entry->timestamp, toGiB(used)});
    }
    out.push_back(StorageDataPoint{QUuid::createUuid(), now, toGiB(usedBytes)});
    return out;
}

GrowthTrend growthTrend(const std::vector<StorageDataPoint>& series)
{
    if (series.size() < 2) return GrowthTrend::flat;
    const double d = series.back().usedGB - series.front().usedGB;
    if (d > 1.0) return GrowthTrend::rising;
    if (d < -1.0) return GrowthTrend::falling;
    return GrowthTrend::flat;
}

std::vector<StorageInsight> generateInsights(const InsightInputs& in, const TextLookup& text,
                                             const std::function<QString(const QString&, const QString&)>& format)
{
    std::vector<StorageInsight> out;
    if (in.trend == GrowthTrend::rising) {
        std::optional<QString> cause;
        if (!in.topGrowthSources.empty()) cause = in.topGrowthSources.front().name;
        out.push_back({QStringLiteral("rapid-growth"), QStringLiteral("chart.line.uptrend.xyaxis"),
                       text(QStringLiteral("storageGrowth.insightGrowthTitle")),
                       text(QStringLiteral("storageGrowth.insightGrowthDesc")), cause});
    }
    for (const auto& s : in.topGrowthSources) {
        if (!s.name.contains(QLatin1String("Cache"))) continue;
        if (s.currentSize > 5'000'000'000ULL) {
            out.push_back({QStringLiteral("large-cache"), QStringLiteral("folder.badge.gearshape"),
                           text(QStringLiteral("storageGrowth.insightCacheTitle")),
                           format(QStringLiteral("storageGrowth.insightCacheDesc"),
                                  fmt::byteCount(toInt64Clamped(s.currentSize), fmt::ByteStyle::file)),
                           std::nullopt});
        }
        break;  // only the first source named like a cache is looked at
    }
    if (usedFraction(in.usedBytes, in.availableBytes) > 0.85) {
        out.push_back({QStringLiteral("low-space"), QStringLiteral("exclamationmark.triangle"),
                       text(QStringLiteral("storageGrowth.insightLowSpaceTitle")),
                       format(QStringLiteral("storageGrowth.insightLowSpaceDesc"),
                              fmt::byteCount(toInt64Clamped(in.availableBytes), fmt::ByteStyle::file)),
                       std::nullopt});
    }
    return out;
}

QString growthTrendColor(GrowthTrend trend)
{
    switch (trend) {
    case GrowthTrend::rising: return QStringLiteral("warning");
    case GrowthTrend::falling: return QStringLiteral("success");
    case GrowthTrend::flat: return QStringLiteral("textSecondary");
    }
    return QStringLiteral("textSecondary");
}

QString gaugeColor(double u)
{
    if (u < 0.7) return QStringLiteral("success");
    if (u < 0.9) return QStringLiteral("warning");
    return QStringLiteral("error");  // NaN compares false above
}

}  // namespace tc
