#pragma once

// The user's folders as xdg-user-dirs names them (user-dirs.dirs: any language, moved anywhere, else the default
// names below the home folder) and the disk category each gives to what it holds: pictures are photos, music and
// videos media, documents and the desktop documents, downloads downloads. The one place every categoriser (the
// disk breakdown, storage growth) asks which user folder a folder is.
//
// A folder is known by its path as user-dirs.dirs writes it, by that path with its links resolved, and by its
// identity (device and inode) when it exists, so a folder reached by another path (a link to the home folder, a
// bind mount) is still the same folder.

#include "storage/disk_usage/disk_category.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace tc {

class Paths;

class UserFolders {
public:
    UserFolders() = default;
    // `dirs`: user folders by their user-dirs.dirs names, as resolveUserDirs gives them ("XDG_PICTURES_DIR" ->
    // "/home/u/Bilder"; empty for one switched off). Reads the identity of each folder that exists.
    explicit UserFolders(const std::map<QString, QString>& dirs);

    // The user folders of `paths` (its $XDG_CONFIG_HOME/user-dirs.dirs, else the defaults below its home).
    static std::shared_ptr<const UserFolders> forPaths(const Paths& paths);
    // The process's (Paths::system()), read once.
    static const std::shared_ptr<const UserFolders>& system();

    // The category the user folder at or above `lowercasedPath` (Unicode-lowercased, UTF-8) gives it, the deepest
    // such folder winning; or, when `identity` is given, the category of the folder with that device and inode.
    // None when the path is in no user folder that gives a category.
    struct Identity {
        dev_t device;
        ino_t inode;
    };
    std::optional<DiskCategory> categoryOf(std::string_view lowercasedPath,
                                           std::optional<Identity> identity = std::nullopt) const;

    // Whether any folder is known by its identity (a walk then reads each folder's identity).
    bool hasIdentities() const { return !identities_.empty(); }

private:
    struct Folder {
        std::string lowered;  // lowercased UTF-8 path, no trailing "/"
        DiskCategory category;
    };
    struct Known {
        Identity identity;
        DiskCategory category;
    };
    std::vector<Folder> folders_;  // longest path first
    std::vector<Known> identities_;
};

// The disk category a user folder gives by its user-dirs.dirs name ("XDG_PICTURES_DIR" -> photos); none for the
// public and templates folders and any other name.
std::optional<DiskCategory> userFolderDiskCategory(const QString& userDirName);

}  // namespace tc
