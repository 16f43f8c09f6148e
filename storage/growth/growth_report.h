#pragma once

// "growth.json": the last category scan (sizes per category and the largest entries of each), which carries the
// storage-growth screen's category cache from one launch to the next; and that process-wide cache itself.

#include "storage/growth/growth_types.h"

#include <QJsonObject>

namespace tc {

struct GrowthReport {
    struct Bucket {
        QString id;
        QString name;
        qint64 sizeBytes = 0;
        QJsonObject toJson() const;
        static std::optional<Bucket> fromJson(const QJsonObject& o);
    };
    struct TopFile {
        QString path;
        qint64 sizeBytes = 0;
        bool isDirectory = false;
        QJsonObject toJson() const;
        static std::optional<TopFile> fromJson(const QJsonObject& o);
    };

    std::vector<Bucket> buckets;
    std::map<QString, std::vector<TopFile>> topFiles;
    QDateTime scannedAt;
    std::optional<qint64> schemaVersion = 1;

    QJsonObject toJson() const;
    // Strict: a missing required key or a wrong type rejects the file; unknown keys are ignored.
    static std::optional<GrowthReport> fromJson(const QJsonObject& o);
};

// The category scan the growth screens share: main thread only.
struct GrowthCache {
    std::vector<StorageCategory> categories;
    CategoryTopFiles topFiles;
    std::optional<QDateTime> lastCategoryScanAt;
    bool didLoadGrowthReport = false;
    // The growth sources of the last category scan that ended in this process; growth.json does not carry them,
    // so they are unknown (false) until such a scan ends.
    std::vector<LocalGrowthSource> topGrowthSources;
    bool growthSourcesKnown = false;
};

// The report of the cached categories (in order, sizes clamped to the signed range) and top files, stamped now.
GrowthReport makeGrowthReport(const std::vector<StorageCategory>& categories, const CategoryTopFiles& topFiles,
                              const QDateTime& now);

// Fills the cache from a loaded report: the built-in categories sized from the buckets (negatives 0, the first
// bucket of an id counts, unknown ids ignored), the top files as the file has them, and its scannedAt.
void applyLoadedGrowthReport(GrowthCache& cache, const GrowthReport& report, const TextLookup& text);

}  // namespace tc
