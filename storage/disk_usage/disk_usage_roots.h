#pragma once

// Where the home breakdown looks and how large the home file system is.

#include "platform/volume_space.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace tc {

// The home folder, followed with Full Disk Access by the places of installed applications and the system: /usr (the
// distribution's packages and /usr/local), /opt, the system's Flatpak installation (/var/lib/flatpak) and the
// stored Snap packages (/var/lib/snapd/snaps: what they take on disk, where /snap holds their mounted contents).
// The user's own Flatpak installation is below the home folder. A missing one adds nothing.
QStringList diskUsageSystemFolders();
// The home, followed by `systemFolders` when includeSystemFolders.
QStringList diskUsageScanRoots(const QString& home, bool includeSystemFolders,
                               const QStringList& systemFolders = diskUsageSystemFolders());

// The figures of the file system holding `home` as df gives them (platform/volume_space.h); all 0 when they cannot
// be read. Blocks briefly: call it off the main thread.
VolumeSpace homeVolumeCapacity(const QString& home);

// The bytes a breakdown expects to count: the space in use when that is at least 2, else 1.
qint64 expectedScanBytes(qint64 usedBytes);

// scanned / expected, capped at 1.0 (0 for negative or non-finite input).
double scanFraction(qint64 scannedBytes, qint64 expectedBytes);

// The last component of a path (the detail line of a scan job).
QString lastPathComponent(const QString& path);

}  // namespace tc
