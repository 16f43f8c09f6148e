#include "platform/file_identity.h"

#include <QByteArray>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tc {

namespace {

std::optional<FileIdentity> identityFromStatx(int dirFd, const char* name, int flags)
{
    struct statx stx {};
    if (::statx(dirFd, name, flags | AT_NO_AUTOMOUNT, STATX_INO | STATX_MNT_ID, &stx) != 0) return std::nullopt;
    FileIdentity id;
    id.device = quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor));
    id.inode = quint64(stx.stx_ino);
    if (stx.stx_mask & STATX_MNT_ID) id.mount = quint64(stx.stx_mnt_id);
    return id;
}

}  // namespace

QString FileIdentity::toText() const
{
    QString text = QString::number(device) + QLatin1Char(':') + QString::number(inode);
    if (mount) text += QLatin1Char(':') + QString::number(*mount);
    return text;
}

std::optional<FileIdentity> FileIdentity::fromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    std::optional<quint64> numbers[3];
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 20) return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        bool ok = false;
        const quint64 value = part.toULongLong(&ok);
        if (!ok) return std::nullopt;
        numbers[i] = value;
    }
    FileIdentity id;
    id.device = *numbers[0];
    id.inode = *numbers[1];
    id.mount = numbers[2];
    return id;
}

std::optional<FileIdentity> identityAt(int dirFd, const char* name)
{
    if (!name || !*name) return std::nullopt;
    return identityFromStatx(dirFd, name, AT_SYMLINK_NOFOLLOW);
}

std::optional<FileIdentity> identityOf(int fd)
{
    if (fd < 0) return std::nullopt;
    return identityFromStatx(fd, "", AT_EMPTY_PATH);
}

std::optional<FileIdentity> identityOfPath(const QByteArray& path)
{
    if (path.isEmpty() || path.contains('\0')) return std::nullopt;
    return identityFromStatx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW);
}

}  // namespace tc
