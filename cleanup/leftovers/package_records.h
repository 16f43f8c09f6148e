#pragma once

// What the package systems of this machine say about installed and removed programs, read from their own records:
// dpkg's installed list (/var/lib/dpkg/status) and its log of removals (/var/log/dpkg.log*), the installed snaps
// (/snap, snapd's snaps folder), and the installed Flatpak applications of every installation Flatpak itself uses
// (its user installation, the system one, those configured in /etc/flatpak/installations.d, or `flatpak list`).
// The leftover scan judges a folder only by the package system that owns its name, and only when that system's
// records can be read. Every root is injectable so that tests read fixture trees.
//
// Every file is read without blocking on a FIFO or device and up to a fixed size; nothing here writes.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tc {

class CommandRunning;
class ToolEnvironment;

struct PackageSystemRoots {
    QString dpkgStatus;                 // /var/lib/dpkg/status
    QString dpkgLogFolder;              // /var/log: dpkg.log, dpkg.log.1, dpkg.log.N.gz
    QString snapMountFolder;            // /snap: one folder per installed snap
    QString snapdSnapsFolder;           // /var/lib/snapd/snaps: "<name>_<revision>.snap" per installed revision
    QString flatpakUserInstallation;    // $FLATPAK_USER_DIR, else $XDG_DATA_HOME/flatpak
    QString flatpakSystemInstallation;  // $FLATPAK_SYSTEM_DIR, else /var/lib/flatpak
    QString flatpakInstallationsConf;   // /etc/flatpak/installations.d: more installations, "Path=" of each
    QString flatpakProgram;             // /usr/bin/flatpak, asked with `flatpak list --app` when it is there

    // This machine's places, with the Flatpak variables and XDG_DATA_HOME of `tools`.
    static PackageSystemRoots system(const ToolEnvironment& tools);
};

// One package system's answer. Names are as the system writes them (dpkg's are lower case).
struct PackageRecords {
    bool readable = false;  // the installed list could be read: the answer below is complete
    QSet<QString> installed;
    QSet<QString> removed;  // dpkg only: packages its log records as removed or purged (maybe installed again)
    // dpkg only: packages in the "config-files" state, removed with their configuration deliberately kept.
    QSet<QString> configKept;
};

// dpkg: readable when the status file can be read. A package counts as installed in every state but
// "not-installed" and "config-files" (a half-installed or unpacked package is not gone).
PackageRecords readDpkgRecords(const QString& statusPath, const QString& logFolder);
// Snap: readable when snapd's snaps folder can be listed (snapd is installed); installed are the snaps it holds
// and the folders of the mount folder.
PackageRecords readSnapRecords(const PackageSystemRoots& roots);
// Flatpak: the application ids of every installation's "app" folder, with those `flatpak list --app` names when
// `runner` is given and the program is there. Unreadable when an installation exists whose applications cannot be
// listed (and the program did not answer), or when there is neither the program nor any installation.
PackageRecords readFlatpakRecords(const PackageSystemRoots& roots, CommandRunning* runner);

// Building blocks, public for tests.
QSet<QString> parseDpkgInstalled(const QByteArray& status);
// The packages of a status file in the "config-files" state ("deinstall ok config-files").
QSet<QString> parseDpkgConfigKept(const QByteArray& status);
QSet<QString> parseDpkgRemovals(const QByteArray& log);
// The "Path=" values of an installations.d file (absolute paths only).
QStringList parseFlatpakInstallationPaths(const QByteArray& conf);
// A gzip file's content, up to `cap` bytes once decompressed; empty on any failure (the file is read like every
// other: regular files only, never blocking).
QByteArray readGzipFile(const QString& path, qint64 cap);

}  // namespace tc
