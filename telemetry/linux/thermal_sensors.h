#pragma once

// Temperature sensors of hwmon (or, without any hwmon sensor, of the thermal zones), discovered
// once when the monitor is made and read on every pass; and the energy payload made from them.

#include "telemetry/linux/linux_system.h"
#include "telemetry/records/snapshot_records.h"

#include <mutex>

namespace tc {

class LinuxThermalMonitor {
public:
    struct SensorSource {
        QString id;           // "<chip>/tempN", "#2" after a repeated chip name
        QString name;         // the label, else the chip name
        ThermalSensor::SensorCategory category = ThermalSensor::SensorCategory::other;
        QString inputPath;    // millidegrees
        QString runtimeStatusPath;  // the device's power/runtime_status (may not exist)
    };

    // Discovers the sensors below roots.sys and the chip from <proc>/cpuinfo "model name" and
    // <sys>/class/dmi/id/product_name.
    explicit LinuxThermalMonitor(const LinuxRoots& roots);

    const std::vector<SensorSource>& sources() const { return sources_; }
    ChipType chipType() const { return chipType_; }

    // Reads every discovered sensor whose device is not suspended; readings outside (0, 150) °C are
    // left out. No sensor answering: not available, "No temperature sensors found.".
    ThermalTelemetry readTelemetry() const;

private:
    std::vector<SensorSource> sources_;
    ChipType chipType_ = ChipType::unknown;
};

// The category of a hwmon chip name: coretemp, k10temp cpu; amdgpu, nouveau gpu; nvme, drivetemp
// ssd; jc42 memory; BAT* battery; else other.
ThermalSensor::SensorCategory categoryOfChip(const QString& chip);

// Energy payload: the thermal reading with its one-line verdict by thermalLevel; without an
// available reading, not available, no thermal data, "Temperature sensors unavailable.".
EnergyTelemetry energyFromThermal(const ThermalTelemetry& thermal);

}  // namespace tc
