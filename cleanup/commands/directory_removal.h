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

// What kept a build folder, or a part of it, from being deleted. text() is the English sentence: the command's
// recorded result and the log's; the screens show the interface language's text for the kind
// (cleanup/commands/deletion_texts.h).
enum class DeletionProblemKind {
    controlCharacter,
    notAbsolute,
    noHome,
    rootFolder,
    homeFolder,
    outsideHome,
    notABuildFolder,
    symbolicLink,
    oddComponent,
    mountsUnclear,
    notAFolder,
    openFailed,
    removeFailed,
    mountLeftInPlace,
    createFailed,
};

struct DeletionProblem {
    DeletionProblemKind kind = DeletionProblemKind::removeFailed;
    QString path;   // the folder or file it concerns, where the kind names one
    int error = 0;  // errno of a failed call, else 0

    QString text() const;
    friend bool operator==(const DeletionProblem&, const DeletionProblem&) = default;
};

// Why `path` may not be deleted, or nullopt when it may: it must be absolute; after lexical clean-up (".."
// resolved on the text, no link followed) it must not be "/" or the home folder, must lie inside the home
// folder and inside (or be) one of deletableBuildFolders(home); no component below the home folder may be a
// symbolic link. A component that does not exist is not judged here.
std::optional<DeletionProblem> deletionRefusal(const QString& path, const QString& home);

// Removes the folder at `path` (which lies inside `home`) and everything below it with openat/unlinkat,
// never following a symbolic link: a link inside is removed as a link. Never crosses a mount: a folder inside
// the tree on which something is mounted (another file system, or a bind mount of this one) is left in place
// with everything in it and reported, as is the folder itself when it is a mount point. Goes on after a failure
// and returns false with the first failure's description in *error (and the failure itself in *problem). Blocking.
bool removeTreeNoFollow(const QString& path, const QString& home, QString* error, DeletionProblem* problem = nullptr);

}  // namespace tc
