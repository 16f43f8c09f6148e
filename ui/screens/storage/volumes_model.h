#pragma once

// The volume cards of the volumes screen, worked out without widgets: badges, capacity text, usage bar, the
// status row and the largest items of a volume's last scan.

#include "cleanup/duplicates/duplicate_model.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "storage/volumes/volume_info.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc::volumes {

inline constexpr int kLargestPerList = 6;

// "Removable" for a removable or ejectable volume, else "Fixed"; "Read-only" follows for a read-only one.
QStringList badges(const VolumeInfo& volume);
// The space in use as df counts it (VolumeInfo::used).
qint64 usedBytes(const VolumeInfo& volume);
// used / (used + free) as df's "Use%" for a positive total, else 0.
double usedFraction(const VolumeInfo& volume);
// The bar turns to the warning colour above 0.9.
bool barWarns(double fraction);
// Used " / " total, both in MB or GB.
QString capacityText(const VolumeInfo& volume);

// The first six folders, then the first six files, each list in its own order.
std::vector<DiskUsageEntry> largestItems(const DiskUsageReport& report);

// What a card's status row shows.
struct StatusRow {
    bool scanning = false;
    QString progressText;   // while scanning
    QString scanButtonKey;  // "volumes.scan" or "volumes.rescan"
    bool duplicatesEnabled = true;
    bool duplicateSpinner = false;
    std::optional<QString> scannedAt;  // with a report: "volumes.scannedAt" with the relative time
};
StatusRow statusRow(bool scanning, const std::optional<QString>& progressDetail, const DiskUsageReport* report,
                    bool dupScanning, const QDateTime& now);

// "volumes.dupSummary" with the group count and the savings (all units).
QString duplicateSummary(const DuplicateScanResult& result);

}  // namespace tc::volumes
