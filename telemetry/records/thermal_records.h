#pragma once

// One temperature reading of the machine: its sensors and the grading of a sensor list into normal / elevated /
// critical.

#include <QJsonObject>
#include <vector>
#include <QString>

#include <optional>

namespace tc {

struct ThermalSensor {
    enum class SensorCategory { cpu, gpu, memory, battery, ssd, ambient, other };

    QString id;  // the sensor's key (kept when read back from JSON)
    QString name;
    double temperature = 0;  // degrees Celsius
    SensorCategory category = SensorCategory::other;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<ThermalSensor> fromJson(const QJsonObject& object);
};

// "CPU", "GPU", "Memory", "Battery", "SSD", "Ambient", "Other".
QString rawText(ThermalSensor::SensorCategory category);
std::optional<ThermalSensor::SensorCategory> sensorCategoryFromRawText(const QString& text);

struct ThermalTelemetry {
    bool isAvailable = false;
    std::vector<ThermalSensor> sensors;
    std::optional<QString> unavailableReason;
    std::optional<QString> chipInfo;

    // Grade of a sensor list: 2 when any sensor is above its critical threshold, else 1 when any
    // is above its elevated threshold, else 0 (also for an empty list). Thresholds (critical /
    // elevated, °C): cpu, gpu 95/80; battery 45/40; ssd 70/60; memory, ambient, other 70/50.
    // A NaN temperature is above nothing.
    static int thermalLevel(const std::vector<ThermalSensor>& sensors);

    // True for a reading estimated from the system's thermal state (its chipInfo says "estimated"): its one sensor
    // is a stand-in for the state, no temperature that was measured.
    bool isEstimated() const;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<ThermalTelemetry> fromJson(const QJsonObject& object);
};

// JSON: ThermalSensor {"id","name","temperature","category"} all required; ThermalTelemetry
// {"isAvailable","sensors"} required, "unavailableReason","chipInfo" optional. A non-finite
// temperature makes json::encode refuse the document.

}  // namespace tc
