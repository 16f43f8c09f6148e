#pragma once

// The processors' time counters of /proc/stat and the share of that time spent busy between two readings, as top
// and mpstat compute it: busy = user + nice + system + irq + softirq + steal, total = busy + idle + iowait (guest
// time is inside user and nice already, so it is not counted twice).

#include <QByteArray>
#include <QString>

#include <optional>

namespace tc {

struct CpuTimes {
    quint64 busy = 0;   // clock ticks
    quint64 total = 0;  // clock ticks
    friend bool operator==(const CpuTimes&, const CpuTimes&) = default;
};

// The "cpu " line (all processors together) of /proc/stat text; none when it is missing or holds fewer than four
// numbers.
std::optional<CpuTimes> parseProcStatCpu(const QByteArray& text);
// Reads `path` (a /proc/stat) with a bounded read; none when it cannot be read or parsed.
std::optional<CpuTimes> readCpuTimes(const QString& path = QStringLiteral("/proc/stat"));

// busy / total between two readings, in percent (0...100); none when the total did not advance or a counter went
// back (another boot, or a reading of another machine).
std::optional<double> busyPercentBetween(const CpuTimes& before, const CpuTimes& after);

}  // namespace tc
