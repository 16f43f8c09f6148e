#include "ui/screens/common/cpu_figure.h"

#include "core/format.h"

#include <algorithm>
#include <cmath>

namespace tc {

std::optional<double> cpuUsePercent(const CPUTelemetry& cpu)
{
    if (!cpu.busyPercent || !std::isfinite(*cpu.busyPercent)) return std::nullopt;
    return std::clamp(*cpu.busyPercent, 0.0, 100.0);
}

QString cpuUsePercentText(double percent) { return fmt::fixed(percent, 0) + QLatin1Char('%'); }

}  // namespace tc
