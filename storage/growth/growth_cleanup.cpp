#include "storage/growth/growth_cleanup.h"

#include "platform/path_safety.h"
#include "platform/path_text.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"
#include "storage/growth/folder_size.h"
#include "storage/tree_walker.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

QByteArray bytesOf(const DirListing::Entry& e)
{
    return QByteArray(e.name.data(), static_cast<qsizetype>(e.name.size()));
}

QString nameOf(const DirListing::Entry& e) { return pathText(e.name); }

// The entry's size before it moves and whether it is a real folder; none when it cannot be examined.
std::optional<std::pair<qint64, bool>> examine(int dirFd, const char* name, const QString& path)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) return std::make_pair(static_cast<qint64>(st.st_blocks) * 512, false);
    return std::make_pair(recursiveAllocatedSize(path).value_or(0), true);
}

// Moves the children of the folder entry `name` one by one; the sum of the moved ones, none when none moved.
std::optional<qint64> trashChildren(int parentFd, const char* name, const QByteArray& pathBytes, const QString& path,
                                    TrashMover& trash)
{
    UniqueFd fd(openDirectoryAt(parentFd, name, false));
    if (fd.get() < 0) return std::nullopt;
    DirListing listing;
    if (!listing.read(fd.get())) return std::nullopt;
    std::optional<qint64> sum;
    for (const auto& child : listing.entries()) {
        const QString childPath = path + QLatin1Char('/') + nameOf(child);
        const auto facts = examine(fd.get(), child.name.data(), childPath);
        if (!trash.moveToTrash(fd.get(), pathBytes, bytesOf(child))) continue;
        sum = sum.value_or(0) + (facts ? facts->first : 0);
    }
    return sum;
}

}  // namespace

TrashMover::~TrashMover() = default;

TrashMove TrashMover::moveItemToTrash(const QByteArray& path)
{
    return moveItemThrough(path, [this](int parentFd, const QByteArray& parentPath, const QByteArray& name) {
        return moveToTrash(parentFd, parentPath, name);
    });
}

bool SystemTrash::moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name)
{
    return DesktopTrash::system().moveAt(parentFd, parentPath, name);
}

CleanupOutcome emptyFolderIntoTrash(const QString& folder, TrashMover& trash, const KeptFolders& keep)
{
    CleanupOutcome out;
    const QByteArray folderBytes = pathBytes(folder);
    const UniqueFd fd = openFolderToEmpty(folderBytes);
    if (fd.get() < 0) return out;
    DirListing listing;
    if (!listing.read(fd.get())) return out;
    out.folderUsable = true;
    for (const auto& entry : listing.entries()) {
        CleanupItemOutcome item;
        item.name = nameOf(entry);
        item.path = folder + QLatin1Char('/') + item.name;
        struct stat st {};
        if (!keep.empty() && ::fstatat(fd.get(), entry.name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && keep.keeps(st.st_dev, st.st_ino)) {
            item.kept = true;
            out.items.push_back(std::move(item));
            continue;
        }
        const auto facts = examine(fd.get(), entry.name.data(), item.path);
        if (trash.moveToTrash(fd.get(), folderBytes, bytesOf(entry))) {
            item.processed = true;
            item.sizeBytes = facts ? facts->first : 0;
            out.trashedAnything = true;
        } else if (facts && facts->second) {
            if (const auto sum =
                    trashChildren(fd.get(), entry.name.data(), folderBytes + '/' + bytesOf(entry), item.path, trash)) {
                item.processed = true;
                item.sizeBytes = *sum;
                out.trashedAnything = true;
            }
        }
        out.items.push_back(std::move(item));
    }
    return out;
}

}  // namespace tc
