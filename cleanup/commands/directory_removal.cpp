#include "cleanup/commands/directory_removal.h"

#include "platform/path_text.h"
#include "platform/error_text.h"
#include "platform/path_safety.h"
#include "platform/unique_fd.h"
#include "storage/tree_walker.h"
#include "storage/workflow_catalogue.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(path); }

bool isInsideOrEqual(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QString errnoText(int err) { return errnoDescription(err); }

struct Removal {
    std::optional<DeletionProblem> first;
    void fail(const QString& what, int err)
    {
        if (!first) first = DeletionProblem{DeletionProblemKind::removeFailed, what, err};
    }
    void leftInPlace(const QString& what)
    {
        if (!first) first = DeletionProblem{DeletionProblemKind::mountLeftInPlace, what, 0};
    }
};

// The mount of an open folder; none when the kernel cannot say.
std::optional<quint64> mountOf(int fd)
{
    struct statx stx {};
    if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return stx.stx_mnt_id;
}

// Where the removal may go: the device and the mount of the folder that holds the removed one. A folder elsewhere
// (another file system, or a mount of this one, a bind mount included) is a mount point inside the tree.
struct RemovalPlace {
    dev_t device;
    quint64 mount;
};

// Removes the folder `name` of the chain's deepest level with all its contents, without recursion and with a
// bounded number of open descriptors however deep the tree goes. A folder that is not on `place` (a mount below
// the removed folder, bind mounts of the same file system included) is neither entered nor removed: it is left in
// place with its contents and reported.
void removeFolderAt(FolderChain& chain, const char* name, const QString& shownPath, Removal& r,
                    const RemovalPlace& place)
{
    struct Frame {
        std::string name;
        QString shown;
        DirListing listing;
        size_t next = 0;
    };
    std::vector<Frame> frames;
    // Enters the folder `entryName` of the deepest level; false when it is not entered (the failure is noted).
    const auto enter = [&](const char* entryName, const QString& shown) {
        struct stat st {};
        if (!chain.push(entryName, &st)) {
            r.fail(shown, errno);
            return false;
        }
        // Checked on the descriptor that was opened, so a mount made after a look by name cannot slip in.
        if (st.st_dev != place.device || mountOf(chain.current()) != std::optional<quint64>(place.mount)) {
            r.leftInPlace(shown);
            chain.pop();
            return false;
        }
        Frame frame;
        frame.name = entryName;
        frame.shown = shown;
        if (!frame.listing.read(chain.current())) r.fail(shown, errno);
        frames.push_back(std::move(frame));
        return true;
    };
    if (!enter(name, shownPath)) return;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next >= frame.listing.entries().size()) {
            // The folder's contents are done: remove the folder itself from its parent.
            const std::string folderName = frame.name;
            const QString shown = frame.shown;
            frames.pop_back();
            chain.pop();
            const int parent = chain.current();
            if (parent < 0 || ::unlinkat(parent, folderName.c_str(), AT_REMOVEDIR) != 0) r.fail(shown, errno);
            continue;
        }
        const int dir = chain.current();
        if (dir < 0) {
            r.fail(frame.shown, errno);
            frame.next = frame.listing.entries().size();
            continue;
        }
        const DirListing::Entry& entry = frame.listing.entries()[frame.next++];
        const QString child = frame.shown + QLatin1Char('/') + pathText(entry.name);
        const auto type = entryType(dir, entry);
        if (type == DirEntryType::directory) {
            enter(entry.name.data(), child);
        } else if (::unlinkat(dir, entry.name.data(), 0) != 0) {
            r.fail(child, errno);
        }
    }
}

}  // namespace

QString DeletionProblem::text() const
{
    using K = DeletionProblemKind;
    switch (kind) {
    case K::controlCharacter: return QStringLiteral("Refused: the path contains a control character");
    case K::notAbsolute: return QStringLiteral("Refused: the path is not absolute");
    case K::noHome: return QStringLiteral("Refused: no home folder");
    case K::rootFolder: return QStringLiteral("Refused: cannot delete the root folder");
    case K::homeFolder: return QStringLiteral("Refused: cannot delete the home folder");
    case K::outsideHome: return QStringLiteral("Refused: the path is outside the home folder");
    case K::notABuildFolder: return QStringLiteral("Refused: the path is not a known build folder");
    case K::symbolicLink: return QStringLiteral("Refused: the path contains a symbolic link");
    case K::oddComponent: return QStringLiteral("Refused: the path has an empty, \".\" or \"..\" component");
    case K::mountsUnclear: return QStringLiteral("Refused: the mounts below %1 cannot be told apart").arg(path);
    case K::notAFolder: return QStringLiteral("Path does not exist or is not a directory");
    case K::openFailed: return QStringLiteral("Could not open %1: %2").arg(path, errnoText(error));
    case K::removeFailed: return QStringLiteral("Could not remove %1: %2").arg(path, errnoText(error));
    case K::mountLeftInPlace:
        return QStringLiteral("Left %1 in place: something is mounted there, and its contents are not part of the "
                              "build folder")
            .arg(path);
    case K::createFailed: return QStringLiteral("Could not create %1").arg(path);
    }
    return {};
}

const QStringList& deletableBuildSourceIds()
{
    static const QStringList& ids = *new QStringList{QStringLiteral("xcode-derived")};
    return ids;
}

QStringList deletableBuildFolders(const QString& home)
{
    QStringList folders;
    if (home.isEmpty()) return folders;
    for (const auto& workflow : DeveloperWorkflow::catalogue())
        for (const auto& source : workflow.sources)
            if (deletableBuildSourceIds().contains(source.id) && !source.isAbsolute &&
                !source.relativePath.contains(QLatin1Char('*')))
                folders << cleanAbsolute(source.basePath(cleanAbsolute(home)));
    return folders;
}

std::optional<DeletionProblem> deletionRefusal(const QString& path, const QString& homeIn)
{
    using K = DeletionProblemKind;
    const auto refused = [](K kind) { return std::optional<DeletionProblem>(DeletionProblem{kind, {}, 0}); };
    // Judged before anything else: the text is checked but its encoded bytes are used, and those end at a NUL.
    if (hasControlCharacter(path) || hasControlCharacter(homeIn))
        return refused(K::controlCharacter);
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return refused(K::notAbsolute);
    if (homeIn.isEmpty() || !QDir::isAbsolutePath(homeIn)) return refused(K::noHome);
    const QString clean = cleanAbsolute(path);
    const QString home = cleanAbsolute(homeIn);
    if (clean == QLatin1String("/")) return refused(K::rootFolder);
    if (clean == home) return refused(K::homeFolder);
    if (!clean.startsWith(home + QLatin1Char('/')))
        return refused(K::outsideHome);
    bool allowed = false;
    for (const QString& folder : deletableBuildFolders(home))
        if (isInsideOrEqual(clean, folder)) allowed = true;
    if (!allowed) return refused(K::notABuildFolder);

    const QStringList parts = clean.mid(home.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = home;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        struct stat st {};
        if (::lstat(pathBytes(current).constData(), &st) != 0) break;
        if (S_ISLNK(st.st_mode)) return refused(K::symbolicLink);
    }
    return std::nullopt;
}

bool removeTreeNoFollow(const QString& path, const QString& homeIn, QString* error, DeletionProblem* problem)
{
    const QString clean = cleanAbsolute(path);
    const QString home = cleanAbsolute(homeIn);
    const QStringList parts = clean.mid(home.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    using K = DeletionProblemKind;
    auto failWith = [error, problem](K kind, const QString& about = {}, int err = 0) {
        const DeletionProblem found{kind, about, err};
        if (error) *error = found.text();
        if (problem) *problem = found;
        return false;
    };
    if (hasControlCharacter(path) || hasControlCharacter(homeIn))
        return failWith(K::controlCharacter);
    if (!clean.startsWith(home + QLatin1Char('/')) || parts.isEmpty())
        return failWith(K::outsideHome);
    std::vector<QByteArray> encoded;
    for (const QString& part : parts) {
        encoded.push_back(pathBytes(part));
        if (!isPlainEntryName(encoded.back()))
            return failWith(K::oddComponent);
    }

    UniqueFd dir(::open(pathBytes(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return failWith(K::openFailed, home, errno);
    QString shown = home;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        shown += QLatin1Char('/') + parts[i];
        UniqueFd next(::openat(dir.get(), encoded[static_cast<size_t>(i)].constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) return failWith(K::openFailed, shown, errno);
        dir = std::move(next);
    }
    Removal removal;
    struct stat top {};
    if (::fstatat(dir.get(), encoded.back().constData(), &top, AT_SYMLINK_NOFOLLOW) != 0)
        return failWith(K::openFailed, clean, errno);
    struct stat holder {};
    if (::fstat(dir.get(), &holder) != 0)
        return failWith(K::openFailed, shown, errno);
    const std::optional<quint64> mount = mountOf(dir.get());
    if (!mount) return failWith(K::mountsUnclear, shown);
    const int chainRoot = ::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0);
    if (chainRoot < 0) return failWith(K::openFailed, shown, errno);
    FolderChain chain(chainRoot);
    // The removed folder itself must lie on the mount of the folder that holds it.
    removeFolderAt(chain, encoded.back().constData(), clean, removal, RemovalPlace{holder.st_dev, *mount});
    if (removal.first) return failWith(removal.first->kind, removal.first->path, removal.first->error);
    return true;
}

}  // namespace tc
