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
};

// Autostart entries of <configHome>/autostart, then of each <configDirs>/autostart (a user file
// hides the machine file of the same name): loginItem, name = Name (else the file's id), path =
// first word of Exec, disabled by Hidden=true or X-GNOME-Autostart-enabled=false; entries that
// this desktop does not start (OnlyShowIn without any of currentDesktops, NotShowIn with one of
// them) are left out. Then the units linked from "*.wants" of <configHome>/systemd/user and of
// systemUnitFolder, each unit once (the user's folder first): launchAgent, name =
// displayNameFromLabel(unit without ".service"), path = first program of ExecStart, bundle id =
// that label when it holds a ".", disabled when masked. Nothing found while an existing folder
// could not be listed: not available, "Startup items could not be read.".
StartupTelemetry collectStartupItems(const StartupFolders& folders);

}  // namespace tc
