#include "platform/cpu_times.h"

#include <QFile>

#include <algorithm>

namespace tc {

std::optional<CpuTimes> parseProcStatCpu(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("cpu ")) continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // cpu user nice system idle [iowait irq softirq steal guest guest_nice]
        quint64 values[8] = {};
        int count = 0;
        for (int i = 1; i < fields.size() && count < 8; ++i, ++count) {
            bool ok = false;
            values[count] = fields[i].toULongLong(&ok);
            if (!ok) return std::nullopt;
        }
        if (count < 4) return std::nullopt;
        const quint64 idle = values[3] + values[4];  // idle + iowait
        quint64 busy = 0;
        for (int i : {0, 1, 2, 5, 6, 7}) busy += values[i];
        return CpuTimes{busy, busy + idle};
    }
    return std::nullopt;
}

std::optional<CpuTimes> readCpuTimes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The "cpu " line comes first; a machine with thousands of processors still has it in the first block.
    return parseProcStatCpu(file.read(64 * 1024));
}

std::optional<double> busyPercentBetween(const CpuTimes& before, const CpuTimes& after)
{
    if (after.total <= before.total || after.busy < before.busy) return std::nullopt;
    const double total = double(after.total - before.total);
    const double busy = double(after.busy - before.busy);
    return std::clamp(busy / total * 100.0, 0.0, 100.0);
}

}  // namespace tc
