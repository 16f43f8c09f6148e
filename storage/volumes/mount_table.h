#pragma once

// The kernel's mount table (/proc/self/mountinfo) and the rules that decide, from a mount's file-system type and
// path alone, whether it is a volume the user can browse.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc {

// One line of mountinfo.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    QString root;        // the mounted subtree of the source file system ("/" for a whole file system)
    QString mountPoint;  // decoded
    QStringList mountOptions;
    QString fsType;
    QString source;  // decoded

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// Decodes the octal escapes ("\040" for a space, "\011", "\012", "\134") of a mountinfo field. Anything that is not
// a complete three-digit octal escape stays as it is. Bytes are read as UTF-8 (as file names are decoded).
QString decodeMountField(const QByteArray& field);

// Decodes udev's "\xHH" escapes of a /dev/disk/by-label or by-uuid entry name ("My\x20Disk"); anything else stays
// as it is. Bytes are read as UTF-8.
QString decodeUdevName(const QByteArray& name);

// Every well-formed line in order; a malformed line is skipped.
std::vector<MountEntry> parseMountInfo(const QByteArray& text);

// Kernel pseudo and in-memory file systems (proc, sysfs, tmpfs, devtmpfs, cgroup2, overlay, squashfs, autofs, ...):
// never a browsable volume.
bool isPseudoFileSystem(const QString& fsType);
// Network and user-space file systems (nfs, nfs4, cifs, smb3, ceph, 9p, every "fuse.*" except "fuseblk").
bool isNetworkFileSystem(const QString& fsType);
// "/" or below "/media/", "/run/media/" or "/mnt/".
bool isVolumeMountPath(const QString& path);

}  // namespace tc
