#pragma once

// The one CPU figure the screens show: the one-minute load as a share of the processors' capacity (the load per
// core, as a percentage), so the dashboard, the performance and the applications screens say the same thing the
// same way. Load averages themselves appear only where they are labelled as such (the CPU domain's details).

#include <QString>

#include <optional>

namespace tc {

// load1 / cores x 100; none without cores or when the result is not finite.
std::optional<double> cpuLoadPercent(double load1, qint64 cores);
// From the load per core as a CPU report writes it ("0.57"); none when it is no finite number.
std::optional<double> cpuLoadPercentOfPerCore(const QString& perCore);
// "57%" (whole percent).
QString cpuLoadPercentText(double percent);

}  // namespace tc
