#include "platform/volume_space.h"

#include "platform/path_text.h"

#include <QFile>

#include <algorithm>
#include <limits>

#include <sys/statvfs.h>

namespace tc {

namespace {

std::optional<qint64> bytes(unsigned long long blocks, unsigned long long blockSize)
{
    unsigned long long result = 0;
    if (__builtin_mul_overflow(blocks, blockSize, &result) ||
        result > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return static_cast<qint64>(result);
}

}  // namespace

std::optional<VolumeSpace> volumeSpaceOf(const struct statvfs& st)
{
    if (st.f_bfree > st.f_blocks || st.f_bavail > st.f_blocks) return std::nullopt;
    const auto total = bytes(st.f_blocks, st.f_frsize);
    const auto used = bytes(st.f_blocks - st.f_bfree, st.f_frsize);
    const auto available = bytes(st.f_bavail, st.f_frsize);
    if (!total || !used || !available) return std::nullopt;
    return VolumeSpace{*total, *used, *available};
}

std::optional<VolumeSpace> readVolumeSpace(const QByteArray& path)
{
    if (path.isEmpty()) return std::nullopt;
    struct statvfs st {};
    if (::statvfs(path.constData(), &st) != 0) return std::nullopt;
    return volumeSpaceOf(st);
}

std::optional<VolumeSpace> readVolumeSpace(const QString& path) { return readVolumeSpace(pathBytes(path)); }

double usedShareOf(qint64 usedBytes, qint64 availableBytes)
{
    const double used = std::max<double>(0, double(usedBytes));
    const double available = std::max<double>(0, double(availableBytes));
    if (used + available <= 0) return 0;
    return std::clamp(used / (used + available), 0.0, 1.0);
}

qint64 usedOrTotalLessFree(const std::optional<qint64>& usedBytes, qint64 totalBytes, qint64 freeBytes)
{
    if (usedBytes) return std::max<qint64>(0, *usedBytes);
    qint64 difference = 0;
    if (__builtin_sub_overflow(totalBytes, freeBytes, &difference) || difference < 0) return 0;
    return difference;
}

}  // namespace tc
