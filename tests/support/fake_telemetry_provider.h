#pragma once

// A TelemetryProviding for tests: hands out the snapshots it was given and counts the passes.

#include "telemetry/empty_telemetry_pass.h"
#include "telemetry/telemetry_providing.h"

namespace tc {

class FakeTelemetryProvider final : public TelemetryProviding {
public:
    FakeTelemetryProvider() = default;
    explicit FakeTelemetryProvider(std::vector<TelemetrySnapshot> snapshots) : snapshots(std::move(snapshots)) {}

    // What the next pass returns (may be changed between passes).
    std::vector<TelemetrySnapshot> snapshots;
    // Passes run so far.
    int fetchCount = 0;

    Task<std::vector<TelemetrySnapshot>> fetchSnapshots() override
    {
        ++fetchCount;
        co_return snapshots;
    }
};

}  // namespace tc
