#include "storage/growth/growth_report.h"

#include "core/json_fields.h"

#include <QJsonArray>

namespace tc {

namespace {

const auto kBucketFields =
    json::fields(json::field("id", &GrowthReport::Bucket::id), json::field("name", &GrowthReport::Bucket::name),
                 json::field("sizeBytes", &GrowthReport::Bucket::sizeBytes));

const auto kTopFileFields = json::fields(json::field("path", &GrowthReport::TopFile::path),
                                         json::field("sizeBytes", &GrowthReport::TopFile::sizeBytes),
                                         json::field("isDirectory", &GrowthReport::TopFile::isDirectory));

const auto kGrowthReportFields = json::fields(
    json::field("buckets", &GrowthReport::buckets), json::field("topFiles", &GrowthReport::topFiles),
    json::field("scannedAt", &GrowthReport::scannedAt), json::field("schemaVersion", &GrowthReport::schemaVersion));

}  // namespace

QJsonObject GrowthReport::Bucket::toJson() const { return json::encodeFields(*this, kBucketFields); }

std::optional<GrowthReport::Bucket> GrowthReport::Bucket::fromJson(const QJsonObject& o)
{
    return json::decodeFields<GrowthReport::Bucket>(o, kBucketFields);
}

QJsonObject GrowthReport::TopFile::toJson() const { return json::encodeFields(*this, kTopFileFields); }

std::optional<GrowthReport::TopFile> GrowthReport::TopFile::fromJson(const QJsonObject& o)
{
    return json::decodeFields<GrowthReport::TopFile>(o, kTopFileFields);
}

QJsonObject GrowthReport::toJson() const { return json::encodeFields(*this, kGrowthReportFields); }

std::optional<GrowthReport> GrowthReport::fromJson(const QJsonObject& o)
{
    return json::decodeFields<GrowthReport>(o, kGrowthReportFields);
}

GrowthReport makeGrowthReport(const std::vector<StorageCategory>& categories, const CategoryTopFiles& topFiles,
                              const QDateTime& now)
{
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

void applyLoadedGrowthReport(GrowthCache& cache, const GrowthReport& report, const TextLookup& text)
{
    std::map<QString, quint64> sizes;
    for (const auto& b : report.buckets) {
        sizes.emplace(b.id, b.sizeBytes > 0 ? static_cast<quint64>(b.sizeBytes) : 0);  // the first one counts
    }
    cache.categories = withTotals(defaultCategories(text), sizes);
    cache.topFiles.clear();
    for (const auto& [id, files] : report.topFiles) {
        auto& list = cache.topFiles[id];
        for (const auto& f : files)
            list.push_back(StorageCategoryFile{QUuid::createUuid(), f.path, f.sizeBytes, f.isDirectory, std::nullopt});
    }
    cache.lastCategoryScanAt = report.scannedAt;
}

}  // namespace tc
