#include "storage/growth/growth_report.h"

#include "core/json_coding.h"

#include <QJsonArray>

namespace tc {

QJsonObject GrowthReport::Bucket::toJson() const {
    return json::Writer()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("sizeBytes"), sizeBytes)
        .object();
}

std::optional<GrowthReport::Bucket> GrowthReport::Bucket::fromJson(const QJsonObject& o) {
    json::Reader r(o);
    Bucket b{r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), r.int64(QStringLiteral("sizeBytes"))};
    return r.finish(std::move(b));
}

QJsonObject GrowthReport::TopFile::toJson() const {
    return json::Writer()
        .set(QStringLiteral("path"), path)
        .set(QStringLiteral("sizeBytes"), sizeBytes)
        .set(QStringLiteral("isDirectory"), isDirectory)
        .object();
}

std::optional<GrowthReport::TopFile> GrowthReport::TopFile::fromJson(const QJsonObject& o) {
    json::Reader r(o);
    TopFile f{r.string(QStringLiteral("path")), r.int64(QStringLiteral("sizeBytes")),
              r.boolean(QStringLiteral("isDirectory"))};
    return r.finish(std::move(f));
}

QJsonObject GrowthReport::toJson() const {
    QJsonObject files;
    for (const auto& [id, list] : topFiles) {
        QJsonArray array;
        for (const auto& f : list) array.append(f.toJson());
        files.insert(id, array);
    }
    return json::Writer()
        .setRecords(QStringLiteral("buckets"), buckets)
        .set(QStringLiteral("topFiles"), files)
        .set(QStringLiteral("scannedAt"), scannedAt)
        .set(QStringLiteral("schemaVersion"), schemaVersion)
        .object();
}

std::optional<GrowthReport> GrowthReport::fromJson(const QJsonObject& o) {
    json::Reader r(o);
    GrowthReport report;
    report.buckets = r.records<Bucket>(QStringLiteral("buckets"));
    report.topFiles = r.value(QStringLiteral("topFiles"), [](const QJsonValue& v) {
        return json::toMap(v, [](const QJsonValue& list) { return json::toList(list, json::toRecord<TopFile>); });
    });
    report.scannedAt = r.date(QStringLiteral("scannedAt"));
    report.schemaVersion = r.optInt64(QStringLiteral("schemaVersion"));
    return r.finish(std::move(report));
}

GrowthReport makeGrowthReport(const std::vector<StorageCategory>& categories, const CategoryTopFiles& topFiles,
                              const QDateTime& now) {
    GrowthReport report;
    for (const auto& c : categories) report.buckets.push_back({c.id, c.name, toInt64Clamped(c.size)});
    for (const auto& [id, files] : topFiles) {
        auto& list = report.topFiles[id];
        for (const auto& f : files) list.push_back({f.path, f.sizeBytes, f.isDirectory});
    }
    report.scannedAt = now;
    report.schemaVersion = 1;
    return report;
}

void applyLoadedGrowthReport(GrowthCache& cache, const GrowthReport& report, const TextLookup& text) {
    std::map<QString, quint64> sizes;
    for (const auto& b : report.buckets) {
        sizes.emplace(b.id, b.sizeBytes > 0 ? static_cast<quint64>(b.sizeBytes) : 0);  // the first one counts
    }
    cache.categories = withTotals(defaultCategories(text), sizes);
    cache.topFiles.clear();
    for (const auto& [id, files] : report.topFiles) {
        auto& list = cache.topFiles[id];
        for (const auto& f : files) list.push_back(StorageCategoryFile{QUuid::createUuid(), f.path, f.sizeBytes, f.isDirectory});
    }
    cache.lastCategoryScanAt = report.scannedAt;
}

}  // namespace tc
