#pragma once

// Turns the telemetry of one refresh into the parts of a logger state snapshot and captures it. Used by the
// dashboard store after each published refresh.

#include "core/state_snapshot.h"
#include "telemetry/records/snapshot_records.h"

#include <map>

namespace tc {

class TesmirLogger;

// The five parts built from one refresh; a part is absent when its domain is missing (network is always absent).
struct StateSnapshotParts {
    std::optional<StateSnapshot::CPUState> cpu;
    std::optional<StateSnapshot::MemoryState> memory;
    std::optional<StateSnapshot::DiskState> disk;
    std::optional<StateSnapshot::NetworkState> network;
    std::optional<StateSnapshot::BatteryState> battery;
};

// usagePercent = the busy share of processor time (CPUTelemetry::busyPercent, 0 when not measured); no temperature;
// the first five processes of the list.
StateSnapshot::CPUState cpuState(const CPUTelemetry& cpu);
// Used, total, compressed and swap in GiB (0 when absent); the pressure level's raw text; the first five processes.
StateSnapshot::MemoryState memoryState(const MemoryTelemetry& memory);
// Total, free and used (DiskTelemetry::used) in GiB; usedPercent = used / (used + free) as a fraction, as df's "Use%";
// 0 when total <= 0.
StateSnapshot::DiskState diskState(const DiskTelemetry& disk);
// Current capacity as percentage (0 when absent), charging and plugged-in flags, health and cycle count.
StateSnapshot::BatteryState batteryState(const BatteryTelemetry& battery);

StateSnapshotParts stateSnapshotParts(const std::map<Domain, TelemetrySnapshot>& snapshots);

// Hands the parts of `snapshots` to logger.captureStateSnapshot (returns at once).
void captureStateSnapshot(TesmirLogger& logger, const std::map<Domain, TelemetrySnapshot>& snapshots);

}  // namespace tc
