#pragma once

// The mounted volumes the user can browse, as listed in volumes.json.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct VolumeInfo {
    QString id;    // the file system's UUID, else the mount path
    QString name;  // the label, else the last component of the mount path ("/" for the root)
    QString path;  // "/" or a path below /media/, /run/media/ or /mnt/
    bool isInternal = false;
    bool isRemovable = false;
    bool isEjectable = false;
    bool isReadOnly = false;
    qint64 totalBytes = 0;  // always > 0
    qint64 freeBytes = 0;   // the space the user can still write
    // The space in use as the volume counts it (its size less its free blocks, as df shows it); absent in files
    // written before it was kept.
    std::optional<qint64> usedBytes;

    // usedBytes, else totalBytes - freeBytes (0 when negative or overflowing).
    qint64 used() const;

    // Every key written ("usedBytes" when present); every key but "usedBytes" required when reading.
    QJsonObject toJson() const;
    static std::optional<VolumeInfo> fromJson(const QJsonObject& object);

    friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;
};

// The content of volumes.json: "volumes", "scannedAt" and "schemaVersion" (written as 1, optional when read).
struct VolumesReport {
    std::vector<VolumeInfo> volumes;
    QDateTime scannedAt;
    std::optional<qint64> schemaVersion = 1;

    QJsonObject toJson() const;
    static std::optional<VolumesReport> fromJson(const QJsonObject& object);
};

// The id as per-volume report file names carry it: every "/" becomes "_".
QString volumeReportId(const QString& volumeId);

// Sorts in place: the entry at "/" first, then by name with a localized case-insensitive comparison; stable, so
// equal names keep their order.
void sortVolumes(std::vector<VolumeInfo>& volumes);

// The entries whose path is not "/" and that are not internal, in list order.
std::vector<VolumeInfo> externalVolumes(const std::vector<VolumeInfo>& volumes);

}  // namespace tc
