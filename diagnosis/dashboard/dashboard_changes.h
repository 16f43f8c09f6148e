#pragma once

// Whether a refresh pass differs enough from the published one to publish it, and the compact state
// summary a publishing pass hands to the log.

#include "core/state_snapshot.h"
#include "telemetry/records/snapshot_records.h"

#include <map>
#include <vector>

namespace tc::dashboard {

using SnapshotMap = std::map<Domain, TelemetrySnapshot>;

// True when the maps have the same domains and no domain changed beyond its tolerance: disk free bytes by
// more than 10,000,000; memory free bytes by more than total/100 or a different pressure level; load1 by
// more than 0.1; a network rate by more than 10,000 bytes/s; the thermal level; battery charge or charging
// state. Applications and startup entries always count as changed. A NaN difference counts as unchanged.
bool snapshotsUnchanged(const SnapshotMap& oldMap, const SnapshotMap& newMap);

// True when the lists have the same length and, position by position, the same domain and status.
bool reportStatusesUnchanged(const std::vector<DomainReport>& oldReports, const std::vector<DomainReport>& newReports);

// The five parts of a state snapshot built from `snapshots` (the network part is always absent). The CPU
// part's usagePercent is load per core x 100 and may exceed 100; the disk part's usedPercent is a fraction.
struct CapturedState {
    std::optional<StateSnapshot::CPUState> cpu;
    std::optional<StateSnapshot::MemoryState> memory;
    std::optional<StateSnapshot::DiskState> disk;
    std::optional<StateSnapshot::NetworkState> network;
    std::optional<StateSnapshot::BatteryState> battery;
};
CapturedState buildCapturedState(const SnapshotMap& snapshots);

// Hands buildCapturedState(snapshots) to the shared logger without waiting.
void captureState(const SnapshotMap& snapshots);

}  // namespace tc::dashboard
