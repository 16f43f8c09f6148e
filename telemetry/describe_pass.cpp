#include "core/format.h"
#include "telemetry/live_telemetry_provider.h"

namespace tc {

namespace {

QString bytes(qint64 v, fmt::ByteStyle style = fmt::ByteStyle::file) { return fmt::byteCount(v, style); }

QString optionalBytes(const std::optional<qint64>& v)
{
    return v ? bytes(*v, fmt::ByteStyle::memory) : QStringLiteral("unknown");
}

struct Describer {
    QStringList& lines;

    void operator()(const DiskTelemetry& d) const
    {
        lines << QStringLiteral("disk: %1 free of %2%3")
                     .arg(bytes(d.freeBytes), bytes(d.totalBytes),
                          d.unavailableReason ? QStringLiteral(" (") + d.unavailableReason->english() + QLatin1Char(')')
                                              : QString());
    }
    void operator()(const MemoryTelemetry& m) const
    {
        lines << QStringLiteral("memory: %1 used of %2, compressed %3, swap %4, pressure %5, %6 processes")
                     .arg(bytes(m.usedBytes, fmt::ByteStyle::memory), bytes(m.totalBytes, fmt::ByteStyle::memory),
                          optionalBytes(m.compressedBytes), optionalBytes(m.swapUsedBytes),
                          m.pressureLevel ? rawText(*m.pressureLevel) : QStringLiteral("unknown"),
                          QString::number(m.topProcesses.size()));
        if (auto top = m.topProcess())
            lines << QStringLiteral("  largest: %1 %2").arg(top->name, top->formattedValue());
    }
    void operator()(const CPUTelemetry& c) const
    {
        lines << QStringLiteral("cpu: load %1 %2 %3, %4 cores, %5 processes")
                     .arg(fmt::fixed(c.load1, 2), fmt::fixed(c.load5, 2), fmt::fixed(c.load15, 2),
                          QString::number(c.coreCount), QString::number(c.topProcesses.size()));
    }
    void operator()(const NetworkTelemetry& n) const
    {
        lines << QStringLiteral("network: down %1/s, up %2/s, received %3")
                     .arg(bytes(fmt::truncToInt64(n.downRateBytesPerSec).value_or(0)),
                          bytes(fmt::truncToInt64(n.upRateBytesPerSec).value_or(0)),
                          n.totalReceivedBytes ? bytes(fmt::truncToInt64(*n.totalReceivedBytes).value_or(0))
                                               : QStringLiteral("(first pass)"));
    }
    void operator()(const AppsTelemetry& a) const
    {
        QStringList names;
        for (const auto& app : a.runningApps) names << app.name;
        lines << QStringLiteral("apps: %1 running%2")
                     .arg(QString::number(a.runningApps.size()),
                          names.isEmpty() ? QString()
                                          : QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    void operator()(const EnergyTelemetry& e) const
    {
        lines << QStringLiteral("energy: %1").arg(e.detail.english());
        if (e.thermalData) {
            for (const auto& s : e.thermalData->sensors)
                lines << QStringLiteral("  %1 (%2): %3 °C").arg(s.name, s.id, fmt::fixed(s.temperature, 1));
        }
    }
    void operator()(const BatteryTelemetry& b) const
    {
        if (!b.isAvailable) {
            lines << QStringLiteral("battery: unavailable (%1)")
                         .arg(b.unavailableReason.value_or(LookedUpText()).english());
            return;
        }
        lines << QStringLiteral("battery: %1%%2%3")
                     .arg(b.currentCapacity ? QString::number(*b.currentCapacity) : QStringLiteral("?"),
                          b.isCharging ? QStringLiteral(", charging") : QString(),
                          b.timeRemainingText() ? QStringLiteral(", ") + *b.timeRemainingText() : QString());
    }
    void operator()(const StartupTelemetry& s) const
    {
        lines << QStringLiteral("startup: %1 items, %2 enabled%3")
                     .arg(QString::number(s.items.size()), QString::number(countEnabledStartupItems(s.items)),
                          s.unavailableReason ? QStringLiteral(" (") + s.unavailableReason->english() + QLatin1Char(')')
                                              : QString());
    }
};

}  // namespace

QString describePass(const std::vector<TelemetrySnapshot>& snapshots)
{
    QStringList lines;
    for (const auto& snapshot : snapshots) std::visit(Describer{lines}, snapshot);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tc
