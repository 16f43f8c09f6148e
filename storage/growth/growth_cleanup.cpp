#include "storage/growth/growth_cleanup.h"

#include "core/l10n.h"
#include "core/trash_texts.h"
#include "platform/path_text.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"
#include "storage/tree_walker.h"

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

QByteArray bytesOf(const DirListing::Entry& e)
{
    return QByteArray(e.name.data(), static_cast<qsizetype>(e.name.size()));
}

qint64 plus(qint64 a, qint64 b)
{
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

// Whether a failed move of a folder entry may be followed by moving its children one by one: only when the
// entry is a real folder on the folder's own mount that could not be moved as a whole for a reason of its own
// (its permissions, an unreadable folder inside), never when a mount, a swap or a cancel kept it.
bool mayEmptyInstead(const TrashMove& move, int dirFd, const char* name)
{
    if (move.refusal != TrashRefusal::failed && move.refusal != TrashRefusal::unreadable) return false;
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

struct ChildrenMoved {
    qint64 bytes = 0;
    qint64 moved = 0;
    qint64 left = 0;
    QString firstReason;
    std::vector<TrashedItem> trashed;
};

// Moves the children of the folder entry `name` one by one, each under the one rule.
ChildrenMoved trashChildren(int parentFd, const char* name, const QByteArray& pathBytes, TrashMover& trash,
                            const TrashOptions& options)
{
    ChildrenMoved out;
    const std::optional<FileIdentity> folder = identityAt(parentFd, name);
    UniqueFd fd(openDirectoryAt(parentFd, name, false));
    const std::optional<FileIdentity> opened = identityOf(fd.get());
    const std::optional<FileIdentity> above = identityOf(parentFd);
    // The folder entered must be the entry examined, on the same mount (never a mount point).
    if (!folder || !opened || !above || !folder->sameAs(*opened) || !opened->mount || opened->mount != above->mount) {
        out.left = 1;
        out.firstReason = shownTrashRefusal(TrashRefusal::changed);
        return out;
    }
    DirListing listing;
    if (!listing.read(fd.get())) {
        out.left = 1;
        out.firstReason = shownTrashRefusal(TrashRefusal::unreadable);
        return out;
    }
    for (const auto& child : listing.entries()) {
        const TrashMove move = trash.move(fd.get(), pathBytes, bytesOf(child), options);
        if (move.moved) {
            out.bytes = plus(out.bytes, move.bytes.value_or(0));
            ++out.moved;
            appendTrashed(out.trashed, pathText(child.name), move.record);
        } else {
            ++out.left;
            if (out.firstReason.isEmpty()) out.firstReason = shownReason(move);
            if (move.refusal == TrashRefusal::cancelled) break;
        }
    }
    return out;
}

}  // namespace

TrashMover::~TrashMover() = default;

TrashMove TrashMover::move(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                           const TrashOptions& options)
{
    return moveCheckedAt(parentFd, parentPath, name, options,
                         [this](int fd, const QByteArray& folder, const QByteArray& entry, const FileIdentity&,
                                TrashMove&) { return moveToTrash(fd, folder, entry); });
}

TrashMove TrashMover::moveItemToTrash(const TrashItem& item, const TrashOptions& options)
{
    return moveItemThrough(item, options,
                           [this](int parentFd, const QByteArray& parentPath, const QByteArray& name,
                                  const TrashOptions& o) { return move(parentFd, parentPath, name, o); });
}

TrashMove SystemTrash::move(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                            const TrashOptions& options)
{
    return DesktopTrash::system().moveAt(parentFd, parentPath, name, options);
}

void SystemTrash::makeDurable() { DesktopTrash::system().makeDurable(); }

bool SystemTrash::moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name)
{
    return DesktopTrash::system().moveAt(parentFd, parentPath, name).moved;
}

CleanupOutcome emptyFolderIntoTrash(const QString& folder, TrashMover& trash, const CleanupControl& control)
{
    CleanupOutcome out;
    const QByteArray folderBytes = pathBytes(folder);
    TrashRefusal why = TrashRefusal::none;
    const UniqueFd fd = openFolderToEmpty(folderBytes, control.start, &why, control.folderIdentity);
    DirListing listing;
    if (fd.get() < 0 || !listing.read(fd.get())) {
        out.folderProblem = shownTrashRefusal(fd.get() < 0 ? why : TrashRefusal::unreadable);
        return out;
    }
    out.folderUsable = true;
    TrashOptions options;
    options.cancelled = control.cancelled;
    options.deferDurability = true;
    const qint64 total = qint64(listing.entries().size());
    qint64 done = 0;
    for (const auto& entry : listing.entries()) {
        if (control.cancelled && control.cancelled()) {
            out.cancelled = true;
            break;
        }
        CleanupItemOutcome item;
        item.name = pathText(entry.name);
        item.path = pathText(folderBytes + '/' + bytesOf(entry));
        struct stat st {};
        if (!control.keep.empty() && ::fstatat(fd.get(), entry.name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && control.keep.keeps(st.st_dev, st.st_ino)) {
            item.state = CleanupItemState::skipped;
            item.kept = true;
            out.items.push_back(std::move(item));
            if (control.progress) control.progress(++done, total);
            continue;
        }
        const TrashMove move = trash.move(fd.get(), folderBytes, bytesOf(entry), options);
        if (move.refusal == TrashRefusal::cancelled) {
            out.cancelled = true;
            break;
        }
        if (move.moved) {
            item.state = CleanupItemState::processed;
            item.sizeBytes = move.bytes.value_or(0);
            appendTrashed(item.trashed, item.name, move.record);
        } else if (move.keptForMount()) {
            item.state = CleanupItemState::skipped;
            item.reason = shownReason(move);
        } else if (mayEmptyInstead(move, fd.get(), entry.name.data())) {
            const ChildrenMoved children =
                trashChildren(fd.get(), entry.name.data(), folderBytes + '/' + bytesOf(entry), trash, options);
            if (children.moved > 0) item.sizeBytes = children.bytes;
            item.trashed = children.trashed;
            // Processed only when nothing of it was left behind; a folder emptied in part failed.
            item.state =
                children.left == 0 && children.moved > 0 ? CleanupItemState::processed : CleanupItemState::failed;
            if (children.left > 0 || children.moved == 0)
                item.reason = children.moved > 0
                                  ? L10n::format(QStringLiteral("storage.cleanup.partlyMoved"),
                                                 {L10n::arg(children.firstReason)})
                                  : (children.firstReason.isEmpty() ? shownReason(move) : children.firstReason);
        } else {
            item.state = CleanupItemState::failed;
            item.reason = shownReason(move);
        }
        if (item.sizeBytes) out.trashedAnything = true;
        out.items.push_back(std::move(item));
        if (control.progress) control.progress(++done, total);
    }
    trash.makeDurable();
    return out;
}

}  // namespace tc
