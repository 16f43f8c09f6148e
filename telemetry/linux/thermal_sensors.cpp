#include "telemetry/linux/thermal_sensors.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>

namespace tc {

namespace {

QString readTrimmed(const QString& path)
{
    const auto text = readSmallRegularFile(path, 64 * 1024);
    return text ? QString::fromUtf8(*text).trimmed() : QString();
}

// Entries of a folder ordered by the number at their end ("hwmon2" before "hwmon10").
QStringList naturalEntries(const QString& folder, const QString& pattern)
{
    QStringList names = QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    static const QRegularExpression& digits = *new QRegularExpression(QStringLiteral("(\\d+)"));
    auto number = [](const QString& n) {
        const auto m = digits.match(n);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const auto na = number(a), nb = number(b);
        return na != nb ? na < nb : a < b;
    });
    return names;
}

}  // namespace

ThermalSensor::SensorCategory categoryOfChip(const QString& chip)
{
    using C = ThermalSensor::SensorCategory;
    if (chip == QStringLiteral("coretemp") || chip == QStringLiteral("k10temp")) return C::cpu;
    if (chip == QStringLiteral("amdgpu") || chip == QStringLiteral("nouveau")) return C::gpu;
    if (chip == QStringLiteral("nvme") || chip == QStringLiteral("drivetemp")) return C::ssd;
    if (chip == QStringLiteral("jc42")) return C::memory;
    if (chip.startsWith(QStringLiteral("BAT"))) return C::battery;
    return C::other;
}

LinuxThermalMonitor::LinuxThermalMonitor(const LinuxRoots& roots, qint64 onlineCores)
    : roots_(roots), onlineCores_(std::max<qint64>(onlineCores, 1))
{
    processorName_ = processorOf(roots).displayName();

    std::map<QString, int> chipUses;
    auto uniqueChip = [&](const QString& chip) {
        const int n = ++chipUses[chip];
        return n == 1 ? chip : chip + QStringLiteral("#") + QString::number(n);
    };
    const QString hwmonRoot = roots.sys + QStringLiteral("/class/hwmon");
    static const QRegularExpression& tempInput = *new QRegularExpression(QStringLiteral("^temp(\\d+)_input$"));
    for (const QString& hwmon : naturalEntries(hwmonRoot, QStringLiteral("hwmon*"))) {
        const QString dir = hwmonRoot + QLatin1Char('/') + hwmon;
        const QString chip = readTrimmed(dir + QStringLiteral("/name"));
        if (chip.isEmpty()) continue;
        const QStringList inputs = naturalEntries(dir, QStringLiteral("temp*_input"));
        if (inputs.isEmpty()) continue;
        const QString chipId = uniqueChip(chip);
        for (const QString& input : inputs) {
            const auto m = tempInput.match(input);
            if (!m.hasMatch()) continue;
            const QString n = m.captured(1);
            const QString label = readTrimmed(dir + QStringLiteral("/temp") + n + QStringLiteral("_label"));
            sources_.push_back({chipId + QStringLiteral("/temp") + n, label.isEmpty() ? chip : label,
                                categoryOfChip(chip), dir + QLatin1Char('/') + input,
                                dir + QStringLiteral("/device/power/runtime_status")});
        }
    }
    if (!sources_.empty()) return;
    const QString zones = roots.sys + QStringLiteral("/class/thermal");
    for (const QString& zone : naturalEntries(zones, QStringLiteral("thermal_zone*"))) {
        const QString dir = zones + QLatin1Char('/') + zone;
        const QString type = readTrimmed(dir + QStringLiteral("/type"));
        if (type.isEmpty()) continue;
        sources_.push_back({uniqueChip(type) + QStringLiteral("/temp1"), type, categoryOfChip(type),
                            dir + QStringLiteral("/temp"), dir + QStringLiteral("/device/power/runtime_status")});
    }
}

ThermalTelemetry LinuxThermalMonitor::readTelemetry() const
{
    ThermalTelemetry t;
    t.chipInfo = processorName_;
    for (const auto& source : sources_) {
        if (readTrimmed(source.runtimeStatusPath) == QStringLiteral("suspended"))
            continue;  // reading would wake the device
        const QString text = readTrimmed(source.inputPath);
        bool ok = false;
        const double milli = text.toDouble(&ok);
        if (!ok || !std::isfinite(milli)) continue;
        const double celsius = milli / 1000.0;
        if (!(celsius > 0 && celsius < 150)) continue;
        t.sensors.push_back({source.id, source.name, celsius, source.category});
    }
    if (t.sensors.empty()) return thermalEstimate(estimatedThermalState(), processorName_);
    t.isAvailable = true;
    return t;
}

ProcessThermalState LinuxThermalMonitor::estimatedThermalState() const
{
    ProcessThermalState state = ProcessThermalState::nominal;
    const QString thermal = roots_.sys + QStringLiteral("/class/thermal");
    for (const QString& device : naturalEntries(thermal, QStringLiteral("cooling_device*"))) {
        const QString dir = thermal + QLatin1Char('/') + device;
        if (readTrimmed(dir + QStringLiteral("/type")) != QStringLiteral("Processor")) continue;
        bool okCurrent = false;
        bool okMax = false;
        const qint64 current = readTrimmed(dir + QStringLiteral("/cur_state")).toLongLong(&okCurrent);
        const qint64 highest = readTrimmed(dir + QStringLiteral("/max_state")).toLongLong(&okMax);
        if (!okCurrent || current <= 0) continue;
        if (okMax && highest > 0 && current >= highest) return ProcessThermalState::critical;
        state = ProcessThermalState::serious;
    }

    quint64 throttled = 0;
    bool anyCounter = false;
    const QString cpus = roots_.sys + QStringLiteral("/devices/system/cpu");
    for (const QString& cpu : naturalEntries(cpus, QStringLiteral("cpu*"))) {
        for (const char* counter : {"core_throttle_count", "package_throttle_count"}) {
            bool ok = false;
            const quint64 n = readTrimmed(cpus + QLatin1Char('/') + cpu + QStringLiteral("/thermal_throttle/") +
                                          QLatin1String(counter))
                                  .toULongLong(&ok);
            if (ok) {
                anyCounter = true;
                throttled += n;
            }
        }
    }
    if (anyCounter) {
        std::lock_guard lock(throttleMutex_);
        if (lastThrottleCount_ && throttled > *lastThrottleCount_) state = ProcessThermalState::serious;
        lastThrottleCount_ = throttled;
    }
    if (state != ProcessThermalState::nominal) return state;

    const auto text = readSmallRegularFile(roots_.proc + QStringLiteral("/loadavg"), 64 * 1024);
    bool ok = false;
    const double load1 = text ? QString::fromLatin1(*text).section(QLatin1Char(' '), 0, 0).toDouble(&ok) : 0.0;
    if (ok && std::isfinite(load1) && load1 / double(onlineCores_) >= 1.0) return ProcessThermalState::fair;
    return ProcessThermalState::nominal;
}

EnergyTelemetry energyFromThermal(const ThermalTelemetry& thermal)
{
    EnergyTelemetry e;
    if (!thermal.isAvailable) {
        e.detail = LookedUpText("telemetry.thermal.sensorsUnavailable");
        return e;
    }
    e.isAvailable = true;
    e.thermalData = thermal;
    switch (ThermalTelemetry::thermalLevel(thermal.sensors)) {
    case 0: e.detail = LookedUpText("telemetry.thermal.normal"); break;
    case 1: e.detail = LookedUpText("telemetry.thermal.warm"); break;
    default: e.detail = LookedUpText("telemetry.thermal.hot"); break;
    }
    return e;
}

}  // namespace tc
