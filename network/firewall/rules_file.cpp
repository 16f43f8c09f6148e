#include "network/firewall/rules_file.h"

#include "platform/path_text.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

std::optional<FileTime> fileModificationTime(const QString& path)
{
    struct statx stx {};
    if (statx(AT_FDCWD, pathBytes(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &stx) != 0) return std::nullopt;
    if (!(stx.stx_mask & STATX_MTIME)) return std::nullopt;
    return FileTime{qint64(stx.stx_mtime.tv_sec), stx.stx_mtime.tv_nsec};
}

TrustedRead readTrustedFile(const QString& path, uid_t ownerUid, qint64 maxBytes)
{
    TrustedRead out;
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            out.status = TrustedRead::Status::missing;
        } else if (err == ELOOP) {
            out.status = TrustedRead::Status::untrusted;
            out.problem = QStringLiteral("is a symbolic link");
        } else {
            out.status = TrustedRead::Status::failed;
            out.problem = QString::fromLocal8Bit(std::strerror(err));
        }
        return out;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        out.problem = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.status = TrustedRead::Status::untrusted;
        out.problem = QStringLiteral("is not a regular file");
    } else if (st.st_uid != ownerUid && st.st_uid != 0) {
        out.status = TrustedRead::Status::untrusted;
        out.problem = QStringLiteral("is owned by another user");
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        out.status = TrustedRead::Status::untrusted;
        out.problem = QStringLiteral("is writable by group or others");
    } else if (st.st_size > maxBytes) {
        out.status = TrustedRead::Status::tooLarge;
        out.problem = QStringLiteral("holds %1 bytes, more than the %2 allowed").arg(st.st_size).arg(maxBytes);
    }
    if (out.status != TrustedRead::Status::failed) {
        ::close(fd);
        return out;
    }
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        if (bytes.size() > maxBytes) {
            out.status = TrustedRead::Status::tooLarge;
            out.problem = QStringLiteral("grew beyond the %1 bytes allowed while it was read").arg(maxBytes);
            ::close(fd);
            return out;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.status = TrustedRead::Status::failed;
            out.problem = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        bytes.append(buf, n);
    }
    ::close(fd);
    out.status = TrustedRead::Status::ok;
    out.bytes = std::move(bytes);
    return out;
}

}  // namespace tc
