#include "platform/set_aside.h"

#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/trash.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tc {

QString setAsideName(const QString& path, const QString& tag, qint64 nowSeconds, int n)
{
    QString name = path + QLatin1Char('.') + tag + QLatin1Char('-') + QString::number(nowSeconds);
    if (n > 1) name += QLatin1Char('-') + QString::number(n);
    return name;
}

QString moveAside(const QString& path, const QString& tag, qint64 nowSeconds)
{
    const QByteArray from = pathBytes(path);
    for (int n = 1; n <= kMaxSetAsideNames; ++n) {
        const QString candidate = setAsideName(path, tag, nowSeconds, n);
        if (renameWithoutReplacing(AT_FDCWD, from, AT_FDCWD, pathBytes(candidate))) return candidate;
        if (errno != EEXIST && errno != ENOTEMPTY) return {};
    }
    return {};
}

QString copyAside(const QString& path, const QByteArray& bytes, const QString& tag, qint64 nowSeconds)
{
    for (int n = 1; n <= kMaxSetAsideNames; ++n) {
        const QString candidate = setAsideName(path, tag, nowSeconds, n);
        const QByteArray native = pathBytes(candidate);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
        if (::close(fd) != 0) ok = false;
        if (ok) return candidate;
        ::unlink(native.constData());
        return {};
    }
    return {};
}

}  // namespace tc
