#include "storage/volumes/volume_enumeration.h"

#include "platform/path_text.h"
#include "platform/volume_space.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <map>

namespace tc {
namespace {

// The name of the entry in `dir` whose device number is `device`; none when there is none.
std::optional<QString> deviceLink(const QString& dir, dev_t device)
{
    const QDir folder(dir);
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        struct stat st {};
        if (::stat(pathBytes(folder.filePath(name)).constData(), &st) != 0) continue;
        if (S_ISBLK(st.st_mode) && st.st_rdev == device) return decodeUdevName(pathBytes(name));
    }
    return std::nullopt;
}

std::optional<bool> readRemovable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.readAll().trimmed();
    if (text == "1") return true;
    if (text == "0") return false;
    return std::nullopt;
}

QString lastComponent(const QString& path)
{
    if (path == QLatin1String("/")) return path;
    return QFileInfo(path).fileName();
}

}  // namespace

bool isBindOfAnotherMount(const std::vector<MountEntry>& mounts, size_t index)
{
    const MountEntry& m = mounts[index];
    if (m.root == QLatin1String("/")) return false;
    // A btrfs subvolume ("/@", "/@home") mounted on its own has a root other than "/" too; it is a
    // bind only when another mount of the same file system shows a folder that holds it (the same
    // folder: the first mount of it is the original).
    for (size_t j = 0; j < mounts.size(); ++j) {
        const MountEntry& other = mounts[j];
        if (j == index || other.major != m.major || other.minor != m.minor) continue;
        if (other.root == m.root) {
            if (j < index) return true;
            continue;
        }
        if (other.root == QLatin1String("/") || m.root.startsWith(other.root + QLatin1Char('/'))) return true;
    }
    return false;
}

VolumeSystem::~VolumeSystem() = default;

std::optional<FileSystemCapacity> statFileSystem(const QString& path)
{
    const auto space = readVolumeSpace(path);
    if (!space) return std::nullopt;
    return FileSystemCapacity{space->totalBytes, space->availableBytes, space->usedBytes};
}

std::optional<QByteArray> LinuxVolumeSystem::mountInfo() const
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::optional<FileSystemCapacity> LinuxVolumeSystem::capacity(const QString& path) const
{
    return statFileSystem(path);
}

BlockDeviceFacts LinuxVolumeSystem::deviceFacts(unsigned major, unsigned minor) const
{
    BlockDeviceFacts facts;
    if (major == 0) return facts;  // no block device behind the mount
    const dev_t device = makedev(major, minor);
    facts.uuid = deviceLink(QStringLiteral("/dev/disk/by-uuid"), device);
    facts.label = deviceLink(QStringLiteral("/dev/disk/by-label"), device);
    const QString sysDevice =
        QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major).arg(minor)).canonicalFilePath();
    if (!sysDevice.isEmpty()) {
        facts.removable = readRemovable(sysDevice + QStringLiteral("/removable"));
        if (!facts.removable)
            facts.removable = readRemovable(QFileInfo(sysDevice).path() + QStringLiteral("/removable"));
    }
    return facts;
}

VolumeEnumeration enumerateVolumes(const VolumeSystem& system)
{
    VolumeEnumeration out;
    const auto text = system.mountInfo();
    if (!text) return out;
    // The last mount of a mount point is the visible one.
    std::vector<MountEntry> mounts;
    std::map<QString, size_t> byPoint;
    for (MountEntry& e : parseMountInfo(*text)) {
        if (auto it = byPoint.find(e.mountPoint); it != byPoint.end()) {
            mounts[it->second] = std::move(e);
        } else {
            byPoint.emplace(e.mountPoint, mounts.size());
            mounts.push_back(std::move(e));
        }
    }
    bool sawRoot = false;
    for (size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& m = mounts[i];
        const bool isRoot = m.mountPoint == QLatin1String("/");
        if (isRoot) sawRoot = true;
        // An overlay at "/" (live systems, some immutable installs) is still the startup volume.
        if ((isPseudoFileSystem(m.fsType) && !(isRoot && m.fsType == QLatin1String("overlay"))) ||
            isNetworkFileSystem(m.fsType))
            continue;
        if (isBindOfAnotherMount(mounts, i)) continue;
        if (!isVolumeMountPath(m.mountPoint)) continue;
        const BlockDeviceFacts facts = system.deviceFacts(m.major, m.minor);
        VolumeInfo v;
        v.id = facts.uuid.value_or(m.mountPoint);
        const auto capacity = system.capacity(m.mountPoint);
        if (!capacity) {
            out.unreadableIds.insert(volumeReportId(v.id));
            continue;
        }
        if (capacity->totalBytes <= 0) continue;
        v.name = facts.label.value_or(lastComponent(m.mountPoint));
        v.path = m.mountPoint;
        v.isInternal = m.mountPoint == QLatin1String("/");
        v.isRemovable = facts.removable.value_or(false);
        v.isEjectable = v.isRemovable;
        v.isReadOnly = m.mountOptions.contains(QStringLiteral("ro"));
        v.totalBytes = capacity->totalBytes;
        v.freeBytes = capacity->freeBytes;
        v.usedBytes = capacity->usedBytes;
        out.volumes.push_back(std::move(v));
    }
    sortVolumes(out.volumes);
    out.succeeded = sawRoot;
    return out;
}

}  // namespace tc
