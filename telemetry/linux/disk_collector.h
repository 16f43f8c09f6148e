#pragma once

// The home volume's size and free space, and the storage-growth lookup the disk payload uses.

#include "telemetry/records/snapshot_records.h"

#include <memory>

namespace tc {

struct VolumeSize {
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
};

// statvfs of `path`: total = f_blocks x f_frsize, free = f_bavail x f_frsize (saturating).
// nullopt when the call fails.
std::optional<VolumeSize> readVolumeSize(const QString& path);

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
