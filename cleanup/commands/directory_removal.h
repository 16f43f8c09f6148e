#pragma once

// Guarded permanent deletion of build folders. Only a folder that is, or lies inside, one of the workflow
// catalogue's known build folders under the home folder may be removed; the path is judged without following
// symbolic links and the removal never follows one.

#include <QString>
#include <QStringList>

#include <optional>

namespace tc {

// The catalogue sources whose folders may be deleted (the derived-data build folder). The one allow-list.
const QStringList& deletableBuildSourceIds();

// The absolute build folders of those sources under `home`.
QStringList deletableBuildFolders(const QString& home);

// Why `path` may not be deleted, or nullopt when it may: it must be absolute; after lexical clean-up (".."
// resolved on the text, no link followed) it must not be "/" or the home folder, must lie inside the home
// folder and inside (or be) one of deletableBuildFolders(home); no component below the home folder may be a
// symbolic link. A component that does not exist is not judged here.
std::optional<QString> deletionRefusal(const QString& path, const QString& home);

// Removes the folder at `path` (which lies inside `home`) and everything below it with openat/unlinkat,
// never following a symbolic link: a link inside is removed as a link. Never crosses a mount: a folder inside
// the tree on which something is mounted (another file system, or a bind mount of this one) is left in place
// with everything in it and reported, as is the folder itself when it is a mount point. Goes on after a failure
// and returns false with the first failure's description in *error. Blocking.
bool removeTreeNoFollow(const QString& path, const QString& home, QString* error);

}  // namespace tc
