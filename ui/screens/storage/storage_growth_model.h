#pragma once

// The storage-growth screen worked out without widgets: the summary's figures and texts (gauge number, growth
// amount, full-in estimate), the chart's y ticks and labels, the growth-source texts, the category rows with
// their shares, the savings total, the Move to Trash confirmation of a category file and the cleanup
// pre-flight of a suggestion.
//
// Two unit systems meet here: byte texts come from the shared formatter (decimal units), while "GB" of the
// growth amount, the chart and the full-in estimate means 2^30 bytes. They are never converted into each other.

#include "cleanup/model/action_receipt.h"
#include "storage/growth/growth_figures.h"
#include "storage/growth/growth_types.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tc::growth {

// A key with one argument (an integer or a text); empty: L10n::format.
using IntFormat = std::function<QString(const QString& key, qint64 value)>;
using TextFormat = std::function<QString(const QString& key, const QString& value)>;

// The last minus the first point's usedGB; none with fewer than two points or a non-finite difference.
std::optional<double> growthAmount(const std::vector<StorageDataPoint>& series);

// "%+.1f GB" of the growth amount (C locale, the sign always written); "0 GB" when there is none.
QString growthText(const std::vector<StorageDataPoint>& series);

// The weeks a range spans: week 1, month 30/7, year 365/7.
double rangeWeeks(StorageTimeRange range);

// When the volume is full at the range's growth rate: none unless the trend is up and the growth amount d is
// above 0 and availableBytes above 0. u = (available / 2^30) / (d / weeks of the range): below 4 the weeks
// template with u truncated, below 52 the months template with u × 0.25 truncated, else none.
std::optional<QString> fullInText(const std::vector<StorageDataPoint>& series, quint64 availableBytes,
                                  StorageTimeRange range, const IntFormat& format = {});

// The gauge's number: usedPercent × 100 truncated toward zero; "—" for a non-finite value.
QString gaugeNumber(double usedPercent);

// The gauge's fill: usedPercent clamped to 0...1; 0 for a non-finite value.
double gaugeFill(double usedPercent);

// The trend arrow's symbol: up "arrow.up.right", down "arrow.down.right", stable "arrow.right".
QString trendSymbol(GrowthTrend trend);

// The chart's y ticks: 0 and evenly spaced "nice" values (1, 2 or 5 × 10^k) up to the first at or above
// maxValue; about five of them. {0, 1} for a maximum that is not a finite positive number.
std::vector<double> yAxisTicks(double maxValue);

// A tick's label: its value truncated toward zero through "%lld GB"; "—" for a non-finite value or one that
// does not fit a 64-bit integer.
QString yAxisLabel(double value, const IntFormat& format = {});

// A growth source's change.
struct SourceGrowth {
    QString text;    // "+1.2 GB", "-300 MB" or "—"
    QString symbol;  // "arrow.up", "arrow.down" or empty (no arrow)
};
// Absent: "—" without an arrow; 0 and more: "+" and the size; negative: "-" and the size.
SourceGrowth sourceGrowth(const std::optional<qint64>& growth);

// What the growth-sources section shows: the collecting-data text until a category scan has ended in this
// process, then the list, or the no-growth card for an empty list.
enum class SourcesState { collecting, empty, list };
SourcesState sourcesState(bool known, bool empty);

// The id that is expanded after a tap on `tapped` (also for a row that cannot open).
std::optional<QString> toggledCategory(const std::optional<QString>& expanded, const QString& tapped);

// One category row as the section passes it.
struct CategoryRow {
    StorageCategory category;
    QString sizeText;   // "—" for 0, else the formatter's text
    QString shareText;  // "(37%)"; empty when the size is 0
    double shareFraction = 0;
    bool isExpanded = false;
    bool isExpandable = false;
    bool isLoadingFiles = false;
    std::vector<StorageCategoryFile> topFiles;  // the first `limit` of the category's list
};
std::vector<CategoryRow> categoryRows(const std::vector<StorageCategory>& categories, const CategoryTopFiles& files,
                                      int limit, const std::optional<QString>& expanded, bool isLoading,
                                      quint64 usedBytes);

// The share of `size` in `totalUsed`: min(size / totalUsed, 1); 0 when either is 0 or the value is not finite.
double shareFraction(quint64 size, quint64 totalUsed);
// "(p%)" with p the share × 100 truncated; empty when size is 0.
QString shareText(quint64 size, quint64 totalUsed);
// "—" for 0, else the formatter's text.
QString categorySizeText(quint64 size);

// The values of the files-per-category picker and the index of a limit (10 when unknown).
const std::vector<int>& topFilesLimits();
int topFilesLimitIndex(int limit);

// The formatter's text of the sum of every suggestion's savings (saturating).
QString totalSavingsText(const std::vector<CleanupSuggestion>& suggestions);

// The Move to Trash confirmation of a category file (fixed English).
QString trashTitle(const StorageCategoryFile& file);
QString trashMessage(const StorageCategoryFile& file, const QString& home);
// The last path component of a file's path.
QString fileName(const QString& path);

// The cleanup pre-flight of a suggestion: the first 50 entries directly inside its folder (hidden ones
// included), each with its allocated size when it can be read. Reads the file system: call off the main thread.
ActionPreflight cleanupPreflight(const CleanupSuggestion& suggestion, const QString& warningText);

}  // namespace tc::growth
