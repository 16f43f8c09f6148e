#pragma once

// The user's Trash (the freedesktop layout: "files" and "info" below the Trash folder). An item is moved by
// renaming it relative to an open descriptor of the folder that was checked, so a folder on the way that is
// swapped for a link between the check and the move is never followed; names are carried as bytes, so a
// name that is not valid UTF-8 can be moved too. Nothing already in a Trash is ever replaced: where the file
// system cannot rename without replacing, the move links and unlinks (a folder: renamed onto an empty folder
// made for it), and fails rather than overwrite.
//
// Every move to the Trash by path goes through moveItemThrough(), which judges the path on its bytes.

#include "platform/unique_fd.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tc {

// What one move to the Trash did.
struct TrashMove {
    bool moved = false;
    // The item was a symbolic link: only the link went to the Trash, never what it points to, so what the move
    // freed is linkBytes (the link's own allocated size), whatever size was measured through the link.
    bool movedLink = false;
    qint64 linkBytes = 0;
    // Nothing moved: the errno of the step that failed (0 when it gave none), for the message to the user.
    int error = 0;

    explicit operator bool() const { return moved; }
};

class DesktopTrash {
public:
    // trashDir: the Trash folder, for example <dataHome>/Trash. An empty or relative folder moves nothing.
    explicit DesktopTrash(QString trashDir);

    // The Trash below this process's data folder.
    static const DesktopTrash& system();

    // Moves the entry `name` of the open folder parentFd (whose path is parentPath, used for the record) to the
    // Trash. An entry on another mount than this Trash goes to the Trash of its own mount ("<top>/.Trash-<uid>",
    // made 0700 when missing, used only when it is a real folder of this user), found from parentFd by "..".
    // Never follows a link at `name`. Returns false when nothing was moved. Any thread.
    bool moveAt(int parentFd, const QByteArray& parentPath, const QByteArray& name) const;

    // The item at the absolute path `path` (see moveItemThrough()).
    TrashMove moveItem(const QByteArray& path) const;

    const QString& folder() const { return dir_; }

private:
    QString dir_;
};

// The folder and the entry name of an absolute path of an item to move, judged on its bytes: it must start with
// "/", must not end with "/", must hold no NUL and no "." or ".." component, and must not be "/" (repeated slashes
// count as one). A trailing "/" or a ".." after a link makes the kernel reach another item than the text names, so
// such a path is refused rather than cleaned. None when refused.
struct TrashTarget {
    QByteArray parent;
    QByteArray name;
};
std::optional<TrashTarget> trashTargetOf(const QByteArray& path);

// The one way to move an item to the Trash by path: the path is judged by trashTargetOf(), its folder opened
// (following links on the way, as the path means), the entry examined there without following a link at it, and
// `move` called with that folder's descriptor, its path and the entry's name. Nothing is moved when the path is
// refused or the entry is missing.
using TrashMoveAt = std::function<bool(int parentFd, const QByteArray& parentPath, const QByteArray& name)>;
TrashMove moveItemThrough(const QByteArray& path, const TrashMoveAt& move);

// The one way to open a folder whose entries go to the Trash one by one: the path is judged by trashTargetOf() as
// an item's path is, and must hold no control character; the folders on the way are followed as the path means,
// the folder itself never (a link there, or anything that is not a folder, opens nothing). An empty descriptor
// when refused or not opened.
UniqueFd openFolderToEmpty(const QByteArray& path);

// Renames the entry `from` of fromFd to `to` in toFd without ever replacing an entry that is there: renameat2
// with RENAME_NOREPLACE, and where the file system does not take that flag, link then unlink (a folder: an empty
// folder made exclusively at `to`, then renamed onto). False, with nothing replaced, when `to` exists or the move
// cannot be made. Public for tests.
bool renameWithoutReplacing(int fromFd, const QByteArray& from, int toFd, const QByteArray& to);
// The part of renameWithoutReplacing() for file systems without RENAME_NOREPLACE. Public for tests.
bool renameByLinkWithoutReplacing(int fromFd, const QByteArray& from, int toFd, const QByteArray& to);

}  // namespace tc
