#pragma once

// The power mode the system runs in: the power-profiles daemon's active profile.

#include <QString>

#include <optional>

namespace tc {

enum class PowerMode { lowPower, balanced, highPerformance };

// "power-saver" lowPower, "performance" highPerformance, anything else balanced.
PowerMode powerModeFromProfile(const QString& activeProfile);

// The daemon's ActiveProfile over the system bus; none without a bus or a daemon. Blocks for at most
// about a second: call it off the UI thread.
std::optional<QString> readActivePowerProfile();

// powerModeFromProfile of the daemon's answer; balanced without one.
PowerMode readPowerMode();

}  // namespace tc
