#include "telemetry/empty_telemetry_pass.h"

namespace tc {

std::vector<TelemetrySnapshot> emptyTelemetryPass()
{
    StartupTelemetry startup;
    startup.unavailableReason = QStringLiteral("No user-accessible startup items found");
    EnergyTelemetry energy;
    energy.detail = QStringLiteral("Temperature sensors unavailable.");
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
