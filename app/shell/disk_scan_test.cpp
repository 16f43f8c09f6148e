#include "app/shell/disk_scan_test.h"

#include "app/shell/test_reports.h"
#include "storage/disk_usage/disk_category.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "storage/disk_usage/disk_usage_roots.h"
#include "storage/disk_usage/disk_usage_scanner.h"

#include <utility>

namespace tc {

namespace {
constexpr qint64 kFolderFloor = 209'715'200;  // 200 MiB
constexpr qint64 kFileFloor = 104'857'600;    // 100 MiB
}  // namespace

DiskScanTestInput diskScanTestInput(const DiskUsageReport& report)
{
    DiskScanTestInput in;
    in.scannedBytes = report.scannedBytes;
    in.volumeTotalBytes = report.totalBytes;
    in.volumeFreeBytes = report.freeBytes;
    for (const auto& [category, size] : report.categories) in.categories.emplace_back(rawValue(category), size);
    for (const auto& entry : report.topFolders) in.topFolders.emplace_back(entry.path, entry.sizeBytes);
    for (const auto& entry : report.topFiles) in.topFiles.emplace_back(entry.path, entry.sizeBytes);
    return in;
}

Task<bool> runDiskScanTest(QString home)
{
    auto capacityRead = [home] { return homeVolumeCapacity(home); };
    const VolumeSpace capacity = co_await runOffMain(QoS::utility, std::move(capacityRead));
    auto scan = scanDiskUsageAsync(QStringList{home}, capacity.totalBytes, capacity.availableBytes, false,
                                   DiskUsageProgress{}, kFolderFloor, kFileFloor);
    const DiskUsageReport report = co_await std::move(scan);
    const QString text = formatDiskScanReport(diskScanTestInput(report), home);
    auto write = [home, text] { return writeHomeReport(home, QString::fromLatin1(kDiskScanTestReport), text); };
    const bool written = co_await runOffMain(QoS::utility, std::move(write));
    co_return written;
}

}  // namespace tc
