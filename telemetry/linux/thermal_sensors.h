#pragma once

// Temperature sensors of hwmon (or, without any hwmon sensor, of the thermal zones), discovered
// once when the monitor is made and read on every pass; and the energy payload made from them. With no
// sensor answering, the reading is estimated from the load and the processor's throttling (marked as an
// estimate in chipInfo), so a reading always succeeds.

#include "telemetry/linux/linux_system.h"
#include "telemetry/records/snapshot_records.h"
#include "telemetry/thermal_estimate.h"

#include <mutex>

namespace tc {

class LinuxThermalMonitor {
public:
    struct SensorSource {
        QString id;    // "<chip>/tempN", "#2" after a repeated chip name
        QString name;  // the label, else the chip name
        ThermalSensor::SensorCategory category = ThermalSensor::SensorCategory::other;
        QString inputPath;          // millidegrees
        QString runtimeStatusPath;  // the device's power/runtime_status (may not exist)
    };

    // Discovers the sensors below roots.sys and names the processor (processorOf(roots)). `onlineCores` weighs the
    // load of the estimate.
    explicit LinuxThermalMonitor(const LinuxRoots& roots, qint64 onlineCores = 1);

    const std::vector<SensorSource>& sources() const { return sources_; }
    // The processor's name, the chipInfo of every reading ("AMD Ryzen 7 5800X 8-Core Processor").
    const QString& processorName() const { return processorName_; }

    // Reads every discovered sensor whose device is not suspended; readings outside (0, 150) °C are
    // left out. No sensor answering: the estimate of estimatedThermalState (thermalEstimate). chipInfo is the
    // processor's name.
    ThermalTelemetry readTelemetry() const;

    // The thermal state without sensors, first rule that applies: a processor cooling device of the thermal
    // framework at its highest state: critical; one above its lowest state, or a processor throttle count
    // (<sys>/devices/system/cpu/cpu*/thermal_throttle/*_throttle_count) that rose since the previous call:
    // serious; a one-minute load of at least one per online core: fair; else nominal.
    ProcessThermalState estimatedThermalState() const;

private:
    LinuxRoots roots_;
    qint64 onlineCores_ = 1;
    std::vector<SensorSource> sources_;
    QString processorName_;
    mutable std::mutex throttleMutex_;
    mutable std::optional<quint64> lastThrottleCount_;
};

// The category of a hwmon chip name: coretemp, k10temp cpu; amdgpu, nouveau gpu; nvme, drivetemp
// ssd; jc42 memory; BAT* battery; else other.
ThermalSensor::SensorCategory categoryOfChip(const QString& chip);

// Energy payload: the thermal reading with its one-line verdict by thermalLevel; without an
// available reading (never from LinuxThermalMonitor), not available, no thermal data,
// "Temperature sensors unavailable.".
EnergyTelemetry energyFromThermal(const ThermalTelemetry& thermal);

}  // namespace tc
