#pragma once

// The names the profile detector looks at: running applications and installed desktop entries,
// lower-cased. Reads plain text only; nothing found here is ever run or opened.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc {

class Workspace;

// The "applications" folders of the data folders: $XDG_DATA_HOME (else ~/.local/share) first, then every
// absolute entry of $XDG_DATA_DIRS (else /usr/local/share and /usr/share).
QStringList applicationFolders();

// The keys of a "[Desktop Entry]" group that the application pickers look at. Exec= and every other key are
// ignored; nothing is ever run.
struct DesktopEntryInfo {
    std::optional<QString> name;  // Name=
    QString type;                 // Type=
    bool noDisplay = false;       // NoDisplay=true
    bool hidden = false;          // Hidden=true
};

// The entry of a regular file of at most 64 KiB; none for anything else or a file without the group.
std::optional<DesktopEntryInfo> readDesktopEntry(const QString& path);

// An application a menu shows: a "*.desktop" file directly inside a folder with Type=Application that is
// neither NoDisplay nor Hidden.
struct InstalledDesktopApp {
    QString name;  // Name=, else the file name without ".desktop"
    QString path;  // the file
    QString id;    // the file name without ".desktop"
};

// The menu applications of `folders`, folder by folder, each folder in file-name order. A missing folder is
// skipped; a folder that exists but cannot be listed is named in `failures` (when given). Blocks; any thread.
std::vector<InstalledDesktopApp> installedDesktopApps(const QStringList& folders, QStringList* failures = nullptr);

// The Name= of the "[Desktop Entry]" group of a regular file of at most 64 KiB; none for anything else
// (missing, FIFO, device, folder, larger file, no such group or key). Exec= and every other key are ignored.
std::optional<QString> desktopEntryName(const QString& path);

// The lower-cased names and bundle ids of the running applications, plus, for every "*.desktop" file
// directly inside each folder (no recursion), its lower-cased entry id (file name without ".desktop")
// and lower-cased Name. Unreadable folders and files are skipped silently. Blocks; any thread.
QSet<QString> collectAppNames(const Workspace& workspace, const QStringList& folders);

}  // namespace tc
