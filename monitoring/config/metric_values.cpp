#include "monitoring/config/metric_values.h"

#include "core/format.h"
#include "core/l10n.h"
#include "platform/system_uptime.h"

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

constexpr double kGiB = 1073741824.0;  // 2^30
constexpr double kMiB = 1048576.0;     // 2^20
const QString kDash = QStringLiteral("—");

template <class Payload> const Payload* payload(const SnapshotMap& snapshots, Domain domain)
{
    const auto it = snapshots.find(domain);
    if (it == snapshots.end()) return nullptr;
    return std::get_if<Payload>(&it->second);
}

std::optional<double> highestTemperature(const std::vector<ThermalSensor>& sensors)
{
    std::optional<double> highest;
    for (const ThermalSensor& s : sensors) {
        if (!highest || s.temperature > *highest) highest = s.temperature;
    }
    return highest;
}

std::optional<double> count(const std::optional<qint64>& n)
{
    if (!n) return std::nullopt;
    return double(*n);
}

double ratio(double load, qint64 cores) { return cores > 0 ? load / double(cores) : load; }

QString percentText(double v)
{
    const auto n = fmt::roundToInt64(v);
    return (n ? QString::number(*n) : kDash) + QStringLiteral("%");
}

QString truncatedText(double v)
{
    const auto n = fmt::truncToInt64(v);
    return n ? QString::number(*n) : kDash;
}

QString byteText(double bytes, unsigned units)
{
    const auto n = fmt::truncToInt64(bytes);
    return n ? fmt::byteCount(*n, fmt::ByteStyle::file, units) : kDash;
}

// The estimated thermal state, marked as an estimate ("Normal (estimated)"); none without an estimate.
std::optional<QString> estimatedThermalText(const SnapshotMap& snapshots)
{
    const auto* e = payload<EnergyTelemetry>(snapshots, Domain::energy);
    if (!e || !e->isAvailable || !e->thermalData || !e->thermalData->isEstimated()) return std::nullopt;
    const int level = ThermalTelemetry::thermalLevel(e->thermalData->sensors);
    const char* key = level == 0   ? "metric.temperature.estimatedNormal"
                      : level == 1 ? "metric.temperature.estimatedWarm"
                                   : "metric.temperature.estimatedHot";
    return L10n::string(QString::fromLatin1(key));
}

// A reading that failed (statvfs refused, no volume) is no reading: not 0 bytes free.
bool diskReadable(const DiskTelemetry& disk) { return !disk.unavailableReason && disk.totalBytes > 0; }

DomainStatus diskStatus(const DiskTelemetry& disk)
{
    if (!diskReadable(disk)) return DomainStatus::unknown;
    const double f = disk.freeShare();
    if (f > 0.2) return DomainStatus::green;
    if (f > 0.1) return DomainStatus::yellow;
    return DomainStatus::red;
}

}  // namespace

std::optional<double> currentValue(MetricKind kind, const SnapshotMap& snapshots, const MonitorContext& context,
                                   const UptimeSource& uptime)
{
    using K = MetricKind;
    switch (kind) {
    case K::cpu:
        // The busy share of processor time (top's and mpstat's figure), never the load average.
        if (const auto* cpu = payload<CPUTelemetry>(snapshots, Domain::cpu);
            cpu && cpu->busyPercent && std::isfinite(*cpu->busyPercent))
            return std::clamp(*cpu->busyPercent, 0.0, 100.0);
        return std::nullopt;
    case K::memory:
        if (const auto* m = payload<MemoryTelemetry>(snapshots, Domain::memory))
            return m->totalBytes > 0 ? double(m->usedBytes) / double(m->totalBytes) * 100.0 : 0.0;
        return std::nullopt;
    case K::temperature:
        // A temperature only where a sensor was read: an estimate has none (its stand-in sensor is no reading).
        if (const auto* e = payload<EnergyTelemetry>(snapshots, Domain::energy)) {
            if (e->isAvailable && e->thermalData && !e->thermalData->isEstimated())
                return highestTemperature(e->thermalData->sensors);
        }
        return std::nullopt;
    case K::battery:
        if (const auto* b = payload<BatteryTelemetry>(snapshots, Domain::battery)) {
            if (b->isAvailable && b->currentCapacity) return double(*b->currentCapacity);
        }
        return std::nullopt;
    case K::apps:
        if (const auto* a = payload<AppsTelemetry>(snapshots, Domain::apps)) return double(a->runningApps.size());
        return std::nullopt;
    case K::heavyApps:
        if (const auto* m = payload<MemoryTelemetry>(snapshots, Domain::memory)) {
            const auto heavy = std::count_if(m->topProcesses.begin(), m->topProcesses.end(),
                                             [](const ProcessUsage& p) { return p.value && *p.value > 500; });
            return double(heavy);
        }
        return std::nullopt;
    case K::uptime: return uptime.uptimeSeconds();
    case K::startupItems:
        if (const auto* s = payload<StartupTelemetry>(snapshots, Domain::startup)) {
            if (s->isAvailable) return double(countEnabledStartupItems(s->items));
        }
        return std::nullopt;
    case K::diskUsed:
        if (const auto* d = payload<DiskTelemetry>(snapshots, Domain::disk); d && diskReadable(*d))
            return d->usedShare() * 100.0;  // as df's "Use%"
        return std::nullopt;
    case K::diskFree:
        if (const auto* d = payload<DiskTelemetry>(snapshots, Domain::disk); d && diskReadable(*d))
            return double(d->freeBytes) / kGiB;
        return std::nullopt;
    case K::networkDown:
        if (const auto* n = payload<NetworkTelemetry>(snapshots, Domain::network)) return n->downRateBytesPerSec / kMiB;
        return std::nullopt;
    case K::networkUp:
        if (const auto* n = payload<NetworkTelemetry>(snapshots, Domain::network)) return n->upRateBytesPerSec / kMiB;
        return std::nullopt;
    case K::peakSpeed:
        if (const auto* n = payload<NetworkTelemetry>(snapshots, Domain::network))
            return std::max(n->peakDownRate.value_or(0.0), n->peakUpRate.value_or(0.0)) / kMiB;
        return std::nullopt;
    case K::sessionDown:
        if (const auto* n = payload<NetworkTelemetry>(snapshots, Domain::network)) {
            if (n->totalReceivedBytes) return *n->totalReceivedBytes / kGiB;
        }
        return std::nullopt;
    case K::sessionUp:
        if (const auto* n = payload<NetworkTelemetry>(snapshots, Domain::network)) {
            if (n->totalSentBytes) return *n->totalSentBytes / kGiB;
        }
        return std::nullopt;
    case K::connections: return count(context.connections);
    case K::destinations: return count(context.destinations);
    case K::lanDevices: return count(context.lanDevices);
    case K::networkApps: return count(context.networkApps);
    }
    return std::nullopt;
}

DomainStatus status(MetricKind kind, const SnapshotMap& snapshots, qint64 expectedAppCount,
                    const MonitorContext& context, const UptimeSource& uptime)
{
    using K = MetricKind;
    using S = DomainStatus;
    const bool contextKind =
        kind == K::connections || kind == K::destinations || kind == K::lanDevices || kind == K::networkApps;
    const MonitorContext ctx = contextKind ? context : MonitorContext::empty();
    const auto value = currentValue(kind, snapshots, ctx, uptime);
    switch (kind) {
    case K::cpu: {
        const auto* cpu = payload<CPUTelemetry>(snapshots, Domain::cpu);
        if (!cpu) return S::unknown;
        const double r1 = ratio(cpu->load1, cpu->coreCount);
        const double r5 = ratio(cpu->load5, cpu->coreCount);
        if (r1 > 1.5 && r5 > 1.2) return S::red;
        return r1 > 1.0 ? S::yellow : S::green;
    }
    case K::memory: {
        const auto* m = payload<MemoryTelemetry>(snapshots, Domain::memory);
        if (!m) return S::unknown;
        switch (m->effectivePressure()) {
        case MemoryPressureLevel::nominal: return S::green;
        case MemoryPressureLevel::warn: return S::yellow;
        case MemoryPressureLevel::critical: return S::red;
        }
        return S::unknown;
    }
    case K::temperature: {
        const auto* e = payload<EnergyTelemetry>(snapshots, Domain::energy);
        if (!e || !e->isAvailable) return S::unknown;
        if (!e->thermalData) return S::green;
        switch (ThermalTelemetry::thermalLevel(e->thermalData->sensors)) {
        case 0: return S::green;
        case 1: return S::yellow;
        default: return S::red;
        }
    }
    case K::battery: {
        const auto* b = payload<BatteryTelemetry>(snapshots, Domain::battery);
        if (!value || !b) return S::unknown;
        if (b->isCharging || b->isPluggedIn) return S::green;
        if (*value <= 10) return S::red;
        return *value <= 20 ? S::yellow : S::green;
    }
    case K::apps: {
        if (!value) return S::unknown;
        const double expected = double(expectedAppCount);
        if (*value <= expected) return S::green;
        return *value <= 1.5 * expected ? S::yellow : S::red;
    }
    case K::heavyApps:
        if (!value) return S::unknown;
        if (*value == 0) return S::green;
        return *value <= 2 ? S::yellow : S::red;
    case K::startupItems:
        if (!value) return S::unknown;
        if (*value <= 15) return S::green;
        return *value <= 25 ? S::yellow : S::red;
    case K::diskUsed:
    case K::diskFree: {
        const auto* d = payload<DiskTelemetry>(snapshots, Domain::disk);
        return d ? diskStatus(*d) : S::unknown;
    }
    case K::networkDown:
    case K::networkUp:
        if (!value) return S::unknown;
        return *value > 5 ? S::yellow : S::green;
    case K::uptime:
    case K::peakSpeed:
    case K::sessionDown:
    case K::sessionUp:
    case K::connections:
    case K::destinations:
    case K::lanDevices:
    case K::networkApps: return value ? S::green : S::unknown;
    }
    return S::unknown;
}

std::optional<QString> formattedValue(MetricKind kind, const SnapshotMap& snapshots, const MonitorContext& context,
                                      const UptimeSource& uptime)
{
    using K = MetricKind;
    const auto value = currentValue(kind, snapshots, context, uptime);
    if (!value && kind == K::temperature) return estimatedThermalText(snapshots);
    if (!value) return std::nullopt;
    const double v = *value;
    switch (kind) {
    case K::cpu:
    case K::memory:
    case K::battery:
    case K::diskUsed: return percentText(v);
    case K::temperature: return (std::isfinite(v) ? fmt::fixed(v, 0) : kDash) + QStringLiteral("°C");
    case K::uptime: return formatUptime(v);
    case K::diskFree: {
        const auto* d = payload<DiskTelemetry>(snapshots, Domain::disk);
        return fmt::byteCount(d ? d->freeBytes : 0, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB);
    }
    case K::sessionDown:
    case K::sessionUp: {
        const auto* n = payload<NetworkTelemetry>(snapshots, Domain::network);
        const auto total = n ? (kind == K::sessionDown ? n->totalReceivedBytes : n->totalSentBytes) : std::nullopt;
        return byteText(total.value_or(0.0), fmt::kUnitMB | fmt::kUnitGB);
    }
    case K::networkDown:
    case K::networkUp:
    case K::peakSpeed: {
        const auto* n = payload<NetworkTelemetry>(snapshots, Domain::network);
        double rate = 0;
        if (n) {
            if (kind == K::networkDown)
                rate = n->downRateBytesPerSec;
            else if (kind == K::networkUp)
                rate = n->upRateBytesPerSec;
            else
                rate = std::max(n->peakDownRate.value_or(0.0), n->peakUpRate.value_or(0.0));
        }
        return byteText(rate, fmt::kUnitKB | fmt::kUnitMB) + QStringLiteral("/s");
    }
    case K::apps:
    case K::heavyApps:
    case K::startupItems:
    case K::connections:
    case K::destinations:
    case K::lanDevices:
    case K::networkApps: return truncatedText(v);
    }
    return std::nullopt;
}

QString formatUptime(double seconds)
{
    const auto whole = fmt::truncToInt64(seconds);
    if (!whole) return kDash;
    const qint64 s = *whole;
    if (s >= 86400) return QStringLiteral("%1d %2h").arg(s / 86400).arg((s % 86400) / 3600);
    if (s >= 3600) return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
    return QStringLiteral("%1m").arg(s / 60);
}

}  // namespace tc
