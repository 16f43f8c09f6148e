#pragma once

// The records of the storage-growth screen: its six categories, their largest entries, the growth sources, chart
// points, cleanup suggestions and insights, and the rules that turn a disk-usage report into category sizes.

#include "platform/file_identity.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "storage/user_places.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tc {

struct StorageCategory {
    QString id;     // "apps", "documents", "developer", "media", "system", "other"
    QString name;   // localised
    QString icon;   // symbol name
    QString color;  // a standard colour name: "blue", "orange", "purple", "green", "gray", "secondaryLabel"
    quint64 size = 0;

    friend bool operator==(const StorageCategory&, const StorageCategory&) = default;
};

struct StorageCategoryFile {
    QUuid id = QUuid::createUuid();
    QString path;
    qint64 sizeBytes = 0;
    bool isDirectory = false;
    std::optional<FileIdentity> identity = std::nullopt;  // as the scan saw it (not kept in growth.json)

    friend bool operator==(const StorageCategoryFile&, const StorageCategoryFile&) = default;
};

struct LocalGrowthSource {
    QString id;  // the path as written in the source table ("~/...")
    QString name;
    QString path;
    QString icon;
    quint64 currentSize = 0;
    // Size now minus the size recorded about seven days ago; absent until such a record exists.
    std::optional<qint64> growth;

    friend bool operator==(const LocalGrowthSource&, const LocalGrowthSource&) = default;
};

struct StorageDataPoint {
    QUuid id = QUuid::createUuid();
    QDateTime date;
    double usedGB = 0;  // units of 2^30 bytes

    friend bool operator==(const StorageDataPoint&, const StorageDataPoint&) = default;
};

enum class StorageTimeRange { week, month, year };
// 7, 30, 365.
int dayCount(StorageTimeRange range);

struct CleanupSuggestion {
    QString id;
    QString icon;
    QString title;
    QString description;
    quint64 savings = 0;
    bool isSafe = false;
    QString path;  // absolute
    // The folder is, lies in or holds one of the user's own places (user_places.h): the suggestion only says why it
    // is not offered; it is not safe, saves nothing and is never cleaned.
    std::optional<UserPlace> userPlace;
    std::optional<FileIdentity> identity = std::nullopt;  // of the folder when it was measured

    // Suggestions are equal when their ids are.
    friend bool operator==(const CleanupSuggestion& a, const CleanupSuggestion& b) { return a.id == b.id; }
};

struct StorageInsight {
    QString id;
    QString icon;
    QString title;
    QString description;
    std::optional<QString> cause;

    friend bool operator==(const StorageInsight&, const StorageInsight&) = default;
};

using CategoryTopFiles = std::map<QString, std::vector<StorageCategoryFile>>;

// Looks up a localisation key (the real one is L10n::string, main thread only).
using TextLookup = std::function<QString(const QString& key)>;

// The six built-in categories with size 0, names looked up anew.
std::vector<StorageCategory> defaultCategories(const TextLookup& text);
// The ids of the six built-in categories, in order.
const QStringList& builtInCategoryIds();

// The growth category of a disk category ("apps", "media", "documents", "developer", "system", "other").
QString growthCategoryId(DiskCategory category);

// Bytes per growth category: every category total (negatives count 0) plus the used space the scan did not reach
// (totalBytes - freeBytes - scannedBytes, negatives count 0) under "system", which is therefore always present.
// Sums saturate at the 64-bit maximum.
std::map<QString, quint64> categoryTotals(const DiskUsageReport& report);

// topFolders then topFiles made into category files by growth category, each list sorted largest first (stable)
// and cut to 100.
CategoryTopFiles categoryFiles(const DiskUsageReport& report);
inline constexpr int kCategoryFileLimit = 100;

// `categories` with every size replaced by its total in `totals`, 0 when it has none.
std::vector<StorageCategory> withTotals(std::vector<StorageCategory> categories,
                                        const std::map<QString, quint64>& totals);

// The categories after a listed file of `categoryId` of `sizeBytes` is removed: that category loses sizeBytes when
// it is smaller than its size, else nothing changes.
std::vector<StorageCategory> afterRemovingFile(std::vector<StorageCategory> categories, const QString& categoryId,
                                               qint64 sizeBytes);

// A value of a signed 64-bit field for an unsigned size (clamped at the maximum).
qint64 toInt64Clamped(quint64 value);

}  // namespace tc
