#pragma once

// Emptying one suggestion folder into the Trash. Nothing is deleted permanently: an entry that cannot be moved
// as a whole, when it is a folder, has its immediate children moved one by one. Links are never followed and
// nothing outside the folder is touched.

#include "platform/trash.h"
#include "storage/user_places.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tc {

// Moves items to the Trash under the one rule of platform/trash.h. The item is the entry `name` (bytes, as listed) of
// the open folder parentFd whose path is parentPath: it is moved relative to parentFd, never by path, so the folder
// that was checked is the one it leaves. Any thread.
class TrashMover {
public:
    virtual ~TrashMover();

    // The checked move: moveCheckedAt() (platform/trash.h) with moveToTrash() putting the checked entry into the
    // Trash, so the item must still be options.expected, is never a mount point nor holds a mount, and the move's
    // bytes are what went.
    virtual TrashMove move(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                           const TrashOptions& options = {});

    // The item at item.path, reached from item.start by moveItemThrough() (platform/trash.h): no link between the
    // start and the item is followed, nor one at the item. A text path of a record becomes bytes with pathBytes()
    // (platform/path_text.h).
    TrashMove moveItemToTrash(const TrashItem& item, const TrashOptions& options = {});

    // Makes the moves made with options.deferDurability durable (DesktopTrash::makeDurable()).
    virtual void makeDurable() {}

    // Puts an entry that passed the checks into the Trash; true on success. Called only by move().
    virtual bool moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name) = 0;
};

// The desktop Trash (DesktopTrash::system()).
class SystemTrash final : public TrashMover {
public:
    TrashMove move(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                   const TrashOptions& options = {}) override;
    void makeDurable() override;
    bool moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name) override;
};

// What happened to one entry of an emptied folder.
enum class CleanupItemState { processed, failed, skipped };

struct CleanupItemOutcome {
    QString name;
    QString path;
    // The bytes that went to the Trash: a processed entry's, and those of the moved children of a folder that moved
    // only in part; absent otherwise.
    std::optional<qint64> sizeBytes;
    CleanupItemState state = CleanupItemState::failed;
    QString reason;  // why it did not move (failed or skipped)
    bool kept = false;  // skipped because the entry is, or holds, one of the user's own places
    // What of it went to the Trash (the entry, or the children that moved of a folder moved in part), with where
    // each went: what the receipt's Undo puts back.
    std::vector<TrashedItem> trashed;

    bool processed() const { return state == CleanupItemState::processed; }
};

struct CleanupOutcome {
    bool folderUsable = false;              // the folder existed, was a real folder (not a link) and could be listed
    std::vector<CleanupItemOutcome> items;  // listing order; after a cancel, only the entries handled before it
    bool trashedAnything = false;
    bool cancelled = false;
    QString folderProblem;  // why the folder was not usable
};

// How a caller follows and stops an emptying.
struct CleanupControl {
    QByteArray start;                            // the trusted folder the emptied one lies below (the home folder)
    std::optional<FileIdentity> folderIdentity;  // the folder must still be the one that was measured
    std::function<bool()> cancelled;             // polled between entries and while a folder is looked through
    std::function<void(qint64 done, qint64 total)> progress;  // after each entry
    KeptFolders keep;  // the user's own places that lie in the folder (the data home set below the cache folder)
};

// Moves every entry of `folder` to the Trash, each under the one rule. A moved entry counts as processed with the
// bytes its move reports. An entry kept in place by a mount at or below it is skipped and reported, never entered.
// A folder entry that cannot be moved for another reason (its permissions, an unreadable folder inside) has its
// immediate children moved one by one under the same rule: processed when every child moved, failed (with the
// bytes of the children that moved) when only some did. A folder entry that control.keep keeps is left where it is
// and skipped as kept. A missing, linked, non-folder, mount-point or unlistable
// folder, a folder that is no longer control.folderIdentity, or a path that openFolderToEmpty() (platform/trash.h)
// refuses, gives folderUsable false and no items. The moves are made durable together at the end. Cancelled, it
// stops before the next entry and reports what moved. Blocks (never on the main thread).
CleanupOutcome emptyFolderIntoTrash(const QString& folder, TrashMover& trash, const CleanupControl& control);

}  // namespace tc
