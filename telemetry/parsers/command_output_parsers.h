#pragma once

// Readers of the output of the macOS tools the telemetry understands ("sysctl -n vm.loadavg",
// "netstat -ib", "/bin/ps -axm -o pid=,rss=,comm="). Pure functions on captured text; only finite
// numbers count.

#include "telemetry/records/process_records.h"
#include "telemetry/running_application.h"

#include <QString>

#include <vector>

namespace tc {

struct LoadAverages {
    double load1 = 0;
    double load5 = 0;
    double load15 = 0;
    friend bool operator==(const LoadAverages&, const LoadAverages&) = default;
};

// "{ 1.52 1.71 1.80 }\n" -> (1.52, 1.71, 1.80). Braces are removed, the rest split at spaces, and
// the pieces that read as finite numbers kept in order; fewer than three give (0, 0, 0).
LoadAverages parseLoadAverageOutput(const QString& output);

struct InterfaceTotals {
    double received = 0;
    double sent = 0;
    friend bool operator==(const InterfaceTotals&, const InterfaceTotals&) = default;
};

// Sums the "Ibytes" and "Obytes" columns (found by name in the first line beginning with "Name")
// over every row after it that has enough pieces and whose name does not begin with "lo"
// (case-sensitive). A piece that is not a finite number adds 0. No header or missing column:
// (0, 0). Every row counts, so an interface listed once per address counts once per row.
InterfaceTotals parseNetstatInterfaceTotals(const QString& output);

// One ProcessUsage (unit "MB", value rss / 1024) per line "pid rss path" whose value is above 1.0,
// named by the last component of the path (which may hold spaces), classified against `apps`,
// ordered by value (largest first, stable).
std::vector<ProcessUsage> parsePsProcessList(const QString& output, const RunningApplications& apps);

}  // namespace tc
