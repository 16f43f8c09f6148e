#pragma once

// The size of a file system as df gives it: the whole size, the space in use (blocks that are not free) and the
// space an unprivileged user can still write (free blocks minus those reserved for root). Used + available is
// less than the size on a file system with reserved blocks, so the share in use is used / (used + available), as
// df's "Use%".

#include <QByteArray>
#include <QString>

#include <optional>

struct statvfs;

namespace tc {

struct VolumeSpace {
    qint64 totalBytes = 0;      // f_blocks x f_frsize
    qint64 usedBytes = 0;       // (f_blocks - f_bfree) x f_frsize
    qint64 availableBytes = 0;  // f_bavail x f_frsize

    friend bool operator==(const VolumeSpace&, const VolumeSpace&) = default;
};

// The figures of a statvfs answer; none when a product overflows 64 bits or the counts contradict each other
// (more blocks free than the file system has).
std::optional<VolumeSpace> volumeSpaceOf(const struct statvfs& st);

// statvfs of `path` (the bytes of the path, or its text); none when the call fails.
std::optional<VolumeSpace> readVolumeSpace(const QByteArray& path);
std::optional<VolumeSpace> readVolumeSpace(const QString& path);

// used / (used + available) as df's "Use%" computes it, within 0...1; 0 when both are 0 or less.
double usedShareOf(qint64 usedBytes, qint64 availableBytes);

// The space in use of a record that may predate the used figure: `usedBytes` when it is known (never below 0), else
// total - free (0 when negative or overflowing).
qint64 usedOrTotalLessFree(const std::optional<qint64>& usedBytes, qint64 totalBytes, qint64 freeBytes);

}  // namespace tc
