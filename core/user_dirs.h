#pragma once

// The user folders of xdg-user-dirs (desktop, documents, downloads, music, pictures, public, templates, videos):
// the names a desktop
// gives them in $XDG_CONFIG_HOME/user-dirs.dirs (localised ones included), else their defaults below the home
// folder.

#include <QByteArray>
#include <QString>

#include <map>
#include <span>
#include <utility>

namespace tc {

class Paths;

// Every user folder's name and its default below the home folder ("XDG_DOWNLOAD_DIR", "Downloads"), in order.
std::span<const std::pair<const char*, const char*>> userDirDefaults();

// The user folders of a user-dirs.dirs text: lines NAME="$HOME/rest" or NAME="/absolute"; other lines and values
// are ignored, as xdg-user-dirs itself does.
std::map<QString, QString> parseUserDirs(const QByteArray& text, const QString& home);

// parseUserDirs() of <configHome>/user-dirs.dirs of `paths` (a regular file), read within 64 KiB: of a larger file
// the whole lines of its first 64 KiB are parsed and the size is logged. Empty when it cannot be read. Folders it
// does not name keep their defaults (resolveUserDirs()), so no bound ever drops a folder's protection.
std::map<QString, QString> readUserDirs(const Paths& paths);

// Every user folder by its name ("XDG_DOWNLOAD_DIR" -> absolute path): the value of `given` when it is absolute,
// else its default below `home` ("Downloads"). A folder set to the home folder itself is switched off and maps to
// an empty string (the whole home folder never stands in for "Downloads").
std::map<QString, QString> resolveUserDirs(const std::map<QString, QString>& given, const QString& home);

// resolveUserDirs(readUserDirs(paths), paths.home()).
std::map<QString, QString> userDirs(const Paths& paths);

}  // namespace tc
