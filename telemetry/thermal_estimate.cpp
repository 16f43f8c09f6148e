#include "telemetry/thermal_estimate.h"

namespace tc {

ThermalTelemetry thermalEstimate(ProcessThermalState state, const QString& chipName)
{
    ThermalTelemetry t;
    double celsius = 50.0;
    switch (state) {
    case ProcessThermalState::nominal: celsius = 45.0; break;
    case ProcessThermalState::fair: celsius = 65.0; break;
    case ProcessThermalState::serious: celsius = 85.0; break;
    case ProcessThermalState::critical: celsius = 100.0; break;
    }
    t.isAvailable = true;
    t.sensors.push_back({QStringLiteral("system_thermal"), QStringLiteral("System Thermal State"), celsius,
                         ThermalSensor::SensorCategory::cpu});
    t.chipInfo = chipName + QLatin1String(kEstimatedChipSuffix);
    return t;
}

}  // namespace tc
