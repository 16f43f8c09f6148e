#pragma once

// The name a flow's program goes by: the file name of the executable the kernel gives for the process at the time
// of the flow (/proc/<pid>/exe: the path it was started by), never a name recorded earlier for the same file (a
// program run once under a hard link's name must not keep that name) nor the name a process gives itself.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <climits>
#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace tc::filter {

// The file name of the executable of process `pid` when it is still the process recorded (its start time,
// boot-time nanoseconds as the kernel part records it) running the executable recorded (device as the kernel
// encodes it, major << 20 | minor, and inode); none otherwise (gone, pid reused, another program since).
inline std::optional<QString> runningExecutableName(pid_t pid, std::uint64_t startNs, std::uint32_t kernelDev,
                                                    std::uint64_t ino)
{
    if (pid <= 0) return std::nullopt;
    const QByteArray base = "/proc/" + QByteArray::number(pid);
    char target[PATH_MAX];
    const ssize_t n = ::readlink((base + "/exe").constData(), target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target)) return std::nullopt;
    struct stat st {};
    if (::stat((base + "/exe").constData(), &st) != 0 || st.st_ino != ino ||
        major(st.st_dev) != (kernelDev >> 20) || minor(st.st_dev) != (kernelDev & 0xfffff))
        return std::nullopt;
    // Read after the executable: the same start time means the same process was read.
    QFile statFile(QFile::decodeName(base + "/stat"));
    if (!statFile.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stat = statFile.read(4096);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20) return std::nullopt;
    bool ok = false;
    const std::uint64_t ticks = fields[19].toULongLong(&ok);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (!ok || hz <= 0 || ticks != startNs / (1000000000ull / std::uint64_t(hz))) return std::nullopt;
    QByteArray path(target, int(n));
    if (path.endsWith(" (deleted)")) path.chop(10);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = slash < 0 ? path : path.mid(slash + 1);
    if (name.isEmpty()) return std::nullopt;
    return QFile::decodeName(name);
}

}  // namespace tc::filter
