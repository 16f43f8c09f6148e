#pragma once

// The chip families of the other system's machines, the temperature keys known for each and the naming of any
// other temperature key.

#include "telemetry/records/thermal_records.h"

#include <vector>

namespace tc {

// Chip families, in this order.
enum class ChipType {
    m1,
    m1Pro,
    m1Max,
    m1Ultra,
    m2,
    m2Pro,
    m2Max,
    m2Ultra,
    m3,
    m3Pro,
    m3Max,
    m4,
    m4Pro,
    m4Max,
    m5,
    m5Pro,
    m5Max,
    intelCore,
    intelXeon,
    unknown
};

// Display name of a chip family ("Apple M1 Pro", "Intel Core", "Unknown").
QString description(ChipType chip);

// One temperature key with its display name and category.
struct SMCSensorKey {
    QString key;
    QString name;
    ThermalSensor::SensorCategory category = ThermalSensor::SensorCategory::other;

    friend bool operator==(const SMCSensorKey&, const SMCSensorKey&) = default;
};

// The keys to try for a chip family, in order: m1 table A; m1Pro/Max/Ultra B; m2 C; m2Pro/Max/Ultra
// D; m3 E; m3Pro/Max F; m4 G; m4Pro/Max H; m5, m5Pro, m5Max H then F; intelCore/intelXeon I;
// unknown I then J.
std::vector<SMCSensorKey> knownSensorKeys(ChipType chip);

// The generic table J, tried when nothing else answered.
std::vector<SMCSensorKey> genericSensorKeys();

// Name and category of an enumerated key: the first exact row of tables A to I; else by the
// lowercased key's prefix ("tc"/"tp" CPU variants, "tg" GPU, "tm" Memory, "th" SSD, "tb" Battery,
// "ta" Ambient, "tz" Neural Engine, "tw" Thunderbolt); else "Sensor <key>", other. The key of the
// result is `key`.
SMCSensorKey sensorInfo(const QString& key);

}  // namespace tc
