#include "filter-extension/rules/rules_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc::filter {

std::optional<FileTime> fileModificationTime(const QString& path)
{
    struct statx stx {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &stx) != 0)
        return std::nullopt;
    if (!(stx.stx_mask & STATX_MTIME)) return std::nullopt;
    return FileTime{qint64(stx.stx_mtime.tv_sec), stx.stx_mtime.tv_nsec};
}

std::optional<FileVersion> fileVersion(const QString& path)
{
    struct statx stx {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
              STATX_MTIME | STATX_CTIME | STATX_INO | STATX_SIZE, &stx) != 0)
        return std::nullopt;
    if (!(stx.stx_mask & STATX_MTIME)) return std::nullopt;
    return FileVersion{{qint64(stx.stx_mtime.tv_sec), stx.stx_mtime.tv_nsec},
                       quint64(stx.stx_ino),
                       qint64(stx.stx_size),
                       {qint64(stx.stx_ctime.tv_sec), stx.stx_ctime.tv_nsec}};
}

QString untrustedFolderReason(const QString& path, uid_t ownerUid)
{
    QByteArray folder = QFile::encodeName(path);
    const qsizetype slash = folder.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : folder.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("its folder cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    const int rc = fstat(fd, &st);
    ::close(fd);
    if (rc != 0) return QStringLiteral("its folder cannot be checked");
    if (st.st_uid != ownerUid && st.st_uid != 0) return QStringLiteral("its folder is owned by another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("its folder is writable by group or others");
    return {};
}

namespace {

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Reads at most maxBytes + 1 bytes from the start of a regular file's descriptor.
TrustedRead readBounded(int fd, const struct stat& st, qint64 maxBytes)
{
    TrustedRead out;
    if (st.st_size > maxBytes) {
        out.status = TrustedRead::Status::tooLarge;
        out.problem =
            QStringLiteral("it holds %1, more than the %2 allowed").arg(sizeText(st.st_size), sizeText(maxBytes));
        return out;
    }
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (qint64(done) > maxBytes) {
                out.status = TrustedRead::Status::tooLarge;
                out.problem = QStringLiteral("it grew beyond the %1 allowed while it was read").arg(sizeText(maxBytes));
                return out;
            }
            bytes.resize(std::min<qsizetype>(qsizetype(maxBytes) + 1, bytes.size() * 2 + 4096));
        }
        const ssize_t n = ::pread(fd, bytes.data() + done, std::size_t(bytes.size() - done), off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.status = TrustedRead::Status::failed;
            out.problem = errnoText(errno);
            return out;
        }
        if (n == 0) break;
        done += n;
    }
    bytes.resize(done);
    out.status = TrustedRead::Status::ok;
    out.bytes = std::move(bytes);
    return out;
}

}  // namespace

QString sizeText(qint64 bytes)
{
    const double mib = double(bytes) / (1024.0 * 1024.0);
    if (bytes >= 1024LL * 1024 * 1024) return QStringLiteral("%1 GiB").arg(mib / 1024.0, 0, 'f', 1);
    if (bytes >= 1024 * 1024) return QStringLiteral("%1 MiB").arg(mib, 0, 'f', mib >= 10 ? 0 : 1);
    return QStringLiteral("%1 bytes").arg(bytes);
}

TrustedRead readTrustedFile(const QString& path, uid_t ownerUid, qint64 maxBytes)
{
    TrustedRead out;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            out.status = TrustedRead::Status::missing;
        } else if (err == ELOOP) {
            out.status = TrustedRead::Status::untrusted;
            out.problem = QStringLiteral("is a symbolic link");
        } else {
            out.status = TrustedRead::Status::failed;
            out.problem = errnoText(err);
        }
        return out;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        out.problem = errnoText(errno);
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
    }
    if (out.status == TrustedRead::Status::untrusted) {
        ::close(fd);
        return out;
    }
    out = readBounded(fd, st, maxBytes);
    ::close(fd);
    return out;
}

TrustedRead readBoundedDescriptor(int fd, qint64 maxBytes)
{
    TrustedRead out;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        out.problem = errnoText(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.status = TrustedRead::Status::untrusted;
        out.problem = QStringLiteral("is not a regular file");
        return out;
    }
    return readBounded(fd, st, maxBytes);
}

std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QByteArray target = QFile::encodeName(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);
    const QByteArray temp = "." + name + ".new";
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return QStringLiteral("cannot open the folder of %1: %2").arg(path, errnoText(errno));
    auto failed = [&](const QString& step) {
        const QString why = QStringLiteral("cannot write %1 (%2): %3").arg(path, step, errnoText(errno));
        unlinkat(dir, temp.constData(), 0);
        ::close(dir);
        return why;
    };
    unlinkat(dir, temp.constData(), 0);  // a file left by a write that did not finish
    const int fd = openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return failed(QStringLiteral("create"));
    bool ok = true;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) done += w;
    }
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) return failed(QStringLiteral("write"));
    if (renameat(dir, temp.constData(), dir, name.constData()) != 0) return failed(QStringLiteral("rename"));
    fsync(dir);
    ::close(dir);
    return std::nullopt;
}

}  // namespace tc::filter
