#pragma once

// Reading the mounted volumes: the system facts behind an injectable interface, and the rules that turn them into
// the volume list.

#include "storage/volumes/mount_table.h"
#include "storage/volumes/volume_info.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace tc {

struct FileSystemCapacity {
    qint64 totalBytes = 0;            // f_blocks x f_frsize
    qint64 freeBytes = 0;             // f_bavail x f_frsize: what the user can still write
    std::optional<qint64> usedBytes;  // (f_blocks - f_bfree) x f_frsize, as df counts it
};

// What the block device of a mount tells about itself.
struct BlockDeviceFacts {
    std::optional<QString> uuid;    // the /dev/disk/by-uuid entry of the device
    std::optional<QString> label;   // the /dev/disk/by-label entry of the device
    std::optional<bool> removable;  // sysfs "removable" of the device or its parent disk
};

// The system facts the volume list is made from. Every member may block; none is called on the main thread.
class VolumeSystem {
public:
    virtual ~VolumeSystem();
    // The text of /proc/self/mountinfo; none when it cannot be read.
    virtual std::optional<QByteArray> mountInfo() const = 0;
    // statvfs of a path; none when it fails or a product overflows.
    virtual std::optional<FileSystemCapacity> capacity(const QString& path) const = 0;
    virtual BlockDeviceFacts deviceFacts(unsigned major, unsigned minor) const = 0;
};

// The real facts of this machine.
class LinuxVolumeSystem final : public VolumeSystem {
public:
    std::optional<QByteArray> mountInfo() const override;
    std::optional<FileSystemCapacity> capacity(const QString& path) const override;
    BlockDeviceFacts deviceFacts(unsigned major, unsigned minor) const override;
};

// statvfs of path as df gives it (platform/volume_space.h): size, free = available to the user, used = size less free
// blocks; none on failure or overflow.
std::optional<FileSystemCapacity> statFileSystem(const QString& path);

struct VolumeEnumeration {
    bool succeeded = false;           // the mount table was read and "/" was listed
    std::vector<VolumeInfo> volumes;  // sorted
    std::set<QString> unreadableIds;  // ids (report form) of volumes whose values could not be read
};

// True when mounts[index] shows a subtree of a file system that another mount of it already shows: its root is
// not "/" and another mount of the same device has "/" or a folder above it (or the same folder, listed earlier)
// as its root. A btrfs subvolume mounted on its own is no bind.
bool isBindOfAnotherMount(const std::vector<MountEntry>& mounts, size_t index);

// Lists the browsable local volumes: skips pseudo and network types (before any statvfs; an overlay at "/" is
// kept), bind mounts of a subtree (isBindOfAnotherMount), mounts outside "/" and the removable-media folders, and mounts with capacity 0. A mount point listed
// twice counts once, with its last (visible) mount. Values that cannot be read leave the volume out.
VolumeEnumeration enumerateVolumes(const VolumeSystem& system);

}  // namespace tc
