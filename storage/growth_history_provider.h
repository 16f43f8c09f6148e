#pragma once

// The storage growth tracker as the disk telemetry's history source: historyEntry(days) is the tracker's
// entryDaysAgo(days).

#include "storage/storage_growth_tracker.h"
#include "telemetry/linux/disk_collector.h"

namespace tc {

class GrowthTrackerHistory final : public StorageHistoryProviding {
public:
    // The tracker must outlive this object.
    explicit GrowthTrackerHistory(const StorageGrowthTracker& tracker) : tracker_(tracker) {}

    // The entry nearest to `days` days ago within the tracker's tolerance; none when there is none.
    std::optional<StorageHistory> historyEntry(qint64 days) override { return tracker_.entryDaysAgo(days); }

private:
    const StorageGrowthTracker& tracker_;
};

}  // namespace tc
