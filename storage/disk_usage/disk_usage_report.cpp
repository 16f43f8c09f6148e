#include "storage/disk_usage/disk_usage_report.h"

#include "core/json_fields.h"
#include "core/l10n.h"
#include "platform/volume_space.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace tc {
namespace {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out)) {
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return out;
}

std::optional<DiskCategory> categoryValue(const QJsonValue& v)
{
    if (!v.isString()) return std::nullopt;
    return diskCategoryFromRaw(v.toString());
}

QJsonValue categoryJson(DiskCategory category) { return rawValue(category); }

// Sizes per category as one array alternating raw value and byte count.
QJsonValue encodeCategories(const std::map<DiskCategory, qint64>& categories)
{
    QJsonArray pairs;
    for (const auto& [category, bytes] : categories) {
        pairs.append(rawValue(category));
        pairs.append(QJsonValue(bytes));
    }
    return pairs;
}

std::optional<std::map<DiskCategory, qint64>> decodeCategories(const QJsonValue& v)
{
    if (!v.isArray()) return std::nullopt;
    const QJsonArray array = v.toArray();
    if (array.size() % 2 != 0) return std::nullopt;
    std::map<DiskCategory, qint64> out;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        const auto category = categoryValue(array.at(i));
        const auto bytes = json::toInt64(array.at(i + 1));
        if (!category || !bytes) return std::nullopt;
        out[*category] = *bytes;  // a later pair wins
    }
    return out;
}

const auto kDiskUsageEntryFields = json::fields(
    json::field("path", &DiskUsageEntry::path), json::field("name", &DiskUsageEntry::name),
    json::field("sizeBytes", &DiskUsageEntry::sizeBytes), json::field("isDirectory", &DiskUsageEntry::isDirectory),
    json::field("category", &DiskUsageEntry::category, json::via<DiskCategory>(categoryJson, categoryValue)),
    json::field("identity", &DiskUsageEntry::identity));

const auto kDiskUsageReportFields = json::fields(
    json::field("totalBytes", &DiskUsageReport::totalBytes), json::field("freeBytes", &DiskUsageReport::freeBytes),
    json::field("scannedBytes", &DiskUsageReport::scannedBytes),
    json::field("categories", &DiskUsageReport::categories,
                json::via<std::map<DiskCategory, qint64>>(encodeCategories, decodeCategories)),
    json::field("topFolders", &DiskUsageReport::topFolders), json::field("topFiles", &DiskUsageReport::topFiles),
    json::field("hadFullDiskAccess", &DiskUsageReport::hadFullDiskAccess),
    json::field("finishedAt", &DiskUsageReport::finishedAt), json::field("usedBytes", &DiskUsageReport::usedBytes),
    json::field("unreadableFolders", &DiskUsageReport::unreadableFolders),
    json::field("unreadableCount", &DiskUsageReport::unreadableCount),
    json::field("unreadableRoots", &DiskUsageReport::unreadableRoots));

}  // namespace

QJsonObject DiskUsageEntry::toJson() const { return json::encodeFields(*this, kDiskUsageEntryFields); }

std::optional<DiskUsageEntry> DiskUsageEntry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<DiskUsageEntry>(object, kDiskUsageEntryFields);
}

QJsonObject DiskUsageReport::toJson() const { return json::encodeFields(*this, kDiskUsageReportFields); }

std::optional<DiskUsageReport> DiskUsageReport::fromJson(const QJsonObject& object)
{
    return json::decodeFields<DiskUsageReport>(object, kDiskUsageReportFields);
}

qint64 DiskUsageReport::used() const { return usedOrTotalLessFree(usedBytes, totalBytes, freeBytes); }

std::optional<QString> jobFailureReason(const DiskUsageReport& report)
{
    if (!report.unreadableRoots || report.unreadableRoots->empty()) return std::nullopt;
    const QStringList roots(report.unreadableRoots->begin(), report.unreadableRoots->end());
    return L10n::format(QStringLiteral("jobs.error.unreadableRoots"), {L10n::arg(roots.join(QStringLiteral(", ")))});
}

DiskUsageReport removingEntry(const DiskUsageReport& report, const DiskUsageEntry& entry)
{
    DiskUsageReport out = report;
    const qint64 negated =
        entry.sizeBytes == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -entry.sizeBytes;
    out.categories[entry.category] = saturatingAdd(out.categories[entry.category], negated);
    for (auto& [category, bytes] : out.categories) bytes = std::max<qint64>(bytes, 0);
    out.freeBytes = saturatingAdd(report.freeBytes, entry.sizeBytes);
    if (report.usedBytes) out.usedBytes = std::max<qint64>(saturatingAdd(*report.usedBytes, negated), 0);
    out.scannedBytes = std::max<qint64>(saturatingAdd(report.scannedBytes, negated), 0);
    // The entry and everything inside it left with it; the folders that held it are smaller by its size.
    const QString inside = entry.path + QLatin1Char('/');
    const auto gone = [&](const DiskUsageEntry& e) { return e.path == entry.path || e.path.startsWith(inside); };
    out.topFolders.erase(std::remove_if(out.topFolders.begin(), out.topFolders.end(), gone), out.topFolders.end());
    out.topFiles.erase(std::remove_if(out.topFiles.begin(), out.topFiles.end(), gone), out.topFiles.end());
    bool shrank = false;
    for (DiskUsageEntry& folder : out.topFolders) {
        if (entry.path.startsWith(folder.path + QLatin1Char('/'))) {
            folder.sizeBytes = std::max<qint64>(saturatingAdd(folder.sizeBytes, negated), 0);
            shrank = true;
        }
    }
    if (shrank)
        std::stable_sort(out.topFolders.begin(), out.topFolders.end(),
                         [](const DiskUsageEntry& a, const DiskUsageEntry& b) { return a.sizeBytes > b.sizeBytes; });
    return out;
}

}  // namespace tc
