#pragma once

// Emptying one suggestion folder into the Trash. Nothing is deleted permanently: an entry that cannot be moved
// as a whole, when it is a folder, has its immediate children moved one by one. Links are never followed and
// nothing outside the folder is touched.

#include "platform/trash.h"
#include "storage/user_places.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

// Moves one item to the Trash; true on success. Any thread. The item is the entry `name` (bytes, as listed) of
// the open folder parentFd whose path is parentPath: it is moved relative to parentFd, never by path, so the
// folder that was checked is the one it leaves.
class TrashMover {
public:
    virtual ~TrashMover();
    virtual bool moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name) = 0;

    // The item at the absolute byte path `path`, judged and opened by moveItemThrough() (platform/trash.h): its
    // folder is opened and the last entry moved relative to it, never following a link at that entry. A path that
    // is relative, "/", ends in "/" or has a "." or ".." component moves nothing. A text path of a record
    // becomes bytes with pathBytes() (platform/path_text.h).
    TrashMove moveItemToTrash(const QByteArray& path);
};

// The desktop Trash (DesktopTrash::system()).
class SystemTrash final : public TrashMover {
public:
    bool moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name) override;
};

struct CleanupItemOutcome {
    QString name;
    QString path;
    std::optional<qint64> sizeBytes;  // freed bytes of a processed entry; absent for a failed or kept one
    bool processed = false;
    bool kept = false;  // the entry is, or holds, one of the user's own places: left where it is
};

struct CleanupOutcome {
    bool folderUsable = false;              // the folder existed, was a real folder (not a link) and could be listed
    std::vector<CleanupItemOutcome> items;  // listing order
    bool trashedAnything = false;
};

// Moves every entry of `folder` to the Trash. An entry's size is measured before it moves: a file's own allocated
// size, a folder's recursive allocated size. A folder entry that cannot be moved counts as processed with the sum
// of the children that moved, as failed when none did. A folder entry that `keep` keeps (the data home set below the
// cache folder, or a folder that holds it) is left where it is and counts as kept. A missing, linked, non-folder or
// unlistable folder, or a path that openFolderToEmpty() (platform/trash.h) refuses, gives folderUsable false and no
// items. Blocks (never on the main thread).
CleanupOutcome emptyFolderIntoTrash(const QString& folder, TrashMover& trash, const KeptFolders& keep = {});

}  // namespace tc
