#include "telemetry/records/thermal_records.h"

namespace tc {

QString rawText(ThermalSensor::SensorCategory category)
{
    using C = ThermalSensor::SensorCategory;
    switch (category) {
    case C::cpu: return QStringLiteral("CPU");
    case C::gpu: return QStringLiteral("GPU");
    case C::memory: return QStringLiteral("Memory");
    case C::battery: return QStringLiteral("Battery");
    case C::ssd: return QStringLiteral("SSD");
    case C::ambient: return QStringLiteral("Ambient");
    case C::other: break;
    }
    return QStringLiteral("Other");
}

std::optional<ThermalSensor::SensorCategory> sensorCategoryFromRawText(const QString& text)
{
    using C = ThermalSensor::SensorCategory;
    for (auto c : {C::cpu, C::gpu, C::memory, C::battery, C::ssd, C::ambient, C::other}) {
        if (rawText(c) == text) return c;
    }
    return std::nullopt;
}

bool ThermalTelemetry::isEstimated() const
{
    return chipInfo && chipInfo->contains(QStringLiteral("estimated"), Qt::CaseSensitive);
}

int ThermalTelemetry::thermalLevel(const std::vector<ThermalSensor>& sensors)
{
    using C = ThermalSensor::SensorCategory;
    auto thresholds = [](C c) -> std::pair<double, double> {
        switch (c) {
        case C::cpu:
        case C::gpu: return {95, 80};
        case C::battery: return {45, 40};
        case C::ssd: return {70, 60};
        default: return {70, 50};
        }
    };
    bool elevated = false;
    for (const auto& s : sensors) {
        const auto [critical, warm] = thresholds(s.category);
        if (s.temperature > critical) return 2;
        if (s.temperature > warm) elevated = true;
    }
    return elevated ? 1 : 0;
}

}  // namespace tc
