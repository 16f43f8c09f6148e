#include "ui/screens/storage/volumes_model.h"

#include "platform/volume_space.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/relative_date.h"

#include <cmath>

namespace tc::volumes {

namespace {
QString sizeText(qint64 bytes) { return fmt::byteCount(bytes, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB); }
}  // namespace

QStringList badges(const VolumeInfo& volume)
{
    QStringList out{L10n::string(QString::fromLatin1(volume.isRemovable || volume.isEjectable ? "volumes.badge.removable"
                                                                                               : "volumes.badge.fixed"))};
    if (volume.isReadOnly) out << L10n::string(QStringLiteral("volumes.badge.readOnly"));
    return out;
}

qint64 usedBytes(const VolumeInfo& volume) { return volume.used(); }

double usedFraction(const VolumeInfo& volume)
{
    if (volume.totalBytes <= 0) return 0;
    return usedShareOf(usedBytes(volume), volume.freeBytes);
}

bool barWarns(double fraction) { return fraction > 0.9; }

QString capacityText(const VolumeInfo& volume)
{
    return sizeText(usedBytes(volume)) + QStringLiteral(" / ") + sizeText(volume.totalBytes);
}

std::vector<DiskUsageEntry> largestItems(const DiskUsageReport& report)
{
    std::vector<DiskUsageEntry> out;
    for (const auto* list : {&report.topFolders, &report.topFiles}) {
        const std::size_t n = std::min<std::size_t>(list->size(), kLargestPerList);
        out.insert(out.end(), list->begin(), list->begin() + std::ptrdiff_t(n));
    }
    return out;
}

StatusRow statusRow(bool scanning, const std::optional<QString>& progressDetail, const DiskUsageReport* report,
                    bool dupScanning, const QDateTime& now)
{
    StatusRow row;
    row.scanning = scanning;
    row.progressText = progressDetail.value_or(L10n::string(QStringLiteral("volumes.scanning")));
    row.scanButtonKey = report ? QStringLiteral("volumes.rescan") : QStringLiteral("volumes.scan");
    row.duplicatesEnabled = !dupScanning;
    row.duplicateSpinner = dupScanning;
    if (report)
        row.scannedAt =
            L10n::format(QStringLiteral("volumes.scannedAt"),
                         {L10n::arg(fmt::relativeDateTime(report->finishedAt, now, fmt::RelativeStyle::abbreviated))});
    return row;
}

QString duplicateSummary(const DuplicateScanResult& result)
{
    return L10n::format(QStringLiteral("volumes.dupSummary"),
                        {L10n::arg(qint64(result.groups.size())), L10n::arg(fmt::byteCount(result.potentialSavings))});
}

}  // namespace tc::volumes
