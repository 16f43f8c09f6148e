#include "ui/screens/storage/storage_growth_model.h"

#include "core/format.h"
#include "core/l10n.h"
#include "storage/growth/folder_size.h"
#include "ui/screens/common/home_path.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tc::growth {
namespace {

constexpr double kGiB = 1073741824.0;

QString formatInt(const IntFormat& format, const QString& key, qint64 value)
{
    return format ? format(key, value) : L10n::format(key, {L10n::arg(value)});
}

// A signed one-decimal figure in the C locale, the sign always written (as "%+.1f").
QString signedOneDecimal(double value)
{
    const QString digits = QString::number(std::abs(value), 'f', 1);
    return (std::signbit(value) ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

}  // namespace

std::optional<double> growthAmount(const std::vector<StorageDataPoint>& series)
{
    if (series.size() < 2) return std::nullopt;
    const double d = series.back().usedGB - series.front().usedGB;
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

QString growthText(const std::vector<StorageDataPoint>& series)
{
    const auto d = growthAmount(series);
    if (!d) return QStringLiteral("0 GB");
    return signedOneDecimal(*d) + QStringLiteral(" GB");
}

double rangeWeeks(StorageTimeRange range)
{
    switch (range) {
    case StorageTimeRange::week: return 1.0;
    case StorageTimeRange::month: return 30.0 / 7.0;
    case StorageTimeRange::year: return 365.0 / 7.0;
    }
    return 1.0;
}

std::optional<QString> fullInText(const std::vector<StorageDataPoint>& series, quint64 availableBytes,
                                  StorageTimeRange range, const IntFormat& format)
{
    const auto d = growthAmount(series);
    if (!d || tc::growthTrend(series) != GrowthTrend::rising || availableBytes == 0 || !(*d > 0)) return std::nullopt;
    const double perWeek = *d / rangeWeeks(range);
    const double u = (double(availableBytes) / kGiB) / perWeek;
    if (!std::isfinite(u) || u < 0) return std::nullopt;
    if (u < 4) return formatInt(format, QStringLiteral("storageGrowth.weeks"), qint64(std::trunc(u)));
    if (u < 52) return formatInt(format, QStringLiteral("storageGrowth.months"), qint64(std::trunc(u * 0.25)));
    return std::nullopt;
}

QString gaugeNumber(double usedPercent)
{
    const auto n = fmt::truncToInt64(usedPercent * 100.0);
    return n ? QString::number(*n) : QStringLiteral("—");
}

double gaugeFill(double usedPercent)
{
    if (!std::isfinite(usedPercent)) return 0;
    return std::clamp(usedPercent, 0.0, 1.0);
}

QString trendSymbol(GrowthTrend trend)
{
    switch (trend) {
    case GrowthTrend::rising: return QStringLiteral("arrow.up.right");
    case GrowthTrend::falling: return QStringLiteral("arrow.down.right");
    case GrowthTrend::flat: break;
    }
    return QStringLiteral("arrow.right");
}

std::vector<double> yAxisTicks(double maxValue)
{
    if (!std::isfinite(maxValue) || maxValue <= 0) return {0.0, 1.0};
    const double rough = maxValue / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * magnitude >= rough) {
            step = m * magnitude;
            break;
        }
    }
    std::vector<double> ticks;
    for (int i = 0; i <= 12; ++i) {
        ticks.push_back(step * i);
        if (step * i >= maxValue) break;
    }
    return ticks;
}

QString yAxisLabel(double value, const IntFormat& format)
{
    const auto n = fmt::truncToInt64(value);
    if (!n) return QStringLiteral("—");
    return formatInt(format, QStringLiteral("%lld GB"), *n);
}

SourceGrowth sourceGrowth(const std::optional<qint64>& growth)
{
    if (!growth) return {QStringLiteral("—"), {}};
    if (*growth < 0) {
        // The magnitude of the smallest value does not fit: count it as the largest.
        const qint64 magnitude =
            *growth == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -*growth;
        return {QStringLiteral("-") + fmt::byteCount(magnitude), QStringLiteral("arrow.down")};
    }
    return {QStringLiteral("+") + fmt::byteCount(*growth), QStringLiteral("arrow.up")};
}

SourcesState sourcesState(bool known, bool empty)
{
    if (!known) return SourcesState::collecting;
    return empty ? SourcesState::empty : SourcesState::list;
}

std::optional<QString> toggledCategory(const std::optional<QString>& expanded, const QString& tapped)
{
    if (expanded && *expanded == tapped) return std::nullopt;
    return tapped;
}

double shareFraction(quint64 size, quint64 totalUsed)
{
    if (size == 0 || totalUsed == 0) return 0;
    const double f = std::min(double(size) / double(totalUsed), 1.0);
    return std::isfinite(f) ? f : 0;
}

QString shareText(quint64 size, quint64 totalUsed)
{
    if (size == 0) return {};
    qint64 p = 0;
    if (totalUsed != 0) p = fmt::truncToInt64(std::min(double(size) / double(totalUsed), 1.0) * 100.0).value_or(0);
    return QStringLiteral("(%1%)").arg(p);
}

QString categorySizeText(quint64 size)
{
    if (size == 0) return QStringLiteral("—");
    return fmt::byteCount(toInt64Clamped(size));
}

std::vector<CategoryRow> categoryRows(const std::vector<StorageCategory>& categories, const CategoryTopFiles& files,
                                      int limit, const std::optional<QString>& expanded, bool isLoading,
                                      quint64 usedBytes)
{
    std::vector<CategoryRow> rows;
    rows.reserve(categories.size());
    for (const StorageCategory& c : categories) {
        CategoryRow row;
        row.category = c;
        row.sizeText = categorySizeText(c.size);
        row.shareText = shareText(c.size, usedBytes);
        row.shareFraction = shareFraction(c.size, usedBytes);
        row.isExpanded = expanded && *expanded == c.id;
        const auto it = files.find(c.id);
        const bool hasFiles = it != files.end() && !it->second.empty();
        row.isExpandable = hasFiles;
        row.isLoadingFiles = isLoading && !hasFiles;
        if (hasFiles) {
            const std::size_t n = std::min(it->second.size(), std::size_t(std::max(limit, 0)));
            row.topFiles.assign(it->second.begin(), it->second.begin() + std::ptrdiff_t(n));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<int>& topFilesLimits()
{
    static const std::vector<int> limits{10, 20, 50, 100};
    return limits;
}

int topFilesLimitIndex(int limit)
{
    const auto& limits = topFilesLimits();
    const auto it = std::find(limits.begin(), limits.end(), limit);
    return it == limits.end() ? 0 : int(it - limits.begin());
}

QString totalSavingsText(const std::vector<CleanupSuggestion>& suggestions)
{
    quint64 total = 0;
    for (const CleanupSuggestion& s : suggestions) {
        if (__builtin_add_overflow(total, s.savings, &total)) total = std::numeric_limits<quint64>::max();
    }
    return fmt::byteCount(toInt64Clamped(total));
}

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

QString trashTitle(const StorageCategoryFile& file)
{
    return L10n::format(QStringLiteral("storage.growth.trashTitle"), {L10n::arg(fileName(file.path))});
}

QString trashMessage(const StorageCategoryFile& file, const QString& home)
{
    return L10n::format(QStringLiteral("storage.growth.trashMessage"),
                        {L10n::arg(displayPath(file.path, home)), L10n::arg(fmt::byteCount(file.sizeBytes))});
}

ActionPreflight cleanupPreflight(const CleanupSuggestion& suggestion, const QString& warningText)
{
    ActionPreflight preflight;
    preflight.actionTitle = suggestion.title;
    preflight.description = suggestion.description;
    preflight.safetyTier = suggestion.isSafe ? SafetyTier::safe : SafetyTier::review;
    preflight.estimatedImpact.freedBytes = toInt64Clamped(suggestion.savings);
    const QFileInfoList entries =
        QDir(suggestion.path)
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const int count = std::min<int>(entries.size(), 50);
    for (int i = 0; i < count; ++i) {
        AffectedItem item;
        item.name = entries[i].fileName();
        item.path = entries[i].filePath();
        item.sizeBytes = recursiveAllocatedSize(entries[i].filePath());
        item.itemType = AffectedItemType::cache;
        preflight.itemsToProcess.push_back(std::move(item));
    }
    if (!suggestion.isSafe) preflight.warnings << warningText;
    return preflight;
}

}  // namespace tc::growth
