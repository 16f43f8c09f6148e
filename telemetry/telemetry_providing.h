#pragma once

// The source of the dashboard's telemetry: one call is one collection pass.

#include "platform/async.h"
#include "telemetry/records/snapshot_records.h"

#include <vector>

namespace tc {

class TelemetryProviding {
public:
    virtual ~TelemetryProviding() = default;

    // Eight snapshots, one per domain in the fixed order disk, memory, cpu, network, apps, energy,
    // battery, startup. Never fails; a domain that cannot be measured says so in its payload. The
    // task resumes its awaiter on the main thread.
    virtual Task<std::vector<TelemetrySnapshot>> fetchSnapshots() = 0;
};

}  // namespace tc
