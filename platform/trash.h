#pragma once

// The user's Trash (the freedesktop layout: "files" and "info" below the Trash folder), and the one rule every move
// to it follows.
//
// The rule: an item is moved only when it is still the file that was chosen (device and inode, when the caller
// kept them), is not a mount point, and, for a folder, when nothing below it is another mount (a file system of its
// own or a bind mount, told apart by statx's mount ids) and every folder below it could be looked into. Otherwise
// it stays where it is and the move says why. Once renamed into the Trash's "files" folder, a folder is looked
// through a second time where it now lies: a mount made below it during the first look, or a folder holding one
// renamed into it, shows there, and the folder is then put back where it was (its record removed) and the move
// says it holds a mount. That second look also measures it, so the bytes a move reports are those that went to the
// Trash, never those of a mount that stayed nor those the first look saw.
//
// Paths: an item named by path is reached from a trusted start (the home folder, a scan's root) opened as its path
// says; every folder between the start and the item is opened one name at a time without following a link, so a
// parent swapped for a link between a scan and the move is refused, however long the path. The item is then moved
// by renaming it relative to that open folder; names are carried as bytes. Nothing already in a Trash is ever
// replaced: where the file system cannot rename without replacing, the move links and unlinks (a folder: renamed
// onto an empty folder made for it), and fails rather than overwrite.
//
// Volumes: an item on another mount than the home Trash goes to its volume's Trash, "<top>/.Trash/<uid>" when
// "<top>/.Trash" is a folder with the sticky bit and not a link, else "<top>/.Trash-<uid>"; the record's Path is
// then relative to the volume's top.
//
// Durability: a single move makes its info file durable before the item moves. A cleanup of many items asks for
// deferred durability and calls makeDurable() at its end: the info files and moves are then made durable together,
// one syncfs per file system (and at least every 1,000 moves or 2 seconds), not one fsync each.

#include "platform/file_identity.h"
#include "platform/trash_restore.h"
#include "platform/unique_fd.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tc {

// Why an item was not moved.
enum class TrashRefusal : std::uint8_t {
    none,
    refusedPath,   // the path or name cannot name one item below its start
    missing,       // nothing is there
    linkOnTheWay,  // a folder between the start and the item is a link, or not a folder
    changed,       // the item is no longer the file that was chosen
    mountPoint,    // something is mounted at the item itself
    holdsMount,    // another mount lies below the folder
    unreadable,    // a folder below could not be looked into, so whether it holds a mount cannot be told
    noTrash,       // no Trash can take the item on its volume
    cancelled,     // the cleanup was cancelled before the item moved
    failed,        // the move itself failed (TrashMove::error)
};

// One English sentence for the log and the developer API ("Something is mounted below it: it stays in place"); what
// the user reads is core/trash_texts.h's text of the same refusal.
QString trashRefusalText(TrashRefusal refusal);

// What one move to the Trash did.
struct TrashMove {
    bool moved = false;
    // The item was a symbolic link: only the link went to the Trash, never what it points to, so what the move
    // freed is linkBytes (the link's own allocated size), whatever size was measured through the link.
    bool movedLink = false;
    qint64 linkBytes = 0;
    // The allocated bytes that went to the Trash (a folder's: every file below it, a file with several links once),
    // measured by the move's own look at the item; none when the mover does not measure.
    std::optional<qint64> bytes;
    TrashRefusal refusal = TrashRefusal::none;
    int error = 0;  // errno of a failed move
    // Where the item went in the Trash, for putting it back (restoreFromTrash()); none when it did not move into a
    // Trash or the kernel could not name the folders.
    std::optional<TrashRecord> record;

    // A mount at or below the item kept it in place.
    bool keptForMount() const { return refusal == TrashRefusal::mountPoint || refusal == TrashRefusal::holdsMount; }
    // Why it did not move ("" when it did), in English (trashRefusalText()).
    QString reason() const;
    explicit operator bool() const { return moved; }
};

// What a cleanup asks of each move.
struct TrashOptions {
    std::optional<FileIdentity> expected;  // the item must still be this file (same device and inode, same mount)
    std::function<bool()> cancelled;       // polled while a folder is looked through; empty: never
    bool deferDurability = false;          // made durable with its batch (makeDurable())
};

// How a caller follows and stops a cleanup of many items: `cancelled` is polled between items and while a folder
// is looked through, `progress` told after each item. Either may be empty.
struct TrashRunControl {
    std::function<bool()> cancelled;
    std::function<void(qint64 done, qint64 total)> progress;
};

// An item named by path: `path` is absolute and lies strictly below `start`, a folder the caller trusts (the home
// folder, a scan's root; "/" for a path that was resolved to its real path).
struct TrashItem {
    QByteArray path;
    QByteArray start;
};

// The part of a move that puts the checked entry into a Trash: true when it moved. `seen` is the entry's identity
// as checked; a placer that can tell puts back an entry that turns out to be another file and answers false, and
// may set move.bytes to its own measure of what it moved (taken over the survey's).
using TrashPlacer = std::function<bool(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                                       const FileIdentity& seen, TrashMove& move)>;

// The one rule (see above) for the entry `name` of the open folder parentFd, whose path parentPath is used for
// the record: the entry is examined without following a link, checked against options.expected, refused when it
// is a mount point, and, when it is a folder, looked through (never crossing into another mount, never following a
// link) and refused when a mount or an unreadable folder lies below; then `place` moves it. Any thread.
TrashMove moveCheckedAt(int parentFd, const QByteArray& parentPath, const QByteArray& name, const TrashOptions& options,
                        const TrashPlacer& place);

class DesktopTrash {
public:
    // trashDir: the Trash folder, for example <dataHome>/Trash. An empty or relative folder moves nothing.
    explicit DesktopTrash(QString trashDir);

    // The Trash below this process's data folder.
    static const DesktopTrash& system();

    // Moves the entry `name` of the open folder parentFd (whose path is parentPath, used for the record) to the
    // Trash under the one rule (moveCheckedAt). An entry on another mount than this Trash goes to its volume's
    // Trash, found from parentFd by "..". After the rename the moved entry is checked once more and put back when
    // it is not the entry that was checked (swapped in between) or, for a folder, when a mount now lies below it
    // (see above). Any thread.
    TrashMove moveAt(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                     const TrashOptions& options = {}) const;

    // The item at item.path, reached from item.start (see moveItemThrough()).
    TrashMove moveItem(const TrashItem& item, const TrashOptions& options = {}) const;

    // Makes the moves made with deferDurability durable (see above). Any thread.
    void makeDurable() const;

    const QString& folder() const { return dir_; }

private:
    struct Pending;
    bool place(int parentFd, const QByteArray& parentPath, const QByteArray& name, const FileIdentity& seen, bool defer,
               TrashMove& move) const;

    QString dir_;
    std::shared_ptr<Pending> pending_;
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

// Opens the folder `folder`, which is `start` or lies below it (both absolute, judged as trashTargetOf() judges):
// `start` is opened as its path says, and each folder below it one name at a time with O_NOFOLLOW, so no link
// below the start is followed and a path of any length can be opened. An empty descriptor, with *why set (may be
// null), when refused or not opened.
UniqueFd openFolderBeneath(const QByteArray& start, const QByteArray& folder, TrashRefusal* why = nullptr);

// The trusted start for an item at `path` (bytes) chosen from a scan of the home folder: `home` when the path lies
// strictly below it, else "/" (every folder on the way then opened without following a link).
QByteArray trashStartFor(const QByteArray& path, const QByteArray& home);

// The one way to move an item to the Trash by path: the path is judged by trashTargetOf(), its folder opened by
// openFolderBeneath(item.start, ...), and `move` called with that folder's descriptor, its path and the entry's
// name. Nothing is moved when the path is refused or a folder on the way cannot be opened.
using TrashMoveAt = std::function<TrashMove(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                                            const TrashOptions& options)>;
TrashMove moveItemThrough(const TrashItem& item, const TrashOptions& options, const TrashMoveAt& move);

// The one way to open a folder whose entries go to the Trash one by one: the path is judged by trashTargetOf() as
// an item's path is and must hold no control character; its folder is opened by openFolderBeneath(start, ...), the
// folder itself never through a link, and it must be a folder on the same mount as its parent (a mount point is
// never emptied: its files would go to the mounted file system's own Trash) and, when `expected` is given, still
// that folder. An empty descriptor, with *why set (may be null), when refused or not opened.
UniqueFd openFolderToEmpty(const QByteArray& path, const QByteArray& start, TrashRefusal* why = nullptr,
                           const std::optional<FileIdentity>& expected = std::nullopt);

// Renames the entry `from` of fromFd to `to` in toFd without ever replacing an entry that is there: renameat2
// with RENAME_NOREPLACE, and where the file system does not take that flag, link then unlink (a folder: an empty
// folder made exclusively at `to`, then renamed onto). False, with nothing replaced, when `to` exists or the move
// cannot be made. Public for tests.
bool renameWithoutReplacing(int fromFd, const QByteArray& from, int toFd, const QByteArray& to);
// The part of renameWithoutReplacing() for file systems without RENAME_NOREPLACE. Public for tests.
bool renameByLinkWithoutReplacing(int fromFd, const QByteArray& from, int toFd, const QByteArray& to);

}  // namespace tc
