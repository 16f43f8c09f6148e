#include "telemetry/linux/linux_system.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

LinuxSystemInfo LinuxSystemInfo::current()
{
    LinuxSystemInfo info;
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0)
        info.pageSize = page;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks > 0)
        info.clockTicksPerSecond = ticks;
    const long pages = sysconf(_SC_PHYS_PAGES);
    if (pages > 0 && qint64(pages) <= std::numeric_limits<qint64>::max() / info.pageSize)
        info.physicalMemoryBytes = qint64(pages) * info.pageSize;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores > 0)
        info.onlineCores = cores;
    info.uid = getuid();
    return info;
}

std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 cap)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > cap) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (data.size() + n > cap) {
            ::close(fd);
            return std::nullopt;
        }
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

std::optional<QString> readLinkTarget(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(native.constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

QString errorDescription(int errorNumber)
{
    const char* text = strerrordesc_np(errorNumber);
    if (!text)
        return QStringLiteral("Unknown error ") + QString::number(errorNumber);
    return QString::fromUtf8(text);
}

}  // namespace tc
