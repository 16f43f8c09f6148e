#include "storage/volumes/volume_info.h"

#include "core/json_fields.h"
#include "platform/volume_space.h"

#include <QCollator>
#include <QJsonArray>

#include <algorithm>

namespace tc {

namespace {

const auto kVolumeInfoFields = json::fields(
    json::field("id", &VolumeInfo::id), json::field("name", &VolumeInfo::name), json::field("path", &VolumeInfo::path),
    json::field("isInternal", &VolumeInfo::isInternal), json::field("isRemovable", &VolumeInfo::isRemovable),
    json::field("isEjectable", &VolumeInfo::isEjectable), json::field("isReadOnly", &VolumeInfo::isReadOnly),
    json::field("totalBytes", &VolumeInfo::totalBytes), json::field("freeBytes", &VolumeInfo::freeBytes),
    json::field("usedBytes", &VolumeInfo::usedBytes));

const auto kVolumesReportFields =
    json::fields(json::field("volumes", &VolumesReport::volumes), json::field("scannedAt", &VolumesReport::scannedAt),
                 json::field("schemaVersion", &VolumesReport::schemaVersion));

}  // namespace

qint64 VolumeInfo::used() const { return usedOrTotalLessFree(usedBytes, totalBytes, freeBytes); }

QJsonObject VolumeInfo::toJson() const { return json::encodeFields(*this, kVolumeInfoFields); }

std::optional<VolumeInfo> VolumeInfo::fromJson(const QJsonObject& object)
{
    return json::decodeFields<VolumeInfo>(object, kVolumeInfoFields);
}

QJsonObject VolumesReport::toJson() const { return json::encodeFields(*this, kVolumesReportFields); }

std::optional<VolumesReport> VolumesReport::fromJson(const QJsonObject& object)
{
    return json::decodeFields<VolumesReport>(object, kVolumesReportFields);
}

QString volumeReportId(const QString& volumeId)
{
    QString out = volumeId;
    out.replace(QLatin1Char('/'), QLatin1Char('_'));
    return out;
}

void sortVolumes(std::vector<VolumeInfo>& volumes)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(volumes.begin(), volumes.end(), [&collator](const VolumeInfo& a, const VolumeInfo& b) {
        const bool aRoot = a.path == QLatin1String("/");
        const bool bRoot = b.path == QLatin1String("/");
        if (aRoot != bRoot) return aRoot;
        return collator.compare(a.name, b.name) < 0;
    });
}

std::vector<VolumeInfo> externalVolumes(const std::vector<VolumeInfo>& volumes)
{
    std::vector<VolumeInfo> out;
    for (const auto& v : volumes) {
        if (v.path != QLatin1String("/") && !v.isInternal) out.push_back(v);
    }
    return out;
}

}  // namespace tc
