#include "storage/volumes/volume_info.h"

#include "core/json_coding.h"

#include <QCollator>
#include <QJsonArray>

#include <algorithm>

namespace tc {

QJsonObject VolumeInfo::toJson() const {
    return json::Writer()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("path"), path)
        .set(QStringLiteral("isInternal"), isInternal)
        .set(QStringLiteral("isRemovable"), isRemovable)
        .set(QStringLiteral("isEjectable"), isEjectable)
        .set(QStringLiteral("isReadOnly"), isReadOnly)
        .set(QStringLiteral("totalBytes"), totalBytes)
        .set(QStringLiteral("freeBytes"), freeBytes)
        .object();
}

std::optional<VolumeInfo> VolumeInfo::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    VolumeInfo v;
    v.id = r.string(QStringLiteral("id"));
    v.name = r.string(QStringLiteral("name"));
    v.path = r.string(QStringLiteral("path"));
    v.isInternal = r.boolean(QStringLiteral("isInternal"));
    v.isRemovable = r.boolean(QStringLiteral("isRemovable"));
    v.isEjectable = r.boolean(QStringLiteral("isEjectable"));
    v.isReadOnly = r.boolean(QStringLiteral("isReadOnly"));
    v.totalBytes = r.int64(QStringLiteral("totalBytes"));
    v.freeBytes = r.int64(QStringLiteral("freeBytes"));
    return r.finish(std::move(v));
}

QJsonObject VolumesReport::toJson() const {
    return json::Writer()
        .setRecords(QStringLiteral("volumes"), volumes)
        .set(QStringLiteral("scannedAt"), scannedAt)
        .set(QStringLiteral("schemaVersion"), schemaVersion)
        .object();
}

std::optional<VolumesReport> VolumesReport::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    VolumesReport report;
    report.volumes = r.records<VolumeInfo>(QStringLiteral("volumes"));
    report.scannedAt = r.date(QStringLiteral("scannedAt"));
    report.schemaVersion = r.optInt64(QStringLiteral("schemaVersion"));
    return r.finish(std::move(report));
}

QString volumeReportId(const QString& volumeId) {
    QString out = volumeId;
    out.replace(QLatin1Char('/'), QLatin1Char('_'));
    return out;
}

void sortVolumes(std::vector<VolumeInfo>& volumes) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(volumes.begin(), volumes.end(), [&collator](const VolumeInfo& a, const VolumeInfo& b) {
        const bool aRoot = a.path == QLatin1String("/");
        const bool bRoot = b.path == QLatin1String("/");
        if (aRoot != bRoot) return aRoot;
        return collator.compare(a.name, b.name) < 0;
    });
}

std::vector<VolumeInfo> externalVolumes(const std::vector<VolumeInfo>& volumes) {
    std::vector<VolumeInfo> out;
    for (const auto& v : volumes) {
        if (v.path != QLatin1String("/") && !v.isInternal) out.push_back(v);
    }
    return out;
}

}  // namespace tc
