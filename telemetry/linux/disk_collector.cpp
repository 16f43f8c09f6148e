#include "telemetry/linux/disk_collector.h"

namespace tc {

void setVolumeFigures(DiskTelemetry& disk, const std::optional<VolumeSpace>& volume)
{
    if (!volume) {
        disk.totalBytes = 0;
        disk.freeBytes = 0;
        disk.usedBytes.reset();
        disk.unavailableReason = LookedUpText("telemetry.disk.sizeUnavailable");
        return;
    }
    disk.totalBytes = volume->totalBytes;
    disk.freeBytes = volume->availableBytes;
    disk.usedBytes = volume->usedBytes;
    disk.unavailableReason.reset();
}

}  // namespace tc
