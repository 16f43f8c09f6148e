#pragma once

// Reading and writing the rules file safely. A file is trusted only when it is a regular file (not a symlink),
// owned by the given user or root, and neither group- nor world-writable; it is opened with O_NOFOLLOW and
// O_NONBLOCK and checked on the open descriptor, and a file over the size bound is refused by its size before a
// byte is read. Writes go to a new file beside the old one, renamed over it.

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace tc::filter {

// A modification time to the nanosecond (statx).
struct FileTime {
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
    bool operator==(const FileTime&) const = default;
};

// The modification time of `path` without following a symlink; none when it cannot be read.
std::optional<FileTime> fileModificationTime(const QString& path);

// What tells one version of a file from another: an atomic rename can keep the modification time, so the
// inode and the size count too; the change time follows a change of owner or mode.
struct FileVersion {
    FileTime mtime;
    quint64 inode = 0;
    qint64 size = 0;
    FileTime ctime;
    bool operator==(const FileVersion&) const = default;
};
std::optional<FileVersion> fileVersion(const QString& path);

// Empty when the folder holding `path` is trusted for `ownerUid` (a real folder, not a symlink, owned by the
// user or root, neither group- nor world-writable); otherwise why not.
QString untrustedFolderReason(const QString& path, uid_t ownerUid);

struct TrustedRead {
    enum class Status { ok, missing, untrusted, tooLarge, failed };
    Status status = Status::failed;
    QByteArray bytes;
    QString problem;  // why the file was not read (untrusted / tooLarge / failed)
};

// Reads the whole file when it is trusted for `ownerUid` (root is always accepted as owner) and holds at most
// `maxBytes` (more, also when the file grows while it is read: tooLarge).
TrustedRead readTrustedFile(const QString& path, uid_t ownerUid, qint64 maxBytes);
// The same for an open descriptor (a regular file only; read from its start).
TrustedRead readBoundedDescriptor(int fd, qint64 maxBytes);

// "1.5 GB"-style size for messages.
QString sizeText(qint64 bytes);

// Replaces `path` with `bytes` (mode `mode`, owned by this process's user): a new file in the same folder, synced,
// renamed over the old one, and the folder synced; a reader sees the old file or the new one, never a part.
// None on success, else why not (the old file is then untouched).
std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes, mode_t mode);

}  // namespace tc::filter
