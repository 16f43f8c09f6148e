#pragma once

// The panel telemetry cache: the last published payloads of seven domains (all but disk, which has no JSON form) in
// panel-telemetry.json of the reports folder, so the screens show the last known values at start. The file is the
// only state. Main thread, synchronous; every failure is silent (a bad file loads as nothing, a failed save keeps the
// previous file).

#include "telemetry/records/snapshot_records.h"

#include <QJsonObject>

#include <map>
#include <optional>

namespace tc {

class ReportsFolder;

namespace TelemetryCache {

struct Snapshot {
    std::optional<CPUTelemetry> cpu;
    std::optional<MemoryTelemetry> memory;
    std::optional<NetworkTelemetry> network;
    std::optional<AppsTelemetry> apps;
    std::optional<EnergyTelemetry> energy;
    std::optional<BatteryTelemetry> battery;
    std::optional<StartupTelemetry> startup;

    // Present payloads only; no nulls.
    QJsonObject toJson() const;
    // A missing or null key gives an absent payload; other keys are ignored; any payload that fails to decode
    // makes the whole record unreadable.
    static std::optional<Snapshot> fromJson(const QJsonObject& object);
};

// The report name of the cache file ("panel-telemetry").
inline constexpr const char* kReportName = "panel-telemetry";

// Writes the payloads of `snapshots` (disk skipped) to the cache file of `folder`.
void save(const ReportsFolder& folder, const std::map<Domain, TelemetrySnapshot>& snapshots);
// One entry per payload in the cache file of `folder`, never disk; empty when there is no usable file.
std::map<Domain, TelemetrySnapshot> load(const ReportsFolder& folder);

// The same on the application's reports folder.
void save(const std::map<Domain, TelemetrySnapshot>& snapshots);
std::map<Domain, TelemetrySnapshot> load();

}  // namespace TelemetryCache
}  // namespace tc
