#pragma once

// The battery payload from a power-source description and the battery's registry properties,
// both dictionaries from text keys to typed values. A value of the wrong type counts as missing.

#include "telemetry/records/snapshot_records.h"

#include <QVariant>
#include <QVariantMap>

namespace tc {

struct BatteryRegistryValues {
    std::optional<qint64> cycleCount;
    std::optional<qint64> designCapacity;
    std::optional<qint64> healthPercentage;
};

// "CycleCount", "DesignCapacity" and the health: "BatteryHealthMaximumCapacityPercent" as it is;
// else "AppleRawMaxCapacity" / design x 100 truncated and capped at 100 (design above 0); else
// "MaxCapacity" likewise when it differs from the design capacity; else absent. Only integer values
// count. No properties: all absent.
BatteryRegistryValues readBatteryRegistry(const std::optional<QVariantMap>& properties);

// `firstSource`: the description of the first power source, nullopt when there is no source at
// all (-> BatteryTelemetry::unavailable()). A description that is not a dictionary: not available,
// "Could not read battery info". Otherwise available with "Current Capacity", "Max Capacity",
// "Is Charging", "Power Source State" == "AC Power", "Time to Empty" / "Time to Full Charge"
// (-1 = absent) and the registry values.
BatteryTelemetry batteryFromDescription(const std::optional<QVariant>& firstSource,
                                        const std::optional<QVariantMap>& registry);

}  // namespace tc
