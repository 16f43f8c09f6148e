#include "telemetry/battery_description.h"

#include "core/format.h"

#include <cmath>

namespace tc {

namespace {

std::optional<qint64> integerValue(const QVariantMap& map, const QString& key)
{
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    switch (it->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short: return it->toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong v = it->toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(v);
    }
    default: return std::nullopt;
    }
}

std::optional<qint64> healthFrom(qint64 capacity, qint64 design)
{
    const double percent = double(capacity) / double(design) * 100.0;
    const auto whole = fmt::truncToInt64(percent);
    if (!whole) return std::nullopt;
    return std::min<qint64>(*whole, 100);
}

}  // namespace

BatteryRegistryValues readBatteryRegistry(const std::optional<QVariantMap>& properties)
{
    BatteryRegistryValues values;
    if (!properties) return values;
    values.cycleCount = integerValue(*properties, QStringLiteral("CycleCount"));
    values.designCapacity = integerValue(*properties, QStringLiteral("DesignCapacity"));
    const auto design = values.designCapacity;
    if (auto percent = integerValue(*properties, QStringLiteral("BatteryHealthMaximumCapacityPercent"))) {
        values.healthPercentage = percent;
    } else if (auto raw = integerValue(*properties, QStringLiteral("AppleRawMaxCapacity"));
               raw && design && *design > 0) {
        values.healthPercentage = healthFrom(*raw, *design);
    } else if (auto max = integerValue(*properties, QStringLiteral("MaxCapacity"));
               max && design && *design > 0 && *max != *design) {
        values.healthPercentage = healthFrom(*max, *design);
    }
    return values;
}

BatteryTelemetry batteryFromDescription(const std::optional<QVariant>& firstSource,
                                        const std::optional<QVariantMap>& registry)
{
    if (!firstSource) return BatteryTelemetry::unavailable();
    if (firstSource->typeId() != QMetaType::QVariantMap) {
        BatteryTelemetry b;
        b.unavailableReason = LookedUpText("telemetry.battery.unreadable");
        return b;
    }
    const QVariantMap d = firstSource->toMap();
    BatteryTelemetry b;
    b.isAvailable = true;
    b.currentCapacity = integerValue(d, QStringLiteral("Current Capacity"));
    b.maxCapacity = integerValue(d, QStringLiteral("Max Capacity"));
    const QVariant charging = d.value(QStringLiteral("Is Charging"));
    b.isCharging = charging.typeId() == QMetaType::Bool && charging.toBool();
    const QVariant state = d.value(QStringLiteral("Power Source State"));
    b.isPluggedIn = state.typeId() == QMetaType::QString && state.toString() == QStringLiteral("AC Power");
    auto minutes = [&](const char* key) -> std::optional<qint64> {
        auto v = integerValue(d, QLatin1StringView(key));
        if (v && *v == -1) return std::nullopt;
        return v;
    };
    b.timeToEmpty = minutes("Time to Empty");
    b.timeToFull = minutes("Time to Full Charge");
    const auto reg = readBatteryRegistry(registry);
    b.cycleCount = reg.cycleCount;
    b.designCapacity = reg.designCapacity;
    b.healthPercentage = reg.healthPercentage;
    return b;
}

}  // namespace tc
