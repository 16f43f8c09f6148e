#include "platform/trash.h"

#include "platform/folder_chain.h"
#include "platform/mount_points.h"
#include "platform/path_safety.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace tc {

namespace {

constexpr int kDeferredMovesPerSync = 1000;
constexpr auto kDeferredSyncInterval = std::chrono::seconds(2);

int openOrMakeDir(int parentFd, const char* name)
{
    int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) return -1;
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Where an open folder sits: its mount (when the kernel says), device and inode.
struct Place {
    std::optional<quint64> mount;
    dev_t dev = 0;
    ino_t ino = 0;
};

std::optional<Place> placeOf(int fd)
{
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &stx) != 0) return std::nullopt;
    Place p;
    if (stx.stx_mask & STATX_MNT_ID) p.mount = stx.stx_mnt_id;
    p.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    p.ino = stx.stx_ino;
    return p;
}

// True when a and b lie on one mount, so that a rename between them can succeed. Without mount ids, the device.
bool sameMount(const Place& a, const Place& b)
{
    if (a.mount && b.mount) return *a.mount == *b.mount;
    return a.dev == b.dev;
}

// The top folder of the mount that holds the open folder fd, reached by "..": the last folder before ".." leaves
// the mount (or stays where it is, at "/"). -1 when a step cannot be opened.
int openMountTop(int fd)
{
    UniqueFd current(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    std::optional<Place> here = current.get() >= 0 ? placeOf(current.get()) : std::nullopt;
    if (!here) return -1;
    for (int step = 0; step < 4096; ++step) {
        UniqueFd up(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::optional<Place> above = up.get() >= 0 ? placeOf(up.get()) : std::nullopt;
        if (!above) return -1;
        if (!sameMount(*above, *here) || (above->dev == here->dev && above->ino == here->ino)) return current.release();
        current = std::move(up);
        here = above;
    }
    return -1;
}

// A Trash folder this user may use: a real folder (the descriptor was opened without following a link) owned by
// the user that nobody else may write to.
bool isOwnPrivateFolder(int fd)
{
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

// The Trash of the volume whose top folder is topFd: "<top>/.Trash/<uid>" when "<top>/.Trash" is a folder with the
// sticky bit and not a link (the administrator's shared Trash; the user's folder in it is made 0700 when missing),
// else "<top>/.Trash-<uid>", made 0700 when missing. Each is used only when it is a real folder of this user that
// nobody else may write to. -1 when neither can be used.
int openVolumeTrash(int topFd)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    struct stat shared {};
    if (::fstatat(topFd, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        UniqueFd sharedFd(::openat(topFd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (sharedFd.get() >= 0 && ::fstat(sharedFd.get(), &opened) == 0 && opened.st_dev == shared.st_dev &&
            opened.st_ino == shared.st_ino && (opened.st_mode & S_ISVTX)) {
            UniqueFd own(openOrMakeDir(sharedFd.get(), uid.constData()));
            if (isOwnPrivateFolder(own.get())) return own.release();
        }
    }
    UniqueFd own(openOrMakeDir(topFd, (".Trash-" + uid).constData()));
    return isOwnPrivateFolder(own.get()) ? own.release() : -1;
}

// The path the kernel gives for an open folder; empty when it cannot say (a path past PATH_MAX, a folder removed).
QByteArray realPathOf(int fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
    if (n <= 0 || n >= buffer.size()) return {};
    buffer.truncate(n);
    if (!buffer.startsWith('/') || buffer.endsWith(" (deleted)")) return {};
    return buffer;
}

// The Path of a record in the Trash of the volume whose top folder is topFd: the item's path relative to the top,
// from where the kernel says the folders are; the absolute text path when that cannot be told.
QByteArray volumeRecordPath(int topFd, int parentFd, const QByteArray& parentPath, const QByteArray& name)
{
    const QByteArray absolute = parentPath == "/" ? "/" + name : parentPath + '/' + name;
    const QByteArray top = realPathOf(topFd);
    const QByteArray parent = realPathOf(parentFd);
    if (top.isEmpty() || parent.isEmpty()) return absolute;
    if (parent == top) return name;
    const QByteArray prefix = top == "/" ? top : top + '/';
    if (!parent.startsWith(prefix)) return absolute;
    return parent.mid(prefix.size()) + '/' + name;
}

// What the look below a folder found.
struct Survey {
    qint64 bytes = 0;
    TrashRefusal refusal = TrashRefusal::none;
};

// A folder below the moved one that cannot be listed (its path as the kernel gives it): acceptable only when the
// mount table says nothing is mounted at or below it.
bool isPlainUnlisted(const QByteArray& real)
{
    if (real.isEmpty()) return false;
    const std::optional<bool> mounted = mountAtOrBelow(real);
    return mounted && !*mounted;
}

// The same for the entry `name` of the open folder dirFd.
bool unlistedFolderIsPlain(int dirFd, const char* name)
{
    const QByteArray parent = realPathOf(dirFd);
    if (parent.isEmpty()) return false;
    return isPlainUnlisted((parent == "/" ? parent : parent + '/') + name);
}

// Looks through the folder `name` of parentFd, which was examined as `seen`: every entry below it is examined
// without following a link and folders are entered one name at a time (a bounded number of descriptors, however
// deep). Stops at the first entry on another mount than the folder's, or on another device. Sums the allocated
// bytes of everything that is not a folder (a file with several links once).
Survey lookBelow(int parentFd, const char* name, const FileIdentity& seen, const std::function<bool()>& cancelled)
{
    Survey s;
    if (!seen.mount) {
        s.refusal = TrashRefusal::unreadable;  // mounts cannot be told apart without mount ids
        return s;
    }
    FolderChain chain(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0));
    struct stat opened {};
    if (!chain.push(name, &opened)) {
        s.refusal = errno == ELOOP || errno == ENOTDIR || errno == ENOENT ? TrashRefusal::changed
                    : unlistedFolderIsPlain(parentFd, name)               ? TrashRefusal::none
                                                                          : TrashRefusal::unreadable;
        return s;
    }
    const std::optional<FileIdentity> top = identityOf(chain.current());
    if (quint64(opened.st_dev) != seen.device || quint64(opened.st_ino) != seen.inode || !top || !top->sameAs(seen)) {
        s.refusal = TrashRefusal::changed;
        return s;
    }
    struct Frame {
        DirListing listing;
        size_t next = 0;
    };
    std::vector<Frame> frames(1);
    if (!frames[0].listing.read(chain.current())) {
        s.refusal = isPlainUnlisted(realPathOf(chain.current())) ? TrashRefusal::none : TrashRefusal::unreadable;
        return s;
    }
    struct PairHash {
        size_t operator()(const std::pair<quint64, quint64>& k) const noexcept
        {
            return std::hash<quint64>()(k.second * 31 + k.first);
        }
    };
    std::unordered_set<std::pair<quint64, quint64>, PairHash> linked;
    size_t examined = 0;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next >= frame.listing.entries().size()) {
            frames.pop_back();
            if (!frames.empty()) chain.pop();
            continue;
        }
        if (cancelled && (++examined % 256) == 0 && cancelled()) {
            s.refusal = TrashRefusal::cancelled;
            return s;
        }
        const int dir = chain.current();
        if (dir < 0) {
            s.refusal = errno == ESTALE ? TrashRefusal::changed : TrashRefusal::unreadable;
            return s;
        }
        const DirListing::Entry& entry = frame.listing.entries()[frame.next++];
        struct statx stx {};
        if (::statx(dir, entry.name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                    STATX_TYPE | STATX_BLOCKS | STATX_INO | STATX_NLINK | STATX_MNT_ID, &stx) != 0) {
            if (errno == ENOENT) continue;  // gone since the listing
            s.refusal = TrashRefusal::unreadable;
            return s;
        }
        if (!(stx.stx_mask & STATX_MNT_ID)) {
            s.refusal = TrashRefusal::unreadable;
            return s;
        }
        if (stx.stx_mnt_id != *seen.mount || quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor)) != seen.device) {
            s.refusal = TrashRefusal::holdsMount;
            return s;
        }
        if (!S_ISDIR(stx.stx_mode)) {
            const bool counted = stx.stx_nlink <= 1 || linked.insert({seen.device, quint64(stx.stx_ino)}).second;
            if (counted && !__builtin_add_overflow(s.bytes, qint64(stx.stx_blocks) * 512, &s.bytes)) continue;
            if (counted) s.bytes = std::numeric_limits<qint64>::max();
            continue;
        }
        struct stat child {};
        if (!chain.push(entry.name.data(), &child)) {
            if (errno == ELOOP || errno == ENOTDIR) continue;  // replaced by a link or a file since: not entered
            if (unlistedFolderIsPlain(dir, entry.name.data())) continue;
            s.refusal = TrashRefusal::unreadable;
            return s;
        }
        // Checked on the descriptor that was opened, so a mount made after the look by name cannot slip in.
        const std::optional<FileIdentity> entered = identityOf(chain.current());
        if (!entered || !entered->mount || *entered->mount != *seen.mount || entered->device != seen.device) {
            s.refusal = TrashRefusal::holdsMount;
            return s;
        }
        Frame next;
        if (!next.listing.read(chain.current())) {
            const bool plain = isPlainUnlisted(realPathOf(chain.current()));
            chain.pop();
            if (plain) continue;
            s.refusal = TrashRefusal::unreadable;
            return s;
        }
        frames.push_back(std::move(next));
    }
    return s;
}

enum class Placed { moved, changed, keptBack, failed };

// What moveIntoTrash() found in its second look at a moved folder.
struct SecondLook {
    TrashRefusal refusal = TrashRefusal::none;  // why the folder was put back
    std::optional<qint64> bytes;                // the moved folder's bytes, measured in the Trash
};

// Puts the entry `moved` of filesFd back into parentFd: under its own name, else (something was made there since)
// under a fresh name next to it, so that what holds a mount never stays in the Trash. False when neither works.
bool putBack(int filesFd, const QByteArray& moved, int parentFd, const QByteArray& name)
{
    if (renameWithoutReplacing(filesFd, moved, parentFd, name)) return true;
    const QByteArray base = name.left(200) + " (holds a mount)";
    for (int n = 1; n <= 100; ++n) {
        const QByteArray other = n == 1 ? base : base + ' ' + QByteArray::number(n);
        if (renameWithoutReplacing(filesFd, moved, parentFd, other)) return true;
    }
    return false;
}

// Where a moved item went and where it came from, for putting it back (restoreFromTrash()): the folders by the paths
// the kernel gives (free of links) and by identity. None when the kernel cannot name a folder.
std::optional<TrashRecord> restoreRecord(int trashFd, const QByteArray& entry, const QByteArray& recordPath,
                                         int parentFd, const QByteArray& name, const FileIdentity& seen)
{
    TrashRecord r;
    r.trashFolder = realPathOf(trashFd);
    r.folder = realPathOf(parentFd);
    const std::optional<FileIdentity> trashId = identityOf(trashFd);
    const std::optional<FileIdentity> folderId = identityOf(parentFd);
    if (r.trashFolder.isEmpty() || r.folder.isEmpty() || !trashId || !folderId || entry.isEmpty()) return std::nullopt;
    r.trash = *trashId;
    r.folderId = *folderId;
    r.entry = entry;
    r.recordPath = recordPath;
    r.name = name;
    r.item = seen;
    return r;
}

// Moves the entry `name` of parentFd into the Trash folder trashFd (on the same mount) under a name of its own in
// "files": "name", then "name.2", "name.3" ...; the info file (Path = `recordPath`) is made first and exclusively,
// so two moves never pick the same name, and the rename never replaces an entry. After the rename the moved entry
// must still be `seen`: another file (swapped in after the checks) is put back and the record removed. A folder is
// then looked through once more where it now lies (a folder only this user can write to): a mount made below it
// during the first look, or a folder holding one renamed into it, shows there; the folder is then put back where
// it was, its record removed, and look->refusal says why. Otherwise look->bytes is what went to the Trash.
Placed moveIntoTrash(int trashFd, int parentFd, const QByteArray& recordPath, const QByteArray& name,
                     const FileIdentity& seen, bool defer, int* infoFolder, SecondLook* look, QByteArray* entry)
{
    UniqueFd files(openOrMakeDir(trashFd, "files"));
    UniqueFd info(openOrMakeDir(trashFd, "info"));
    if (files.get() < 0 || info.get() < 0) return Placed::failed;
    const QByteArray base = name.left(200);
    const QByteArray record = "[Trash Info]\nPath=" + recordPath.toPercentEncoding("/") + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
                              "\n";
    for (int n = 1; n <= 10000; ++n) {
        const QByteArray candidate = n == 1 ? base : base + '.' + QByteArray::number(n);
        const QByteArray infoName = candidate + ".trashinfo";
        struct stat existing {};
        if (::fstatat(files.get(), candidate.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) continue;
        UniqueFd infoFd(
            ::openat(info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (infoFd.get() < 0) {
            if (errno == EEXIST) continue;
            return Placed::failed;
        }
        if (!writeAll(infoFd.get(), record) || (!defer && ::fsync(infoFd.get()) != 0)) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            return Placed::failed;
        }
        if (renameWithoutReplacing(parentFd, name, files.get(), candidate)) {
            const std::optional<FileIdentity> now = identityAt(files.get(), candidate.constData());
            if (now && now->device == seen.device && now->inode == seen.inode) {
                struct stat moved {};
                if (::fstatat(files.get(), candidate.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(moved.st_mode)) {
                    const Survey again = lookBelow(files.get(), candidate.constData(), seen, {});
                    if (again.refusal != TrashRefusal::none) {
                        look->refusal = again.refusal;
                        if (putBack(files.get(), candidate, parentFd, name)) {
                            ::unlinkat(info.get(), infoName.constData(), 0);
                            return Placed::keptBack;
                        }
                        // It could not be put back anywhere: it stays in the Trash with its record, and the move
                        // says it failed rather than that it freed anything.
                        errno = EBUSY;
                        return Placed::failed;
                    }
                    look->bytes = again.bytes;
                }
                if (infoFolder) *infoFolder = info.release();
                if (entry) *entry = candidate;
                return Placed::moved;
            }
            // Not the entry that was checked: it goes back where it was, and the record goes.
            if (renameWithoutReplacing(files.get(), candidate, parentFd, name))
                ::unlinkat(info.get(), infoName.constData(), 0);
            return Placed::changed;
        }
        const int err = errno;
        ::unlinkat(info.get(), infoName.constData(), 0);
        if (err != EEXIST && err != ENOTEMPTY) {
            errno = err;
            return Placed::failed;
        }
    }
    return Placed::failed;
}

// Whether the path's components are plain names (repeated slashes count as one); the cleaned path.
std::optional<QByteArray> cleanFolderPath(const QByteArray& path)
{
    if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
    QByteArray clean;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty()) continue;
        if (!isPlainEntryName(part)) return std::nullopt;
        clean += '/' + part;
    }
    return clean.isEmpty() ? QByteArray("/") : clean;
}

}  // namespace

QString trashRefusalText(TrashRefusal refusal)
{
    switch (refusal) {
    case TrashRefusal::none: return {};
    case TrashRefusal::refusedPath: return QStringLiteral("The path cannot name the item that was chosen");
    case TrashRefusal::missing: return QStringLiteral("The item is no longer there");
    case TrashRefusal::linkOnTheWay:
        return QStringLiteral("A folder on the way to the item is a symbolic link or was replaced");
    case TrashRefusal::changed: return QStringLiteral("The item is no longer the one that was scanned");
    case TrashRefusal::mountPoint:
        return QStringLiteral("Something is mounted at the item: it stays in place with all its files");
    case TrashRefusal::holdsMount:
        return QStringLiteral("Something is mounted below the item: it stays in place with all its files");
    case TrashRefusal::unreadable:
        return QStringLiteral("A folder inside could not be read, so whether it holds another mount cannot be told");
    case TrashRefusal::noTrash: return QStringLiteral("No Trash can take the item on its volume");
    case TrashRefusal::cancelled: return QStringLiteral("The cleanup was cancelled before the item moved");
    case TrashRefusal::failed: return QStringLiteral("The item could not be moved to the Trash");
    }
    return {};
}

QString TrashMove::reason() const
{
    if (moved) return {};
    QString text = trashRefusalText(refusal == TrashRefusal::none ? TrashRefusal::failed : refusal);
    if (refusal == TrashRefusal::failed && error != 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    return text;
}

TrashMove moveCheckedAt(int parentFd, const QByteArray& parentPath, const QByteArray& name, const TrashOptions& options,
                        const TrashPlacer& place)
{
    TrashMove out;
    out.refusal = TrashRefusal::refusedPath;
    if (parentFd < 0 || !isPlainEntryName(name) || parentPath.contains('\0') || !place) return out;
    if (options.cancelled && options.cancelled()) {
        out.refusal = TrashRefusal::cancelled;
        return out;
    }
    struct statx stx {};
    if (::statx(parentFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_BLOCKS | STATX_INO | STATX_MNT_ID, &stx) != 0) {
        out.error = errno;
        out.refusal = errno == ENOENT ? TrashRefusal::missing : TrashRefusal::failed;
        return out;
    }
    FileIdentity seen;
    seen.device = quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor));
    seen.inode = quint64(stx.stx_ino);
    if (stx.stx_mask & STATX_MNT_ID) seen.mount = quint64(stx.stx_mnt_id);
    if (options.expected && !options.expected->sameAs(seen)) {
        out.refusal = TrashRefusal::changed;
        return out;
    }
    const std::optional<FileIdentity> parent = identityOf(parentFd);
    if (!parent) {
        out.error = errno;
        out.refusal = TrashRefusal::failed;
        return out;
    }
    if (parent->device != seen.device || (parent->mount && seen.mount && *parent->mount != *seen.mount)) {
        out.refusal = TrashRefusal::mountPoint;
        return out;
    }
    qint64 bytes = qint64(stx.stx_blocks) * 512;
    if (S_ISDIR(stx.stx_mode)) {
        const Survey survey = lookBelow(parentFd, name.constData(), seen, options.cancelled);
        if (survey.refusal != TrashRefusal::none) {
            out.refusal = survey.refusal;
            return out;
        }
        bytes = survey.bytes;
    }
    if (options.cancelled && options.cancelled()) {
        out.refusal = TrashRefusal::cancelled;
        return out;
    }
    out.refusal = TrashRefusal::none;
    if (!place(parentFd, parentPath, name, seen, out)) {
        if (out.refusal == TrashRefusal::none) out.refusal = TrashRefusal::failed;
        return out;
    }
    out.refusal = TrashRefusal::none;
    out.moved = true;
    if (!out.bytes) out.bytes = bytes;  // the placer's own measure of what it moved, when it took one
    out.movedLink = S_ISLNK(stx.stx_mode);
    out.linkBytes = out.movedLink ? bytes : 0;
    return out;
}

bool renameByLinkWithoutReplacing(int fromFd, const QByteArray& from, int toFd, const QByteArray& to)
{
    struct stat before {};
    if (::fstatat(fromFd, from.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(before.st_mode)) {
        // A folder cannot be linked: an empty folder of our own is made at `to` (failing when anything is there) and
        // the rename may replace only an empty folder.
        if (::mkdirat(toFd, to.constData(), 0700) != 0) return false;
        if (::renameat(fromFd, from.constData(), toFd, to.constData()) == 0) return true;
        const int err = errno;
        ::unlinkat(toFd, to.constData(), AT_REMOVEDIR);
        errno = err;
        return false;
    }
    // linkat fails when `to` exists and never follows a link at `from` (flags 0).
    if (::linkat(fromFd, from.constData(), toFd, to.constData(), 0) != 0) return false;
    struct stat now {};
    if (::fstatat(fromFd, from.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == before.st_dev &&
        now.st_ino == before.st_ino && ::unlinkat(fromFd, from.constData(), 0) == 0)
        return true;
    // The entry changed under us, or cannot be unlinked: the new link goes again and the item stays where it was.
    const int err = errno;
    ::unlinkat(toFd, to.constData(), 0);
    errno = err == 0 ? ESTALE : err;
    return false;
}

bool renameWithoutReplacing(int fromFd, const QByteArray& from, int toFd, const QByteArray& to)
{
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return renameByLinkWithoutReplacing(fromFd, from, toFd, to);
}

std::optional<TrashTarget> trashTargetOf(const QByteArray& path)
{
    if (path.size() < 2 || !path.startsWith('/') || path.endsWith('/') || path.contains('\0')) return std::nullopt;
    const std::optional<QByteArray> clean = cleanFolderPath(path);
    if (!clean || *clean == "/") return std::nullopt;
    const qsizetype slash = clean->lastIndexOf('/');
    return TrashTarget{slash == 0 ? QByteArray("/") : clean->left(slash), clean->mid(slash + 1)};
}

UniqueFd openFolderBeneath(const QByteArray& startIn, const QByteArray& folderIn, TrashRefusal* why)
{
    const auto refuse = [why](TrashRefusal r) {
        if (why) *why = r;
        return UniqueFd();
    };
    const std::optional<QByteArray> start = cleanFolderPath(startIn);
    const std::optional<QByteArray> folder = cleanFolderPath(folderIn);
    if (!start || !folder) return refuse(TrashRefusal::refusedPath);
    const QByteArray prefix = *start == "/" ? *start : *start + '/';
    if (*folder != *start && !folder->startsWith(prefix)) return refuse(TrashRefusal::refusedPath);
    UniqueFd fd(::open(start->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return refuse(errno == ENOENT ? TrashRefusal::missing : TrashRefusal::failed);
    if (*folder == *start) return fd;
    for (const QByteArray& part : folder->mid(prefix.size()).split('/')) {
        UniqueFd next(::openat(fd.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            if (errno == ELOOP || errno == ENOTDIR) return refuse(TrashRefusal::linkOnTheWay);
            return refuse(errno == ENOENT ? TrashRefusal::missing : TrashRefusal::failed);
        }
        fd = std::move(next);
    }
    if (why) *why = TrashRefusal::none;
    return fd;
}

QByteArray trashStartFor(const QByteArray& path, const QByteArray& home)
{
    const std::optional<QByteArray> cleanHome = cleanFolderPath(home);
    const std::optional<QByteArray> cleanPath = cleanFolderPath(path);
    if (!cleanHome || !cleanPath || *cleanHome == "/") return "/";
    return cleanPath->startsWith(*cleanHome + '/') ? *cleanHome : QByteArray("/");
}

TrashMove moveItemThrough(const TrashItem& item, const TrashOptions& options, const TrashMoveAt& move)
{
    TrashMove out;
    out.refusal = TrashRefusal::refusedPath;
    const std::optional<TrashTarget> target = trashTargetOf(item.path);
    if (!target || !move) return out;
    const UniqueFd parent = openFolderBeneath(item.start, target->parent, &out.refusal);
    if (parent.get() < 0) return out;
    return move(parent.get(), target->parent, target->name, options);
}

UniqueFd openFolderToEmpty(const QByteArray& path, const QByteArray& start, TrashRefusal* why,
                           const std::optional<FileIdentity>& expected)
{
    const auto refuse = [why](TrashRefusal r) {
        if (why) *why = r;
        return UniqueFd();
    };
    const std::optional<TrashTarget> target = trashTargetOf(path);
    if (!target || hasControlCharacter(pathText(path))) return refuse(TrashRefusal::refusedPath);
    TrashRefusal parentWhy = TrashRefusal::none;
    const UniqueFd parent = openFolderBeneath(start, target->parent, &parentWhy);
    if (parent.get() < 0) return refuse(parentWhy);
    UniqueFd folder(::openat(parent.get(), target->name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR) return refuse(TrashRefusal::changed);
        return refuse(errno == ENOENT ? TrashRefusal::missing : TrashRefusal::failed);
    }
    const std::optional<FileIdentity> above = identityOf(parent.get());
    const std::optional<FileIdentity> here = identityOf(folder.get());
    if (!above || !here) return refuse(TrashRefusal::failed);
    if (expected && !expected->sameAs(*here)) return refuse(TrashRefusal::changed);
    if (above->device != here->device || !above->mount || !here->mount || *above->mount != *here->mount)
        return refuse(TrashRefusal::mountPoint);
    if (why) *why = TrashRefusal::none;
    return folder;
}

// The Trash folders whose info files wait to be made durable: one descriptor per file system.
struct DesktopTrash::Pending {
    std::mutex mutex;
    std::vector<UniqueFd> folders;
    std::set<quint64> devices;
    int moves = 0;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

    void syncLocked()
    {
        for (const UniqueFd& fd : folders) ::syncfs(fd.get());
        folders.clear();
        devices.clear();
        moves = 0;
        since = std::chrono::steady_clock::now();
    }
    void add(UniqueFd folder)
    {
        std::lock_guard lock(mutex);
        const std::optional<FileIdentity> id = identityOf(folder.get());
        if (id && devices.insert(id->device).second) folders.push_back(std::move(folder));
        if (folders.size() == 1 && moves == 0) since = std::chrono::steady_clock::now();
        if (++moves >= kDeferredMovesPerSync || std::chrono::steady_clock::now() - since >= kDeferredSyncInterval)
            syncLocked();
    }
};

DesktopTrash::DesktopTrash(QString trashDir) : dir_(std::move(trashDir)), pending_(std::make_shared<Pending>()) {}

const DesktopTrash& DesktopTrash::system()
{
    static const DesktopTrash trash(
        Paths::system().dataHome().isEmpty() ? QString() : Paths::system().dataHome() + QStringLiteral("/Trash"));
    return trash;
}

bool DesktopTrash::place(int parentFd, const QByteArray& parentPath, const QByteArray& name, const FileIdentity& seen,
                         bool defer, TrashMove& move) const
{
    move.refusal = TrashRefusal::noTrash;
    if (dir_.isEmpty() || !QDir::isAbsolutePath(dir_) || hasControlCharacter(dir_)) return false;
    const QByteArray trashPath = pathBytes(QDir::cleanPath(dir_));
    const qsizetype slash = trashPath.lastIndexOf('/');
    if (slash < 0 || slash + 1 >= trashPath.size()) return false;
    const QByteArray dataDir = slash == 0 ? QByteArray("/") : trashPath.left(slash);
    if (!makeFolderPath(dataDir, 0700)) return false;
    UniqueFd data(::open(dataDir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (data.get() < 0) return false;
    UniqueFd trash(openOrMakeDir(data.get(), trashPath.mid(slash + 1).constData()));
    if (trash.get() < 0) return false;
    const std::optional<Place> trashPlace = placeOf(trash.get());
    const std::optional<Place> parentPlace = placeOf(parentFd);
    if (!trashPlace || !parentPlace) return false;

    int infoFolder = -1;
    SecondLook look;
    Placed placed = Placed::failed;
    QByteArray record;
    QByteArray entry;
    UniqueFd usedTrash;
    if (sameMount(*trashPlace, *parentPlace)) {
        record = parentPath == "/" ? "/" + name : parentPath + '/' + name;
        placed = moveIntoTrash(trash.get(), parentFd, record, name, seen, defer, &infoFolder, &look, &entry);
        usedTrash = std::move(trash);
    } else {
        // Another mount: the Trash of the item's own volume, so the move stays a rename.
        UniqueFd top(openMountTop(parentFd));
        if (top.get() < 0) return false;
        UniqueFd volumeTrash(openVolumeTrash(top.get()));
        if (volumeTrash.get() < 0) return false;
        record = volumeRecordPath(top.get(), parentFd, parentPath, name);
        placed = moveIntoTrash(volumeTrash.get(), parentFd, record, name, seen, defer, &infoFolder, &look, &entry);
        usedTrash = std::move(volumeTrash);
    }
    move.error = errno;
    if (placed == Placed::moved) move.record = restoreRecord(usedTrash.get(), entry, record, parentFd, name, seen);
    if (placed == Placed::changed) move.refusal = TrashRefusal::changed;
    if (placed == Placed::keptBack) {
        move.refusal = look.refusal;
        move.error = 0;
        return false;
    }
    if (placed != Placed::moved) {
        if (placed == Placed::failed) move.refusal = TrashRefusal::failed;
        return false;
    }
    move.error = 0;
    if (look.bytes) move.bytes = look.bytes;
    if (defer)
        pending_->add(UniqueFd(infoFolder));
    else if (infoFolder >= 0)
        ::close(infoFolder);
    return true;
}

TrashMove DesktopTrash::moveAt(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                               const TrashOptions& options) const
{
    const bool defer = options.deferDurability;
    return moveCheckedAt(parentFd, parentPath, name, options,
                         [this, defer](int fd, const QByteArray& folder, const QByteArray& entry,
                                       const FileIdentity& seen,
                                       TrashMove& move) { return place(fd, folder, entry, seen, defer, move); });
}

TrashMove DesktopTrash::moveItem(const TrashItem& item, const TrashOptions& options) const
{
    return moveItemThrough(item, options,
                           [this](int parentFd, const QByteArray& parentPath, const QByteArray& name,
                                  const TrashOptions& o) { return moveAt(parentFd, parentPath, name, o); });
}

void DesktopTrash::makeDurable() const
{
    std::lock_guard lock(pending_->mutex);
    pending_->syncLocked();
}

}  // namespace tc
