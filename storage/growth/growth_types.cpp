#include "storage/growth/growth_types.h"

#include <algorithm>
#include <limits>

namespace tc {
namespace {

quint64 saturatingAddUnsigned(quint64 a, quint64 b)
{
    quint64 out = 0;
    if (__builtin_add_overflow(a, b, &out)) return std::numeric_limits<quint64>::max();
    return out;
}

quint64 nonNegative(qint64 v) { return v > 0 ? static_cast<quint64>(v) : 0; }

}  // namespace

int dayCount(StorageTimeRange range)
{
    switch (range) {
    case StorageTimeRange::week: return 7;
    case StorageTimeRange::month: return 30;
    case StorageTimeRange::year: return 365;
    }
    return 7;
}

const QStringList& builtInCategoryIds()
{
    static const QStringList& ids =
        *new QStringList{QStringLiteral("apps"),  QStringLiteral("documents"), QStringLiteral("developer"),
                         QStringLiteral("media"), QStringLiteral("system"),    QStringLiteral("other")};
    return ids;
}

std::vector<StorageCategory> defaultCategories(const TextLookup& text)
{
    const auto name = [&text](const char* key) {
        return text ? text(QString::fromLatin1(key)) : QString::fromLatin1(key);
    };
    // Each category's bytes come from the disk categories it gathers (growthCategoryId).
    return {
        {QStringLiteral("apps"),
         name("storageGrowth.catApps"),
         QStringLiteral("app.badge"),
         QStringLiteral("blue"),
         0},
        {QStringLiteral("documents"),
         name("storageGrowth.catDocuments"),
         QStringLiteral("doc.fill"),
         QStringLiteral("orange"),
         0},
        {QStringLiteral("developer"),
         name("storageGrowth.catDeveloper"),
         QStringLiteral("hammer.fill"),
         QStringLiteral("purple"),
         0},
        {QStringLiteral("media"),
         name("storageGrowth.catMedia"),
         QStringLiteral("photo.fill"),
         QStringLiteral("green"),
         0},
        {QStringLiteral("system"),
         name("storageGrowth.catSystem"),
         QStringLiteral("gearshape.fill"),
         QStringLiteral("gray"),
         0},
        {QStringLiteral("other"),
         name("storageGrowth.catOther"),
         QStringLiteral("questionmark.folder.fill"),
         QStringLiteral("secondaryLabel"),
         0},
    };
}

QString growthCategoryId(DiskCategory category)
{
    switch (category) {
    case DiskCategory::apps: return QStringLiteral("apps");
    case DiskCategory::photos:
    case DiskCategory::media: return QStringLiteral("media");
    case DiskCategory::documents:
    case DiskCategory::downloads: return QStringLiteral("documents");
    case DiskCategory::developer: return QStringLiteral("developer");
    case DiskCategory::mail:
    case DiskCategory::system: return QStringLiteral("system");
    case DiskCategory::trash:
    case DiskCategory::other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

std::map<QString, quint64> categoryTotals(const DiskUsageReport& report)
{
    std::map<QString, quint64> totals;
    for (const auto& [category, bytes] : report.categories) {
        quint64& total = totals[growthCategoryId(category)];
        total = saturatingAddUnsigned(total, nonNegative(bytes));
    }
    qint64 unreached = report.used();
    if (__builtin_sub_overflow(unreached, report.scannedBytes, &unreached)) {
        unreached = 0;  // figures no file system produces
    }
    quint64& system = totals[QStringLiteral("system")];
    system = saturatingAddUnsigned(system, nonNegative(unreached));
    return totals;
}

CategoryTopFiles categoryFiles(const DiskUsageReport& report)
{
    CategoryTopFiles out;
    const auto add = [&out](const std::vector<DiskUsageEntry>& entries) {
        for (const auto& e : entries) {
            out[growthCategoryId(e.category)].push_back(
                StorageCategoryFile{QUuid::createUuid(), e.path, e.sizeBytes, e.isDirectory, e.identity});
        }
    };
    add(report.topFolders);
    add(report.topFiles);
    for (auto& [id, files] : out) {
        std::stable_sort(files.begin(), files.end(), [](const StorageCategoryFile& a, const StorageCategoryFile& b) {
            return a.sizeBytes > b.sizeBytes;
        });
        if (files.size() > static_cast<size_t>(kCategoryFileLimit)) files.resize(kCategoryFileLimit);
    }
    return out;
}

std::vector<StorageCategory> withTotals(std::vector<StorageCategory> categories,
                                        const std::map<QString, quint64>& totals)
{
    for (auto& c : categories) {
        const auto it = totals.find(c.id);
        c.size = it == totals.end() ? 0 : it->second;
    }
    return categories;
}

std::vector<StorageCategory> afterRemovingFile(std::vector<StorageCategory> categories, const QString& categoryId,
                                               qint64 sizeBytes)
{
    for (auto& c : categories) {
        if (c.id != categoryId) continue;
        if (sizeBytes >= 0 && static_cast<quint64>(sizeBytes) < c.size) c.size -= static_cast<quint64>(sizeBytes);
    }
    return categories;
}

qint64 toInt64Clamped(quint64 value)
{
    constexpr auto kMax = static_cast<quint64>(std::numeric_limits<qint64>::max());
    return value > kMax ? std::numeric_limits<qint64>::max() : static_cast<qint64>(value);
}

}  // namespace tc
