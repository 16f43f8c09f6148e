#pragma once

// The name a flow's program goes by: the file name of the executable the kernel gives for the process at the time
// of the flow (/proc/<pid>/exe: the path it was started by), never a name recorded earlier for the same file (a
// program run once under a hard link's name must not keep that name) nor the name a process gives itself.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
    // On the packet path before the verdict: plain calls, no allocation but the name.
    if (pid <= 0) return std::nullopt;
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%d/exe", int(pid));
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path, target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target)) return std::nullopt;
    struct stat st {};
    if (::stat(path, &st) != 0 || st.st_ino != ino || major(st.st_dev) != (kernelDev >> 20) ||
        minor(st.st_dev) != (kernelDev & 0xfffff))
        return std::nullopt;
    // Read after the executable: the same start time means the same process was read. The name in parentheses may
    // hold anything, so the fields are counted from the last ')'.
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char stat[4096];
    ssize_t got = 0;
    for (ssize_t r; got < ssize_t(sizeof stat) && (r = ::read(fd, stat + got, sizeof stat - got)) != 0;) {
        if (r < 0) {
            if (errno == EINTR) continue;
            got = 0;
            break;
        }
        got += r;
    }
    ::close(fd);
    const char* const end = stat + got;
    const char* at = end;
    while (at > stat && at[-1] != ')') --at;
    if (at == stat) return std::nullopt;
    // Field 22, the start time in clock ticks: the 20th after the name.
    for (int field = 0; field < 20; ++field) {
        if (at == end || *at != ' ') return std::nullopt;
        ++at;
        if (field < 19)
            while (at != end && *at != ' ') ++at;
    }
    std::uint64_t ticks = 0;
    const char* digits = at;
    for (; at != end && *at >= '0' && *at <= '9'; ++at) {
        if (ticks > (UINT64_MAX - 9) / 10) return std::nullopt;
        ticks = ticks * 10 + std::uint64_t(*at - '0');
    }
    if (at == digits || (at != end && *at != ' ')) return std::nullopt;
    static const long hz = ::sysconf(_SC_CLK_TCK);
    if (hz <= 0 || ticks != startNs / (1000000000ull / std::uint64_t(hz))) return std::nullopt;
    std::size_t length = std::size_t(n);
    static constexpr char deleted[] = " (deleted)";
    constexpr std::size_t deletedLength = sizeof deleted - 1;
    if (length >= deletedLength && std::memcmp(target + length - deletedLength, deleted, deletedLength) == 0)
        length -= deletedLength;
    std::size_t from = length;
    while (from > 0 && target[from - 1] != '/') --from;
    if (from == length) return std::nullopt;
    return QFile::decodeName(QByteArray::fromRawData(target + from, qsizetype(length - from)));
}

}  // namespace tc::filter
