#pragma once

// The three derived views of each metric, computed afresh from the dashboard's latest snapshots, the
// current profile's expected application count and the network counts: a numeric value in the metric's
// fixed unit, a health status and a short display text. Nothing is stored.
//
// Units: percent for cpu, memory, battery, diskUsed; °C for temperature; seconds for uptime; binary
// gigabytes (2^30 bytes) for diskFree, sessionDown, sessionUp; binary megabytes per second for
// networkDown, networkUp, peakSpeed; plain counts for the rest.

#include "monitoring/config/monitor_config.h"
#include "telemetry/records/snapshot_records.h"

#include <QString>

#include <map>
#include <optional>

namespace tc {

class UptimeSource;

using SnapshotMap = std::map<Domain, TelemetrySnapshot>;

// The metric's value; none when the snapshot of its domain is missing (or holds another domain's
// payload), when the payload marks it unavailable, or, for the four network counts, when the context
// lacks the count. uptime always has a value (from `uptime`).
std::optional<double> currentValue(MetricKind kind, const SnapshotMap& snapshots, const MonitorContext& context,
                                   const UptimeSource& uptime);

// The health status; unknown when the value or snapshot it needs is missing. `expectedAppCount` is the
// current profile's (only apps reads it). The network counts read `context`; others ignore it.
DomainStatus status(MetricKind kind, const SnapshotMap& snapshots, qint64 expectedAppCount,
                    const MonitorContext& context, const UptimeSource& uptime);

// The display text; none exactly when there is no value. A value that is not finite or does not fit a
// 64-bit integer where it must be rounded or truncated shows "—" (with the "%", "°C" or "/s" the text
// carries).
std::optional<QString> formattedValue(MetricKind kind, const SnapshotMap& snapshots, const MonitorContext& context,
                                      const UptimeSource& uptime);

// "1d 1h", "1h 0m", "59m" from a duration in seconds (truncated); "—" when it is not finite or beyond
// the 64-bit range.
QString formatUptime(double seconds);

}  // namespace tc
