#include "monitoring/anomaly/anomaly_types.h"

#include <array>

namespace tc {

namespace {

template <class E, std::size_t N> QString nameOf(const std::array<std::pair<E, const char*>, N>& table, E value)
{
    for (const auto& [v, name] : table)
        if (v == value) return QString::fromLatin1(name);
    return {};
}

template <class E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char*>, N>& table, const QString& raw)
{
    for (const auto& [v, name] : table)
        if (raw == QLatin1String(name)) return v;
    return std::nullopt;
}

constexpr std::array<std::pair<AnomalyType, const char*>, 5> kAnomalyTypes{{
    {AnomalyType::cpuHigh, "cpuHigh"},
    {AnomalyType::memoryPressure, "memoryPressure"},
    {AnomalyType::storageLow, "storageLow"},
    {AnomalyType::networkAnomaly, "networkAnomaly"},
    {AnomalyType::highUpload, "highUpload"},
}};

constexpr std::array<std::pair<SystemMetric, const char*>, 11> kMetrics{{
    {SystemMetric::cpuUsage, "cpu_usage"},
    {SystemMetric::memoryPressure, "memory_pressure"},
    {SystemMetric::memoryUsed, "memory_used"},
    {SystemMetric::storageUsed, "storage_used"},
    {SystemMetric::storageGrowth, "storage_growth"},
    {SystemMetric::networkDown, "network_down"},
    {SystemMetric::networkUp, "network_up"},
    {SystemMetric::batteryLevel, "battery_level"},
    {SystemMetric::batteryDrain, "battery_drain"},
    {SystemMetric::bootTime, "boot_time"},
    {SystemMetric::temperature, "temperature"},
}};

struct InsightInfo {
    CausalInsightType type;
    const char* raw;
    const char* title;
};

constexpr std::array<InsightInfo, 20> kInsights{{
    {CausalInsightType::cpuHigh, "cpu_high", "High CPU Usage"},
    {CausalInsightType::cpuSustained, "cpu_sustained", "Sustained CPU Load"},
    {CausalInsightType::memoryPressure, "memory_pressure", "Memory Pressure"},
    {CausalInsightType::memoryLeak, "memory_leak", "Possible Memory Leak"},
    {CausalInsightType::thermalThrottling, "thermal_throttling", "Thermal Throttling"},
    {CausalInsightType::storageLow, "storage_low", "Low Storage"},
    {CausalInsightType::storageCritical, "storage_critical", "Critical Storage"},
    {CausalInsightType::storageGrowthFast, "storage_growth_fast", "Rapid Storage Growth"},
    {CausalInsightType::largeCaches, "large_caches", "Large Caches"},
    {CausalInsightType::networkAnomaly, "network_anomaly", "Network Anomaly"},
    {CausalInsightType::highUpload, "high_upload", "High Upload Traffic"},
    {CausalInsightType::newDevice, "new_device", "New Network Device"},
    {CausalInsightType::unusualDestination, "unusual_destination", "Unusual Destination"},
    {CausalInsightType::batteryDrain, "battery_drain", "High Battery Drain"},
    {CausalInsightType::batteryHealth, "battery_health", "Battery Health"},
    {CausalInsightType::highEnergyApp, "high_energy_app", "High Energy App"},
    {CausalInsightType::slowBoot, "slow_boot", "Slow Startup"},
    {CausalInsightType::highImpactStartup, "high_impact_startup", "High Impact Login Items"},
    {CausalInsightType::unusedPermission, "unused_permission", "Unused Permission"},
    {CausalInsightType::recentCameraUse, "recent_camera_use", "Recent Camera Access"},
}};

}  // namespace

QString rawValue(AnomalyType type) { return nameOf(kAnomalyTypes, type); }
std::optional<AnomalyType> anomalyTypeFromRaw(const QString& raw) { return valueOf(kAnomalyTypes, raw); }
const std::vector<AnomalyType>& allAnomalyTypes()
{
    static const std::vector<AnomalyType>& all = *new std::vector<AnomalyType>([] {
        std::vector<AnomalyType> v;
        for (const auto& [t, name] : kAnomalyTypes) v.push_back(t);
        return v;
    }());
    return all;
}

std::optional<AnomalySeverity> anomalySeverityFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 3) return std::nullopt;
    return AnomalySeverity(int(raw));
}
std::optional<InsightPriority> insightPriorityFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 3) return std::nullopt;
    return InsightPriority(int(raw));
}

QString rawValue(SystemMetric metric) { return nameOf(kMetrics, metric); }
std::optional<SystemMetric> systemMetricFromRaw(const QString& raw) { return valueOf(kMetrics, raw); }

QString rawValue(CausalInsightType type)
{
    for (const auto& i : kInsights)
        if (i.type == type) return QString::fromLatin1(i.raw);
    return {};
}
std::optional<CausalInsightType> causalInsightTypeFromRaw(const QString& raw)
{
    for (const auto& i : kInsights)
        if (raw == QLatin1String(i.raw)) return i.type;
    return std::nullopt;
}
const std::vector<CausalInsightType>& allCausalInsightTypes()
{
    static const std::vector<CausalInsightType>& all = *new std::vector<CausalInsightType>([] {
        std::vector<CausalInsightType> v;
        for (const auto& i : kInsights) v.push_back(i.type);
        return v;
    }());
    return all;
}
QString title(CausalInsightType type)
{
    for (const auto& i : kInsights)
        if (i.type == type) return QString::fromLatin1(i.title);
    return {};
}

}  // namespace tc
