#pragma once

// Reading the rules file safely: the file is trusted only when it is a regular file (not a symlink), owned by
// the user or root, and neither group- nor world-writable; it is opened with O_NOFOLLOW and O_NONBLOCK and
// checked again on the open descriptor; a file over the size bound is refused by its size, unread.

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace tc {

// A modification time to the nanosecond (statx).
struct FileTime {
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
    bool operator==(const FileTime&) const = default;
};

// The modification time of `path` without following a symlink; none when it cannot be read.
std::optional<FileTime> fileModificationTime(const QString& path);

struct TrustedRead {
    enum class Status { ok, missing, untrusted, tooLarge, failed };
    Status status = Status::failed;
    QByteArray bytes;
    QString problem;  // why the file was not read (untrusted / failed)
};

// Reads the whole file when it is trusted for `ownerUid` (root is always accepted as owner) and holds at most
// `maxBytes`.
TrustedRead readTrustedFile(const QString& path, uid_t ownerUid, qint64 maxBytes);

}  // namespace tc
