#pragma once

// Readers of the output of the other system's tools the telemetry understands: "netstat -ib" and "pmset -g".
// Pure functions on captured text, tested on fixture text; this system's counters and power mode are read in
// telemetry/linux/ and never fed to these readers. Only finite numbers count.

#include "telemetry/linux/network_collector.h"
#include "telemetry/linux/power_mode.h"

#include <QString>

namespace tc {

// Sums the "Ibytes" and "Obytes" columns (found by name in the first line beginning with "Name")
// over every row after it that has enough pieces and whose name does not begin with "lo"
// (case-sensitive). A piece that is not a finite number adds 0. No header or missing column:
// (0, 0). Every row counts, so an interface listed once per address counts once per row.
InterfaceTotals parseNetstatInterfaceTotals(const QString& output);

// The power-management tool's settings text: "lowpowermode 1" anywhere lowPower, else "highpowermode 1"
// highPerformance, else balanced (plain, case-sensitive substring tests).
PowerMode powerModeFromPmsetOutput(const QString& output);

}  // namespace tc
