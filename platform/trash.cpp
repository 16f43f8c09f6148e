#include "platform/trash.h"

#include "platform/path_safety.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int openOrMakeDir(int parentFd, const char* name) {
    int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) return -1;
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// An entry on another file system: the desktop's move, by path, after making sure the path still leads to
// the folder that was checked.
bool moveByPathAfterRecheck(int parentFd, const QByteArray& parentPath, const QByteArray& name) {
    const QByteArray full = parentPath + '/' + name;
    const QString path = QFile::decodeName(full);
    if (QFile::encodeName(path) != full) return false;  // the name cannot be carried by the desktop's move
    struct stat held {}, now {};
    if (::fstat(parentFd, &held) != 0 || ::stat(parentPath.constData(), &now) != 0) return false;
    if (held.st_dev != now.st_dev || held.st_ino != now.st_ino) return false;
    return QFile::moveToTrash(path);
}

// Renames without replacing an entry that appeared in the Trash meanwhile (plain rename where the file
// system cannot say).
bool renameNoReplace(int fromFd, const QByteArray& from, int toFd, const QByteArray& to) {
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return ::renameat(fromFd, from.constData(), toFd, to.constData()) == 0;
}

}  // namespace

DesktopTrash::DesktopTrash(QString trashDir) : dir_(std::move(trashDir)) {}

const DesktopTrash& DesktopTrash::system() {
    static const DesktopTrash trash(Paths::system().dataHome().isEmpty()
                                        ? QString()
                                        : Paths::system().dataHome() + QStringLiteral("/Trash"));
    return trash;
}

bool DesktopTrash::moveAt(int parentFd, const QByteArray& parentPath, const QByteArray& name) const {
    if (parentFd < 0 || !isPlainEntryName(name) || parentPath.contains('\0')) return false;
    struct stat item {};
    if (::fstatat(parentFd, name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (dir_.isEmpty() || !QDir::isAbsolutePath(dir_) || hasControlCharacter(dir_)) return false;

    const QString dataDir = QFileInfo(dir_).path();
    if (!QDir().mkpath(dataDir)) return false;
    Fd data(::open(QFile::encodeName(dataDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (data.get() < 0) return false;
    Fd trash(openOrMakeDir(data.get(), QFile::encodeName(QFileInfo(dir_).fileName()).constData()));
    if (trash.get() < 0) return false;
    Fd files(openOrMakeDir(trash.get(), "files"));
    Fd info(openOrMakeDir(trash.get(), "info"));
    if (files.get() < 0 || info.get() < 0) return false;
    struct stat filesSt {};
    if (::fstat(files.get(), &filesSt) != 0) return false;
    if (filesSt.st_dev != item.st_dev) return moveByPathAfterRecheck(parentFd, parentPath, name);

    // A name of its own in the Trash: "name", then "name.2", "name.3" ...; the info file is made first and
    // exclusively, so two moves never pick the same name.
    const QByteArray base = name.left(200);
    const QByteArray record = "[Trash Info]\nPath=" + (parentPath + '/' + name).toPercentEncoding("/") +
                              "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
                              "\n";
    for (int n = 1; n <= 10000; ++n) {
        const QByteArray candidate = n == 1 ? base : base + '.' + QByteArray::number(n);
        const QByteArray infoName = candidate + ".trashinfo";
        struct stat existing {};
        if (::fstatat(files.get(), candidate.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) continue;
        Fd infoFd(::openat(info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
        if (infoFd.get() < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (!writeAll(infoFd.get(), record) || ::fsync(infoFd.get()) != 0 ||
            !renameNoReplace(parentFd, name, files.get(), candidate)) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace tc
