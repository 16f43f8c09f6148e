#pragma once

// The user's running desktop applications: the user's processes matched to installed desktop
// entries, and the RunningApp list of the apps payload.

#include "telemetry/linux/desktop_entry.h"
#include "telemetry/linux/process_table.h"
#include "telemetry/records/process_records.h"
#include "telemetry/running_application.h"

#include <set>

namespace tc {

// The desktop-entry id named by a systemd unit of the form "app-<launcher>-<id>-<n>.scope" or
// "app-<launcher>-<id>@<x>.service" ("\x2d" read as "-"), chosen among `knownIds` (the longest
// matching tail wins). nullopt when the unit is of neither form or names no known id.
std::optional<QString> desktopIdFromUnit(const QString& unit, const std::set<QString>& knownIds);

// Matches the processes of `info.uid` to `entries`: by the app unit of /proc/<pid>/cgroup, else by
// the basename of the executable (or of argv[0]) equal to that of TryExec or of Exec's first word;
// the name match skips Terminal=true and NoDisplay=true entries and interpreters (python3, sh, ...).
// One application per entry, from its earliest process, with every matched process in `pids` (launch date = btime + starttime / ticks);
// name = localised Name, bundle id = desktop-entry id, accessory when NoDisplay=true, never active.
// In the order of their launch, earliest first.
RunningApplications matchRunningApplications(const ProcessTable& table, const std::vector<DesktopEntry>& entries,
                                             const LinuxRoots& roots, const LinuxSystemInfo& info,
                                             const QString& language);

// RunningApp records of the visible (not prohibited) applications, latest activation first
// (stable; applications without a date last). The active one takes `now` as its activation date.
std::vector<RunningApp> collectRunningApps(const RunningApplications& apps, const QDateTime& now);

}  // namespace tc
