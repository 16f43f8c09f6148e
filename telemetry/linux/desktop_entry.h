#pragma once

// XDG desktop entries (applications and autostart entries): the "[Desktop Entry]" group of a
// .desktop file, the tokenising of an Exec line (never run, never expanded), and a catalogue of the
// installed applications that is re-read only when one of its folders changes.

#include "telemetry/linux/linux_system.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tc {

struct DesktopEntry {
    QString id;                         // desktop-entry id ("org.example.App")
    std::map<QString, QString> values;  // keys of [Desktop Entry], localised keys included

    std::optional<QString> value(const QString& key) const;
    bool boolValue(const QString& key) const;  // "true" (exactly) -> true
    // Name[<language>] (also Name[<lang>] of "<lang>_<COUNTRY>") else Name; nullopt without both.
    std::optional<QString> localizedName(const QString& language) const;
};

// Parses the "[Desktop Entry]" group of a desktop file; other groups, comments and lines without
// "=" are ignored. nullopt when there is no such group.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QString& id);

// Reads a desktop file through readSmallRegularFile (no FIFO can hang, 1 MiB cap).
std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QString& id);

// The words of an Exec/ExecStart line under the desktop-entry quoting rules: unquoted spaces
// separate words, double quotes group, a backslash escapes the next character. Field codes are left
// as they are. Nothing is executed or expanded.
QStringList tokenizeCommandLine(const QString& line);

// The installed applications (Type=Application, not Hidden) of the "applications" folders of the
// given data folders, user folder first: an id found earlier hides later ones.
class DesktopEntryCatalogue {
public:
    explicit DesktopEntryCatalogue(QStringList dataFolders);

    // The entries, re-read when the modification time of any scanned folder changed. Thread-safe.
    std::vector<DesktopEntry> entries();

private:
    struct Scan {
        std::map<QString, qint64> folderTimes;  // folder path -> mtime (ns)
        std::vector<DesktopEntry> entries;
    };
    std::map<QString, qint64> currentFolderTimes() const;

    QStringList dataFolders_;
    std::mutex mutex_;
    std::optional<Scan> cache_;
};

}  // namespace tc
