#include "telemetry/linux/power_supply.h"

#include "core/format.h"
#include "telemetry/battery_description.h"

#include <QDir>

#include <cmath>

namespace tc {

namespace {

QString readText(const QString& path)
{
    const auto text = readSmallRegularFile(path, 64 * 1024);
    return text ? QString::fromUtf8(*text).trimmed() : QString();
}

std::optional<qint64> readNumber(const QString& path)
{
    bool ok = false;
    const qint64 v = readText(path).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Whole minutes of `hours`, nullopt when not finite or not positive.
std::optional<qint64> minutesOf(double hours)
{
    if (!std::isfinite(hours) || hours < 0) return std::nullopt;
    return fmt::truncToInt64(hours * 60.0);
}

}  // namespace

PowerSupplyReading readPowerSupply(const LinuxRoots& roots)
{
    PowerSupplyReading reading;
    const QString root = roots.sys + QStringLiteral("/class/power_supply");
    const QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    bool externalPower = false;
    QString battery;
    for (const QString& name : names) {
        const QString dir = root + QLatin1Char('/') + name;
        const QString type = readText(dir + QStringLiteral("/type"));
        if ((type == QStringLiteral("Mains") || type.startsWith(QStringLiteral("USB"))) &&
            readNumber(dir + QStringLiteral("/online")).value_or(0) == 1)
            externalPower = true;
        if (battery.isEmpty() && type == QStringLiteral("Battery") &&
            readText(dir + QStringLiteral("/scope")) != QStringLiteral("Device"))
            battery = dir;
    }
    if (battery.isEmpty()) return reading;

    QVariantMap d;
    auto file = [&](const char* n) { return battery + QLatin1Char('/') + QLatin1StringView(n); };
    if (auto capacity = readNumber(file("capacity"))) d.insert(QStringLiteral("Current Capacity"), *capacity);
    d.insert(QStringLiteral("Max Capacity"), qint64(100));
    const QString status = readText(file("status"));
    d.insert(QStringLiteral("Is Charging"), status == QStringLiteral("Charging"));
    d.insert(QStringLiteral("Power Source State"),
             externalPower ? QStringLiteral("AC Power") : QStringLiteral("Battery Power"));

    // Either the energy family (µWh, µW) or the charge family (µAh, µA), never a mix.
    const auto energyNow = readNumber(file("energy_now"));
    const auto energyFull = readNumber(file("energy_full"));
    const auto powerNow = readNumber(file("power_now"));
    const auto chargeNow = readNumber(file("charge_now"));
    const auto chargeFull = readNumber(file("charge_full"));
    const auto currentNow = readNumber(file("current_now"));
    auto estimate = [&](bool toFull) -> std::optional<qint64> {
        if (auto secs = readNumber(file(toFull ? "time_to_full_now" : "time_to_empty_now")); secs && *secs >= 0)
            return *secs / 60;
        if (energyNow && powerNow && *powerNow > 0 && (!toFull || energyFull))
            return minutesOf(double(toFull ? *energyFull - *energyNow : *energyNow) / double(*powerNow));
        if (chargeNow && currentNow && *currentNow > 0 && (!toFull || chargeFull))
            return minutesOf(double(toFull ? *chargeFull - *chargeNow : *chargeNow) / double(*currentNow));
        return std::nullopt;
    };
    std::optional<qint64> toEmpty, toFull;
    if (status == QStringLiteral("Discharging"))
        toEmpty = estimate(false);
    else if (status == QStringLiteral("Charging"))
        toFull = estimate(true);
    d.insert(QStringLiteral("Time to Empty"), toEmpty.value_or(-1));
    d.insert(QStringLiteral("Time to Full Charge"), toFull.value_or(-1));
    reading.firstSource = QVariant(d);

    QVariantMap registry;
    if (auto cycles = readNumber(file("cycle_count")); cycles && *cycles > 0)
        registry.insert(QStringLiteral("CycleCount"), *cycles);
    const bool energyFamily = readNumber(file("energy_full_design")).has_value();
    const auto design = readNumber(file(energyFamily ? "energy_full_design" : "charge_full_design"));
    const auto full = energyFamily ? energyFull : chargeFull;
    if (design) registry.insert(QStringLiteral("DesignCapacity"), *design / 1000);
    if (full) registry.insert(QStringLiteral("AppleRawMaxCapacity"), *full / 1000);
    if (design || full)
        registry.insert(QStringLiteral("CapacityUnit"), energyFamily ? QStringLiteral("mWh") : QStringLiteral("mAh"));
    // The draw as measured: power_now (µW), else current_now (µA) x voltage_now (µV).
    const auto voltageNow = readNumber(file("voltage_now"));
    std::optional<double> watts;
    if (powerNow && *powerNow >= 0)
        watts = double(*powerNow) / 1e6;
    else if (currentNow && voltageNow && *currentNow >= 0 && *voltageNow > 0)
        watts = double(*currentNow) / 1e6 * (double(*voltageNow) / 1e6);
    if (watts && std::isfinite(*watts)) registry.insert(QStringLiteral("PowerDrawWatts"), *watts);
    reading.registry = registry;
    return reading;
}

BatteryTelemetry collectBattery(const LinuxRoots& roots)
{
    const auto reading = readPowerSupply(roots);
    BatteryTelemetry battery = batteryFromDescription(reading.firstSource, reading.registry);
    if (!battery.isAvailable) return battery;
    // The description's "Max Capacity" is only the percentage scale: the record carries the battery's
    // full capacity instead, in the same unit as the design capacity, and names that unit.
    const QVariantMap registry = reading.registry.value_or(QVariantMap());
    const QVariant full = registry.value(QStringLiteral("AppleRawMaxCapacity"));
    battery.maxCapacity = full.isValid() ? std::optional<qint64>(full.toLongLong()) : std::nullopt;
    const QVariant unit = registry.value(QStringLiteral("CapacityUnit"));
    if (unit.isValid()) battery.capacityUnit = unit.toString();
    return battery;
}

}  // namespace tc
