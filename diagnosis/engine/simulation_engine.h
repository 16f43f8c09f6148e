#pragma once

// Estimates of what a suggested action would free, from one telemetry snapshot. Pure; no state.

#include "telemetry/records/snapshot_records.h"

#include <optional>

namespace tc {

enum class ActionKind {
    reviewLargeFolders,
    openStorageManagement,
    cleanDerivedData,
    quitUnusedApps,
    restartMemoryHog,
    inspectCPUHogs,
    inspectNetworkTraffic,
    pauseDownloads,
    reviewRunningApps,
};

struct SimulationEngine {
    // reviewLargeFolders / cleanDerivedData need a disk snapshot, quitUnusedApps / restartMemoryHog a
    // memory snapshot (process values in MB become GiB / 1024); absent for the other kinds and for a
    // snapshot of another domain. The notes are fixed English sentences.
    std::optional<SimulationImpact> estimate(ActionKind kind, const TelemetrySnapshot& snapshot) const;
};

}  // namespace tc
