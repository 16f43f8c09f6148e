#pragma once

// Startup items from launch-agent property lists: each "*.plist" file of a folder whose top level is a
// dictionary (XML or binary form) becomes one StartupItem. Files are only read, never run.

#include "core/security/plist_reader.h"
#include "telemetry/records/process_records.h"

#include <optional>
#include <vector>

namespace tc {

// The item of one parsed property list named `fileName`:
//  - label: the "Label" text, else the file name with every ".plist" removed;
//  - name: displayNameFromLabel(label); bundleIdentifier: the label when it holds a ".";
//  - path: the "Program" text when present; else the first string of the "ProgramArguments" array when that
//    array is not empty and holds only strings; else absent;
//  - isEnabled: false only when "Disabled" is the boolean true or a number equal to 1;
//  - source as given, canToggle false, a fresh id.
StartupItem launchAgentItem(const QString& fileName, const plist::Dictionary& dictionary,
                            StartupItem::StartupSource source);

// The item of <folderPath>/<fileName>: nothing unless the name ends with ".plist" (case-sensitive)
// and the file is a regular file of at most 1 MiB (opened without blocking, so a FIFO never hangs)
// holding a property list whose top level is a dictionary.
std::optional<StartupItem> readLaunchAgentEntry(const QString& fileName, const QString& folderPath,
                                                StartupItem::StartupSource source);

// The items of a folder's entries (not recursive) in the order the listing gives them. A missing or
// unlistable folder gives an empty list; nothing is logged.
std::vector<StartupItem> scanLaunchAgentFolder(const QString& folderPath, StartupItem::StartupSource source);

}  // namespace tc
