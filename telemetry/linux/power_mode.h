#pragma once

// The power mode the system runs in: the power-profiles daemon's active profile on Linux, and the
// power-management tool's settings text where that tool exists.

#include <QString>

#include <optional>

namespace tc {

enum class PowerMode { lowPower, balanced, highPerformance };

// "power-saver" lowPower, "performance" highPerformance, anything else balanced.
PowerMode powerModeFromProfile(const QString& activeProfile);

// The settings text of the power-management tool: "lowpowermode 1" anywhere lowPower, else
// "highpowermode 1" highPerformance, else balanced (plain, case-sensitive substring tests).
PowerMode powerModeFromPmsetOutput(const QString& output);

// The daemon's ActiveProfile over the system bus; none without a bus or a daemon. Blocks for at most
// about a second: call it off the UI thread.
std::optional<QString> readActivePowerProfile();

// powerModeFromProfile of the daemon's answer; balanced without one.
PowerMode readPowerMode();

}  // namespace tc
