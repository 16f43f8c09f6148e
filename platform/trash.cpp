#include "platform/trash.h"

#include "platform/path_safety.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tc {

namespace {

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

// The Trash of the mount whose top folder is topFd: "<top>/.Trash-<uid>", made 0700 when missing. Used only when it
// is a real folder of this user that nobody else may write to.
int openMountTrash(int topFd)
{
    const QByteArray name = ".Trash-" + QByteArray::number(::geteuid());
    UniqueFd fd(openOrMakeDir(topFd, name.constData()));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) return -1;
    return fd.release();
}

// Moves the entry `name` of parentFd into the Trash folder trashFd (on the same mount) under a name of its own in
// "files": "name", then "name.2", "name.3" ...; the info file is made first and exclusively, so two moves never
// pick the same name, and the rename never replaces an entry.
bool moveIntoTrash(int trashFd, int parentFd, const QByteArray& parentPath, const QByteArray& name)
{
    UniqueFd files(openOrMakeDir(trashFd, "files"));
    UniqueFd info(openOrMakeDir(trashFd, "info"));
    if (files.get() < 0 || info.get() < 0) return false;
    const QByteArray base = name.left(200);
    const QByteArray original = parentPath == "/" ? "/" + name : parentPath + '/' + name;
    const QByteArray record = "[Trash Info]\nPath=" + original.toPercentEncoding("/") + "\nDeletionDate=" +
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
            return false;
        }
        if (!writeAll(infoFd.get(), record) || ::fsync(infoFd.get()) != 0) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            return false;
        }
        if (renameWithoutReplacing(parentFd, name, files.get(), candidate)) return true;
        const int err = errno;
        ::unlinkat(info.get(), infoName.constData(), 0);
        if (err != EEXIST && err != ENOTEMPTY) return false;  // taken meanwhile: the next name
    }
    return false;
}

}  // namespace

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
    QByteArray clean;  // the same path with repeated slashes made one, which changes nothing the kernel sees
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty()) continue;
        if (!isPlainEntryName(part)) return std::nullopt;
        clean += '/' + part;
    }
    const qsizetype slash = clean.lastIndexOf('/');
    return TrashTarget{slash == 0 ? QByteArray("/") : clean.left(slash), clean.mid(slash + 1)};
}

TrashMove moveItemThrough(const QByteArray& path, const TrashMoveAt& move)
{
    TrashMove out;
    const std::optional<TrashTarget> target = trashTargetOf(path);
    if (!target || !move) {
        out.error = EINVAL;
        return out;
    }
    UniqueFd parent(::open(target->parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat item {};
    if (parent.get() < 0 || ::fstatat(parent.get(), target->name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
        out.error = errno;
        return out;
    }
    errno = 0;
    if (!move(parent.get(), target->parent, target->name)) {
        out.error = errno;
        return out;
    }
    out.moved = true;
    out.movedLink = S_ISLNK(item.st_mode);
    out.linkBytes = out.movedLink ? qint64(item.st_blocks) * 512 : 0;
    return out;
}

UniqueFd openFolderToEmpty(const QByteArray& path)
{
    const std::optional<TrashTarget> target = trashTargetOf(path);
    if (!target || hasControlCharacter(pathText(path))) return UniqueFd();
    const UniqueFd parent(::open(target->parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) return UniqueFd();
    return UniqueFd(::openat(parent.get(), target->name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

DesktopTrash::DesktopTrash(QString trashDir) : dir_(std::move(trashDir)) {}

const DesktopTrash& DesktopTrash::system()
{
    static const DesktopTrash trash(
        Paths::system().dataHome().isEmpty() ? QString() : Paths::system().dataHome() + QStringLiteral("/Trash"));
    return trash;
}

bool DesktopTrash::moveAt(int parentFd, const QByteArray& parentPath, const QByteArray& name) const
{
    if (parentFd < 0 || !isPlainEntryName(name) || parentPath.contains('\0')) return false;
    struct stat item {};
    if (::fstatat(parentFd, name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (dir_.isEmpty() || !QDir::isAbsolutePath(dir_) || hasControlCharacter(dir_)) return false;

    const QString dataDir = QFileInfo(dir_).path();
    if (!QDir().mkpath(dataDir)) return false;
    UniqueFd data(::open(QFile::encodeName(dataDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (data.get() < 0) return false;
    UniqueFd trash(openOrMakeDir(data.get(), QFile::encodeName(QFileInfo(dir_).fileName()).constData()));
    if (trash.get() < 0) return false;
    const std::optional<Place> trashPlace = placeOf(trash.get());
    const std::optional<Place> parentPlace = placeOf(parentFd);
    if (!trashPlace || !parentPlace) return false;
    if (sameMount(*trashPlace, *parentPlace)) return moveIntoTrash(trash.get(), parentFd, parentPath, name);

    // Another mount: the Trash at the top of the item's own mount, so the move stays a rename.
    UniqueFd top(openMountTop(parentFd));
    if (top.get() < 0) return false;
    UniqueFd mountTrash(openMountTrash(top.get()));
    if (mountTrash.get() < 0) return false;
    return moveIntoTrash(mountTrash.get(), parentFd, parentPath, name);
}

TrashMove DesktopTrash::moveItem(const QByteArray& path) const
{
    return moveItemThrough(path, [this](int parentFd, const QByteArray& parentPath, const QByteArray& name) {
        return moveAt(parentFd, parentPath, name);
    });
}

}  // namespace tc
