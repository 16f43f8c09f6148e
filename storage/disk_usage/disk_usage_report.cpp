#include "storage/disk_usage/disk_usage_report.h"

#include "core/json_coding.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace tc {
namespace {

qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out)) {
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return out;
}

std::optional<DiskCategory> categoryValue(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    return diskCategoryFromRaw(v.toString());
}

std::optional<std::map<DiskCategory, qint64>> decodeCategories(const QJsonValue& v) {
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

std::optional<std::vector<DiskUsageEntry>> decodeEntries(const QJsonValue& v) {
    return json::toList(v, json::toRecord<DiskUsageEntry>);
}

QJsonArray encodeEntries(const std::vector<DiskUsageEntry>& entries) {
    QJsonArray array;
    for (const auto& e : entries) array.append(e.toJson());
    return array;
}

}  // namespace

QJsonObject DiskUsageEntry::toJson() const {
    return json::Writer()
        .set(QStringLiteral("path"), path)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("sizeBytes"), sizeBytes)
        .set(QStringLiteral("isDirectory"), isDirectory)
        .set(QStringLiteral("category"), rawValue(category))
        .object();
}

std::optional<DiskUsageEntry> DiskUsageEntry::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    DiskUsageEntry e;
    e.path = r.string(QStringLiteral("path"));
    e.name = r.string(QStringLiteral("name"));
    e.sizeBytes = r.int64(QStringLiteral("sizeBytes"));
    e.isDirectory = r.boolean(QStringLiteral("isDirectory"));
    e.category = r.value(QStringLiteral("category"), categoryValue);
    return r.finish(std::move(e));
}

QJsonObject DiskUsageReport::toJson() const {
    QJsonArray pairs;
    for (const auto& [category, bytes] : categories) {
        pairs.append(rawValue(category));
        pairs.append(QJsonValue(bytes));
    }
    return json::Writer()
        .set(QStringLiteral("totalBytes"), totalBytes)
        .set(QStringLiteral("freeBytes"), freeBytes)
        .set(QStringLiteral("scannedBytes"), scannedBytes)
        .set(QStringLiteral("categories"), pairs)
        .set(QStringLiteral("topFolders"), encodeEntries(topFolders))
        .set(QStringLiteral("topFiles"), encodeEntries(topFiles))
        .set(QStringLiteral("hadFullDiskAccess"), hadFullDiskAccess)
        .set(QStringLiteral("finishedAt"), finishedAt)
        .object();
}

std::optional<DiskUsageReport> DiskUsageReport::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    DiskUsageReport report;
    report.totalBytes = r.int64(QStringLiteral("totalBytes"));
    report.freeBytes = r.int64(QStringLiteral("freeBytes"));
    report.scannedBytes = r.int64(QStringLiteral("scannedBytes"));
    report.categories = r.value(QStringLiteral("categories"), decodeCategories);
    report.topFolders = r.value(QStringLiteral("topFolders"), decodeEntries);
    report.topFiles = r.value(QStringLiteral("topFiles"), decodeEntries);
    report.hadFullDiskAccess = r.boolean(QStringLiteral("hadFullDiskAccess"));
    report.finishedAt = r.date(QStringLiteral("finishedAt"));
    return r.finish(std::move(report));
}

DiskUsageReport removingEntry(const DiskUsageReport& report, const DiskUsageEntry& entry) {
    DiskUsageReport out = report;
    const qint64 negated = entry.sizeBytes == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max()
                                                                                  : -entry.sizeBytes;
    out.categories[entry.category] = saturatingAdd(out.categories[entry.category], negated);
    for (auto& [category, bytes] : out.categories) bytes = std::max<qint64>(bytes, 0);
    out.freeBytes = saturatingAdd(report.freeBytes, entry.sizeBytes);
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
