#pragma once

// The disk payload of the home volume (its figures as df gives them, platform/volume_space.h), and the
// storage-growth lookup the payload uses.

#include "platform/volume_space.h"
#include "telemetry/records/snapshot_records.h"

#include <memory>

namespace tc {

// The payload's sizes: size, free = the space available to the user, used = size less the free blocks. None
// (an unreadable volume): every size 0 and the reason "Home volume size unavailable.".
void setVolumeFigures(DiskTelemetry& disk, const std::optional<VolumeSpace>& volume);

// The storage growth history as the disk payload needs it: the entry nearest to `days` days ago
// within the tracker's tolerance. Called off the main thread, never from the tracker's own queue.
class StorageHistoryProviding {
public:
    virtual ~StorageHistoryProviding() = default;
    virtual std::optional<StorageHistory> historyEntry(qint64 days) = 0;
};

// Answers nothing (used until a storage growth tracker is wired in).
class NoStorageHistory final : public StorageHistoryProviding {
public:
    std::optional<StorageHistory> historyEntry(qint64) override { return std::nullopt; }
};

}  // namespace tc
