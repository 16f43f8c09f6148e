#pragma once

// Reading the rules file safely: the file is trusted only when it is a regular file (not a symlink), owned by
// the user or root, and neither group- nor world-writable; it is opened with O_NOFOLLOW and checked again on
// the open descriptor.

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
// inode and the size count too.
struct FileVersion {
    FileTime mtime;
    quint64 inode = 0;
    qint64 size = 0;
    bool operator==(const FileVersion&) const = default;
};
std::optional<FileVersion> fileVersion(const QString& path);

// Empty when the folder holding `path` is trusted for `ownerUid` (a real folder, not a symlink, owned by the
// user or root, neither group- nor world-writable); otherwise why not.
QString untrustedFolderReason(const QString& path, uid_t ownerUid);

struct TrustedRead {
    enum class Status { ok, missing, untrusted, failed };
    Status status = Status::failed;
    QByteArray bytes;
    QString problem;  // why the file was not read (untrusted / failed)
};

// Reads the whole file when it is trusted for `ownerUid` (root is always accepted as owner).
TrustedRead readTrustedFile(const QString& path, uid_t ownerUid);

}  // namespace tc::filter
