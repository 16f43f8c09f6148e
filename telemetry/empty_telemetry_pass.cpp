#include "telemetry/empty_telemetry_pass.h"

namespace tc {

std::vector<TelemetrySnapshot> emptyTelemetryPass()
{
    StartupTelemetry startup;
    startup.unavailableReason = LookedUpText("telemetry.startup.noneFound");
    EnergyTelemetry energy;
    energy.detail = LookedUpText("telemetry.thermal.sensorsUnavailable");
    return {DiskTelemetry{},
            MemoryTelemetry{},
            CPUTelemetry{},
            NetworkTelemetry{},
            AppsTelemetry{},
            energy,
            BatteryTelemetry::unavailable(),
            startup};
}

}  // namespace tc
