#pragma once

// A temperature reading estimated from a coarse thermal state, for a machine whose sensors give none.

#include "telemetry/records/thermal_records.h"

#include <QString>

namespace tc {

// The coarse thermal state of the machine (on this system estimated by LinuxThermalMonitor).
enum class ProcessThermalState { nominal, fair, serious, critical };

// The reading estimated from a thermal state: one sensor "system_thermal" "System Thermal State" (cpu) at 45 / 65
// / 85 / 100 °C for nominal / fair / serious / critical, available, chipInfo "<chipName> (estimated from thermal
// state)".
ThermalTelemetry thermalEstimate(ProcessThermalState state, const QString& chipName);

// What such a reading's chipInfo ends in after the chip's name (English, as the telemetry keeps it).
inline constexpr char kEstimatedChipSuffix[] = " (estimated from thermal state)";

}  // namespace tc
