#include "telemetry/linux/disk_collector.h"

#include "platform/path_text.h"

#include <QFile>

#include <sys/statvfs.h>

namespace tc {

std::optional<VolumeSize> readVolumeSize(const QString& path)
{
    struct statvfs st {};
    if (::statvfs(pathBytes(path).constData(), &st) != 0) return std::nullopt;
    auto bytes = [&](unsigned long long blocks) {
        unsigned long long result = 0;
        if (__builtin_mul_overflow(blocks, (unsigned long long)st.f_frsize, &result) ||
            result > (unsigned long long)std::numeric_limits<qint64>::max())
            return std::numeric_limits<qint64>::max();
        return qint64(result);
    };
    return VolumeSize{bytes(st.f_blocks), bytes(st.f_bavail)};
}

}  // namespace tc
