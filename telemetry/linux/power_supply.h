#pragma once

// The battery of /sys/class/power_supply, turned into the power-source description and registry
// dictionaries that batteryFromDescription() reads.

#include "telemetry/linux/linux_system.h"
#include "telemetry/records/snapshot_records.h"

#include <QVariantMap>

namespace tc {

struct PowerSupplyReading {
    std::optional<QVariant> firstSource;  // nullopt: no battery
    std::optional<QVariantMap> registry;
};

// The first supply (by name) of type "Battery" whose scope is not "Device":
//  "Current Capacity" = capacity, "Max Capacity" = 100, "Is Charging" = status "Charging",
//  "Power Source State" = "AC Power" when a Mains or USB supply is online (else "Battery Power"),
//  "Time to Empty" / "Time to Full Charge" in minutes from time_to_*_now, else from energy_* and
//  power_now (or charge_* and current_now; never mixed), else -1;
//  registry: "CycleCount" (0 = missing), "DesignCapacity" and "AppleRawMaxCapacity" from
//  energy_full_design / energy_full (else charge_*) / 1000, "CapacityUnit" "mWh" for the energy
//  family and "mAh" for the charge family, "PowerDrawWatts" from power_now, else current_now x
//  voltage_now (absent when neither is readable).
PowerSupplyReading readPowerSupply(const LinuxRoots& roots);

// The battery payload of the pass: maxCapacity is the full capacity ("AppleRawMaxCapacity", not the
// percentage scale) and capacityUnit the registry's "CapacityUnit".
BatteryTelemetry collectBattery(const LinuxRoots& roots);

}  // namespace tc
