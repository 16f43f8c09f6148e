#pragma once

// The memory payload from /proc/meminfo, /proc/pressure/memory, zram statistics and one process
// table; the 50 largest processes by resident memory.

#include "telemetry/linux/linux_system.h"
#include "telemetry/linux/process_table.h"
#include "telemetry/records/snapshot_records.h"
#include "telemetry/running_application.h"

namespace tc {

// Fields of /proc/meminfo in bytes ("MemTotal: 16 kB" -> 16384); nullopt when unreadable.
std::optional<std::map<QString, qint64>> readMeminfo(const LinuxRoots& roots, int* errorNumber = nullptr);

// Pressure level: L = MemAvailable x 100 / MemTotal; above 19 nominal, below 10 critical, else
// warn. "some avg10" above 10 in <proc>/pressure/memory raises it to at least warn, "full avg10"
// above 10 to critical. nullopt without both meminfo figures.
std::optional<MemoryPressureLevel> memoryPressure(const std::map<QString, qint64>& meminfo, const LinuxRoots& roots);

// Processes above 1 MB: running applications first (under their names, the sum of all their
// processes), then every other process
// (by executable name, else comm); at most `limit`, largest first (stable). Falls back to one
// placeholder per regular application when no process could be measured.
std::vector<ProcessUsage> topMemoryProcesses(const ProcessTable& table, const RunningApplications& apps,
                                             const LinuxSystemInfo& info, int limit);

// The whole memory payload. Unreadable meminfo: free and used 0, `usage` and `compressed` reasons
// "VM statistics denied or unavailable.", swap reason "API denied or unavailable: <error>",
// pressure absent with its reason.
MemoryTelemetry collectMemory(const LinuxRoots& roots, const LinuxSystemInfo& info, const ProcessTable& table,
                              const RunningApplications& apps);

}  // namespace tc
