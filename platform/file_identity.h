#pragma once

// Which file an item is, whatever path reaches it: its device and inode, and the mount it was reached on. A scan
// keeps the identity of every item it offers for the Trash, and the move refuses an item that is no longer that
// file. Read without following a link at the item.
//
// In records an identity is one string, "<device>:<inode>" or "<device>:<inode>:<mount id>" in decimal, so that
// 64-bit numbers keep every digit in JSON.

#include <QString>

#include <optional>

namespace tc {

struct FileIdentity {
    quint64 device = 0;            // st_dev
    quint64 inode = 0;             // st_ino
    std::optional<quint64> mount;  // the mount it lies on (statx's mount id), when the kernel says

    // The same file on the same mount: device and inode equal, and the mounts too when both are known.
    bool sameAs(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && (!mount || !other.mount || *mount == *other.mount);
    }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    QString toText() const;
    // None for anything but the form toText() writes.
    static std::optional<FileIdentity> fromText(const QString& text);
};

// The identity of the entry `name` of the open folder dirFd (AT_FDCWD: a path), never following a link at it.
std::optional<FileIdentity> identityAt(int dirFd, const char* name);
// The identity of an open file or folder.
std::optional<FileIdentity> identityOf(int fd);
// The identity of the item at an absolute byte path (links on the way followed, never the last one).
std::optional<FileIdentity> identityOfPath(const QByteArray& path);

}  // namespace tc
