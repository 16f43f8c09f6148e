#include "core/small_file.h"

#include "platform/path_text.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 cap)
{
    const QByteArray native = pathBytes(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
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
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        if (data.size() + n > cap) {
            ::close(fd);
            return std::nullopt;
        }
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

std::optional<FilePrefix> readRegularFilePrefix(const QString& path, qint64 cap)
{
    const QByteArray native = pathBytes(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    FilePrefix out;
    char buffer[16384];
    // One byte past the cap tells whether there is more.
    while (out.bytes.size() <= cap) {
        const qint64 want = std::min<qint64>(qint64(sizeof buffer), cap + 1 - out.bytes.size());
        const ssize_t n = ::read(fd, buffer, size_t(want));
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.bytes.append(buffer, n);
    }
    ::close(fd);
    if (out.bytes.size() > cap) {
        out.bytes.truncate(cap);
        out.truncated = true;
    }
    return out;
}

}  // namespace tc
