#pragma once

// Startup items of a Linux session: XDG autostart entries (login items) and the systemd user
// services that are enabled through "*.wants" folders (launch agents).

#include "telemetry/linux/linux_system.h"
#include "telemetry/records/snapshot_records.h"

#include <QStringList>

namespace tc {

// "com.example.sync.agent" -> "sync agent"; labels of at most two parts stay as they are.
QString displayNameFromLabel(const QString& label);

struct DesktopEntry;

// False when the autostart entry's OnlyShowIn/NotShowIn keeps it from starting in one of these desktops.
bool autostartEntryStartsIn(const DesktopEntry& entry, const QStringList& currentDesktops);

struct StartupFolders {
    QString configHome;           // $XDG_CONFIG_HOME
    QStringList configDirs;       // $XDG_CONFIG_DIRS
    QString systemUnitFolder;     // /etc/systemd/user
    QStringList currentDesktops;  // $XDG_CURRENT_DESKTOP, split at ":"
    QString language;             // for Name[<language>]; empty: Name
    // Where packages put unit files (a link in a ".wants" folder may name the unit without pointing at its file).
    QStringList vendorUnitFolders{QStringLiteral("/usr/local/lib/systemd/user"),
                                  QStringLiteral("/usr/lib/systemd/user")};
};

// True for systemd's own user units ("systemd-*", such as systemd-exit.service and systemd-tmpfiles-*): part of the
// service manager, never a startup item of the user's.
bool isSystemdOwnUnit(const QString& unit);

// One user service that is enabled: its unit name, its file, and whether this user enabled it (else the machine
// did, for every user).
struct EnabledUserService {
    QString unit;
    QString path;
    bool enabledByUser = false;
    friend bool operator==(const EnabledUserService&, const EnabledUserService&) = default;
};

// The user services that "systemctl --user list-unit-files --state=enabled" lists: the "*.service" links of the
// ".wants" and ".requires" folders of the configuration folders (`userConfig`, then each of `systemConfig`), each
// unit once, the user's first, in name order; a unit masked in a configuration folder (a link to /dev/null) is not
// enabled, and systemd's own units are left out. Its file: the link's target when that is a regular file, else the
// first configuration or `unitSearch` folder that holds the unit (an instance "a@b.service" falls back on its
// template "a@.service"); a unit without a file is left out. Nothing is run.
std::vector<EnabledUserService> enabledUserServices(const QString& userConfig, const QStringList& systemConfig,
                                                    const QStringList& unitSearch);

// Autostart entries of <configHome>/autostart, then of each <configDirs>/autostart (a user file
// hides the machine file of the same name): loginItem, name = Name[language] as the desktop shows it
// (localizedName; else the file's id), path = first word of Exec, disabled by Hidden=true or
// X-GNOME-Autostart-enabled=false; entries that this desktop does not start (OnlyShowIn without any of
// currentDesktops, NotShowIn with one of them) are left out. Then the enabled user services
// (enabledUserServices of <configHome>/systemd/user and of systemUnitFolder and each <configDirs>/systemd/user):
// launchAgent, name = displayNameFromLabel(unit without ".service"), path = first program of ExecStart, bundle id
// = that label when it holds a ".". Nothing found while an existing folder could not be listed: not available,
// "Startup items could not be read.".
StartupTelemetry collectStartupItems(const StartupFolders& folders);

}  // namespace tc
