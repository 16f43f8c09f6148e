#pragma once

// Fixtures of the battery, system and performance screens: a battery reader with fixed readings, sysfs-like
// power sources, sensors and energy payloads.

#include "ui/screens/system/battery_view.h"

#include <atomic>
#include <mutex>

namespace tc::test {

class FixedBatteryReader final : public BatteryReader {
public:
    explicit FixedBatteryReader(BatteryReadings readings = {}) : readings_(std::move(readings)) {}
    BatteryReadings read() const override
    {
        ++reads;
        std::lock_guard l(m_);
        return readings_;
    }
    void set(BatteryReadings readings)
    {
        std::lock_guard l(m_);
        readings_ = std::move(readings);
    }
    mutable std::atomic<int> reads{0};

private:
    mutable std::mutex m_;
    BatteryReadings readings_;
};

// An application's processor time over a window.
inline ApplicationCpuUse cpuUse(const QString& id, const QString& name, double cpuSeconds)
{
    return {id, name, id, cpuSeconds};
}

// A battery source as the power-supply reading gives it.
inline QVariantMap batterySource(qint64 percent, bool charging, bool plugged, qint64 toEmpty = -1, qint64 toFull = -1)
{
    return {
        {QStringLiteral("Current Capacity"), percent},
        {QStringLiteral("Max Capacity"), qint64(100)},
        {QStringLiteral("Is Charging"), charging},
        {QStringLiteral("Power Source State"), plugged ? QStringLiteral("AC Power") : QStringLiteral("Battery Power")},
        {QStringLiteral("Time to Empty"), toEmpty},
        {QStringLiteral("Time to Full Charge"), toFull}};
}

inline BatteryReadings noBattery()
{
    BatteryReadings r;
    r.sources = std::vector<QVariant>{};
    r.loadAverage = 0.4;
    r.activeProcessors = 8;
    return r;
}

inline BatteryReadings withBattery(QVariantMap source, std::optional<QVariantMap> measured = std::nullopt)
{
    BatteryReadings r = noBattery();
    r.sources = std::vector<QVariant>{QVariant(std::move(source))};
    r.measured = std::move(measured);
    r.powerMode = PowerMode::balanced;
    return r;
}

inline ThermalSensor thermalSensor(const char* id, ThermalSensor::SensorCategory category, double celsius)
{
    ThermalSensor s;
    s.id = QString::fromLatin1(id);
    s.name = s.id;
    s.category = category;
    s.temperature = celsius;
    return s;
}

inline EnergyTelemetry energyWith(std::vector<ThermalSensor> sensors, std::optional<QString> chip)
{
    EnergyTelemetry e;
    e.isAvailable = true;
    ThermalTelemetry t;
    t.isAvailable = true;
    t.sensors = std::move(sensors);
    t.chipInfo = std::move(chip);
    e.thermalData = t;
    e.detail = LookedUpText::verbatim(QStringLiteral("Temperatures read from the sensors."));
    return e;
}

}  // namespace tc::test
