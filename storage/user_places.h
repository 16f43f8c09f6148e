#pragma once

// The user's own places, which no cleanup ever takes: the home folder, its user folders (Desktop, Documents,
// Downloads, Music, Pictures, Public, Templates, Videos, as user-dirs.dirs names them and by their default names),
// the data and config homes, and this program's own folders.
//
// A cache place (a tool's variable such as HOMEBREW_CACHE, XDG_CACHE_HOME, a catalogue row, a user's override) that
// is one of them, lies inside a user folder or this program's folders, or holds any of them is not a cache: it is
// still measured and shown, but never offered, cleaned or counted as reclaimable, and the screens say why. Paths are
// compared as written (after "." and ".." parts and a trailing "/" are dropped) and once links are resolved, so a
// variable that reaches Documents through a link to the home folder is caught like one that names it; and then by
// identity, so a bind mount (which has no link to resolve) is caught too: a path is a user's place when it, or any
// folder above it, has the device and inode of a user folder or of this program's folders, or when it has the
// device and inode of any place or of a folder that holds one.
//
// Build one for each piece of work (a scan, a list of groups, a cleanup): links are resolved when it is made.

#include "storage/tool_environment.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace tc {

enum class UserPlaceKind { home, userFolder, dataHome, configHome, ownFolder };

// One of the user's places, as the environment names it.
struct UserPlace {
    UserPlaceKind kind = UserPlaceKind::home;
    QString path;

    bool operator==(const UserPlace&) const = default;
};

class UserPlaces {
public:
    explicit UserPlaces(ToolEnvironment env);

    // The user's place that cleaning `path` would reach: the path is one of them, lies inside a user folder or this
    // program's folders, or holds any of them (the home folder, the data home, ...). A path that is empty or not
    // absolute reaches the home folder. None when it reaches none. For what is about to be moved, whatever offered
    // it.
    std::optional<UserPlace> reachedBy(const QString& path) const;

    // For a place offered as a cache: reachedBy(), and a place inside the data or config home reaches that home too,
    // unless one of `placeTemplates` (tool_environment.h) names it there itself, from "$XDG_DATA_HOME" or
    // "$XDG_CONFIG_HOME" (a row's "$XDG_DATA_HOME/pnpm/store" with no variable of the tool set), with no link on
    // the way below that home. A place from a tool's variable, XDG_CACHE_HOME or a user's override is thus never
    // inside the data or config home.
    std::optional<UserPlace> reachedByCachePlace(const QString& path, const QStringList& placeTemplates = {}) const;

    // The device and inode of every place that is a folder and of every folder that holds one (up to "/", and
    // above the source of a bind mount of one), as they were when this was made.
    std::set<std::pair<dev_t, ino_t>> identities() const;

    const ToolEnvironment& environment() const { return env_; }
    const std::vector<UserPlace>& places() const { return places_; }

private:
    struct Known {
        UserPlace place;
        QString written;   // cleaned
        QString resolved;  // links resolved as far as the path exists; empty when that failed
        std::optional<std::pair<dev_t, ino_t>> identity;  // when it is a folder
    };
    std::optional<UserPlace> reachedByIdentity(const QString& resolved) const;
    std::optional<UserPlace> insideHome(const QString& written, const QString& resolved, UserPlaceKind kind,
                                        const QStringList& placeTemplates) const;

    ToolEnvironment env_;
    std::vector<UserPlace> places_;
    std::vector<Known> known_;
    std::map<std::pair<dev_t, ino_t>, size_t> holders_;  // a folder above a place -> the widest place it holds
};

// The folders a folder being emptied entry by entry keeps: each user's place and every folder that holds one, by
// identity (device and inode), so an entry that is, or leads to, one of them stays where it is whatever its name.
// Made off the main thread (it reads the file system).
class KeptFolders {
public:
    KeptFolders() = default;
    explicit KeptFolders(const UserPlaces& places);

    // Whether the folder with this device and inode is a user's place or holds one.
    bool keeps(dev_t device, ino_t inode) const { return identities_.count({device, inode}) != 0; }
    bool empty() const { return identities_.empty(); }

private:
    std::set<std::pair<dev_t, ino_t>> identities_;
};

// The path with its links resolved as far as it exists, the names below the deepest existing folder kept as
// written; empty when the path is not absolute or the existing part cannot be resolved.
QString resolvedAsFarAsItExists(const QString& path);

// The localisation key of the text that says why a place is not cleaned ("storage.userPlace.userFolder", ...).
QString userPlaceReasonKey(UserPlaceKind kind);
// That text, naming the place from the home folder ("~/Documents"). Main thread.
QString userPlaceReason(const UserPlace& place, const QString& home);

}  // namespace tc
