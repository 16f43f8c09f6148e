#pragma once

// Putting back what a move put in the Trash (a receipt's Undo).
//
// A move that went into a Trash leaves a TrashRecord: which Trash folder (its path as the kernel gives it and its
// identity), the item's name in its "files" folder (its info file is "info/<name>.trashinfo"), the Path its info
// file holds, the folder the item came from (its link-free path as the kernel gave it, and its identity) and the
// item's own identity. restoreFromTrash() puts the item back from that record only when
//  - the Trash folder is still that folder, and the entry in its "files" is still the item that was moved;
//  - its info file is still there and names the same place (the record other Trash tools restore from);
//  - the folder it came from is still that folder: opened from "/" one name at a time with O_NOFOLLOW, so no link
//    is followed, then compared by identity (device, inode and mount), so it never lands in another place;
//  - nothing is at its name there now: the rename never replaces (RENAME_NOREPLACE, or the equivalent).
// After the rename the item is checked once more (swapped in between: it goes back into the Trash), then its info
// file is removed, so no stale record is left for other Trash tools. Otherwise nothing moves and the answer says why.

#include "platform/file_identity.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tc {

struct TrashRecord {
    QByteArray trashFolder;  // the Trash folder (holds "files" and "info"), absolute and link-free
    FileIdentity trash;      // its identity at the move
    QByteArray entry;        // the item's name in "files"
    QByteArray recordPath;   // the Path its info file holds, decoded (relative to the volume's top for a volume Trash)
    QByteArray folder;       // the folder the item came from, absolute and link-free
    FileIdentity folderId;   // its identity at the move
    QByteArray name;         // the item's name in that folder
    FileIdentity item;       // the item's identity at the move

    // The item's original path (folder + name).
    QByteArray originalPath() const;
};

// One item a move put in the Trash, as a receipt keeps it for its Undo.
struct TrashedItem {
    QString name;                       // as the receipt names it
    std::optional<TrashRecord> record;  // where it went; none when the move could not say
};

// Appends an item to `items`; its folders' paths share the memory of the previous item's when they are equal, so
// the receipt of a cleanup of many entries of one folder holds that folder's path once.
void appendTrashed(std::vector<TrashedItem>& items, QString name, std::optional<TrashRecord> record);

// Why an item was not put back.
enum class RestoreRefusal : std::uint8_t {
    none,
    unknown,         // the move left no record of where the item went
    notInTrash,      // nothing is at its place in the Trash: emptied, or taken out by another program
    replaced,        // what is at its place in the Trash is not the item that was moved
    recordChanged,   // its info file is gone or names another place
    folderChanged,   // the folder it came from is gone, moved, or reached through a link
    occupied,        // something is at its original path now
    failed,          // the rename itself failed (RestoreResult::error)
};

// One English sentence for the log ("Something else is at its place now"); the receipt of an Undo shows
// core/trash_texts.h's text of the same refusal.
QString restoreRefusalText(RestoreRefusal refusal);

struct RestoreResult {
    bool restored = false;
    RestoreRefusal refusal = RestoreRefusal::none;
    int error = 0;  // errno of a failed rename

    // Why it was not put back ("" when it was).
    QString reason() const;
    explicit operator bool() const { return restored; }
};

// Puts the item of `record` back where it came from, under the rules above. Any thread.
RestoreResult restoreFromTrash(const TrashRecord& record);

// The Path of an info file's text (the first "Path=" of its "[Trash Info]" group), percent-decoded; none when the
// text holds no such line. Public for tests.
std::optional<QByteArray> trashInfoPath(const QByteArray& text);

}  // namespace tc
