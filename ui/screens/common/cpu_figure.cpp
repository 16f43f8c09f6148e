#include "ui/screens/common/cpu_figure.h"

#include "core/format.h"

#include <cmath>

namespace tc {

std::optional<double> cpuLoadPercent(double load1, qint64 cores)
{
    if (cores <= 0) return std::nullopt;
    const double percent = load1 * 100.0 / double(cores);
    if (!std::isfinite(percent)) return std::nullopt;
    return percent;
}

std::optional<double> cpuLoadPercentOfPerCore(const QString& perCore)
{
    bool ok = false;
    const double value = perCore.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value * 100.0)) return std::nullopt;
    return value * 100.0;
}

QString cpuLoadPercentText(double percent) { return fmt::fixed(percent, 0) + QLatin1Char('%'); }

}  // namespace tc
