#pragma once

// The one CPU figure the screens show: the share of processor time spent busy over the last refresh interval (busy
// / total time of /proc/stat, as top and mpstat give it), so the dashboard, the performance and the applications
// screens and the tray say the same thing the same way. Load averages are no share of time: they appear only
// labelled as load.

#include "telemetry/records/snapshot_records.h"

#include <QString>

#include <optional>

namespace tc {

// The busy share in percent (0...100); none when it was not measured or is not finite.
std::optional<double> cpuUsePercent(const CPUTelemetry& cpu);
// "57%" (whole percent).
QString cpuUsePercentText(double percent);

}  // namespace tc
