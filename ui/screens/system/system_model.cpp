#include "ui/screens/system/system_model.h"

#include "core/l10n.h"
#include "telemetry/records/process_records.h"
#include "telemetry/thermal_estimate.h"

#include <cmath>

namespace tc {

namespace {

QString t(const char* key) { return L10n::string(QString::fromLatin1(key)); }

template <class T> std::optional<T> payload(const dashboard::SnapshotMap& snapshots, Domain domain)
{
    const auto it = snapshots.find(domain);
    if (it == snapshots.end()) return std::nullopt;
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return std::nullopt;
}

std::optional<qint64> knownHealth(const std::optional<BatteryTelemetry>& battery)
{
    return battery ? battery->healthPercentage : std::nullopt;
}

const QLatin1String kEstimatedSuffix(kEstimatedChipSuffix);

}  // namespace

std::optional<BatteryTelemetry> batteryOf(const dashboard::SnapshotMap& s)
{
    return payload<BatteryTelemetry>(s, Domain::battery);
}
std::optional<EnergyTelemetry> energyOf(const dashboard::SnapshotMap& s)
{
    return payload<EnergyTelemetry>(s, Domain::energy);
}

std::optional<StartupTelemetry> startupOf(const dashboard::SnapshotMap& snapshots)
{
    for (const auto& [domain, snapshot] : snapshots)
        if (const auto* startup = std::get_if<StartupTelemetry>(&snapshot)) return *startup;
    return std::nullopt;
}

ThermalLevel thermalLevelOf(const std::vector<ThermalSensor>& sensors)
{
    switch (ThermalTelemetry::thermalLevel(sensors)) {
    case 2: return ThermalLevel::critical;
    case 1: return ThermalLevel::elevated;
    default: return ThermalLevel::nominal;
    }
}

ThermalLevel screenThermalLevel(const std::optional<EnergyTelemetry>& energy)
{
    if (!energy || !energy->thermalData) return ThermalLevel::nominal;
    return thermalLevelOf(energy->thermalData->sensors);
}

QString systemStatusText(ThermalLevel thermal, const std::optional<BatteryTelemetry>& battery,
                         const std::optional<SecurityOverallStatus>& security)
{
    if (thermal != ThermalLevel::nominal) return t("system.status.warm");
    if (security == SecurityOverallStatus::atRisk) return t("system.status.atRisk");
    if (const auto health = knownHealth(battery); health && *health < 80) return t("system.status.review");
    if (security == SecurityOverallStatus::attention) return t("system.status.review");
    return t("system.status.optimal");
}

SystemTint systemStatusTint(ThermalLevel thermal, const std::optional<BatteryTelemetry>& battery,
                            const std::optional<SecurityOverallStatus>& security)
{
    const auto health = knownHealth(battery);
    const bool low = health && *health < 80;
    // The security section's own verdict colours the header too, so the two never disagree.
    if (security == SecurityOverallStatus::atRisk) return SystemTint::error;
    if (security == SecurityOverallStatus::attention) return SystemTint::warning;
    if (thermal == ThermalLevel::nominal) return low ? SystemTint::primary : SystemTint::success;
    return low ? SystemTint::warning : SystemTint::primary;
}

QString systemSummaryText(const std::optional<BatteryTelemetry>& battery,
                          const std::optional<SecurityOverallStatus>& security)
{
    if (battery && battery->isAvailable)
        return L10n::format(
            QString::fromLatin1(battery->isCharging ? "system.summary.charging" : "system.summary.onBattery"),
            {L10n::arg(battery->currentCapacity.value_or(0))});
    if (!security) return t("system.summary.checking");
    switch (*security) {
    case SecurityOverallStatus::protected_: return t("system.summary.allProtected");
    case SecurityOverallStatus::attention:
    case SecurityOverallStatus::atRisk: return t("system.summary.attention");
    case SecurityOverallStatus::unknown: break;
    }
    return t("system.summary.notChecked");
}

SystemTint batteryLevelTint(const BatteryTelemetry& battery)
{
    if (!battery.currentCapacity || *battery.currentCapacity < 11) return SystemTint::error;
    if (*battery.currentCapacity <= 20) return SystemTint::warning;
    return SystemTint::success;
}

SystemTint healthTint(qint64 percent)
{
    if (percent >= 80) return SystemTint::success;
    if (percent >= 60) return SystemTint::warning;
    return SystemTint::error;
}

SystemTint thermalLevelTint(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::elevated: return SystemTint::warning;
    case ThermalLevel::critical: return SystemTint::error;
    case ThermalLevel::nominal: break;
    }
    return SystemTint::success;
}

QString thermalRunningText(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::elevated: return t("system.thermal.runningWarm");
    case ThermalLevel::critical: return t("system.thermal.runningHot");
    case ThermalLevel::nominal: break;
    }
    return t("system.thermal.runningCool");
}

QString thermalPressureText(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::elevated: return t("system.thermal.pressureModerate");
    case ThermalLevel::critical: return t("system.thermal.pressureHigh");
    case ThermalLevel::nominal: break;
    }
    return t("system.thermal.pressureLow");
}

QString batteryCardSymbol(std::optional<qint64> capacity, bool isCharging)
{
    if (isCharging) return QStringLiteral("battery.100.bolt");
    if (!capacity) return QStringLiteral("battery.0");
    if (*capacity > 75) return QStringLiteral("battery.100");
    if (*capacity > 50) return QStringLiteral("battery.75");
    if (*capacity > 25) return QStringLiteral("battery.50");
    if (*capacity > 10) return QStringLiteral("battery.25");
    return QStringLiteral("battery.0");
}

std::vector<OverviewCard> overviewCards(const std::optional<BatteryTelemetry>& battery,
                                        const std::optional<EnergyTelemetry>& energy)
{
    std::vector<OverviewCard> cards;
    if (battery && battery->isAvailable) {
        const QString subtitle = battery->isCharging    ? t("battery.charging")
                                 : battery->isPluggedIn ? t("battery.powerAdapter")
                                                        : t("battery.onBattery");
        const QString batteryId = QStringLiteral("battery");
        cards.push_back({batteryId, batteryCardSymbol(battery->currentCapacity, battery->isCharging),
                         batteryLevelTint(*battery), t("battery.title"),
                         QString::number(battery->currentCapacity.value_or(0)) + QLatin1Char('%'), subtitle});
        if (battery->healthPercentage)
            cards.push_back(
                {QStringLiteral("health"), QStringLiteral("heart.fill"), healthTint(*battery->healthPercentage),
                 t("battery.health"), QString::number(*battery->healthPercentage) + QLatin1Char('%'),
                 L10n::format(QStringLiteral("system.cycles"), {L10n::arg(battery->cycleCount.value_or(0))})});
    }
    if (energy && energy->isAvailable) {
        const ThermalLevel level = screenThermalLevel(energy);
        const QString symbol = level == ThermalLevel::critical   ? QStringLiteral("exclamationmark.triangle.fill")
                               : level == ThermalLevel::elevated ? QStringLiteral("thermometer.medium")
                                                                 : QStringLiteral("checkmark.circle.fill");
        const QString thermalId = QStringLiteral("thermal");
        // An estimate (no sensor read) is marked as one.
        const QString running =
            isEstimatedReading(energy)
                ? L10n::format(QStringLiteral("system.thermal.estimatedTitle"), {L10n::arg(thermalRunningText(level))})
                : thermalRunningText(level);
        // A thermal pressure is said only where a temperature sensor was read.
        const bool measured = energy->thermalData && !energy->thermalData->sensors.empty() && !isEstimatedReading(energy);
        cards.push_back({thermalId, symbol, thermalLevelTint(level), t("system.thermalStatus"), running,
                         measured ? thermalPressureText(level) : t("system.thermal.pressureUnmeasured")});
    }
    return cards;
}

QString healthCondition(qint64 percent)
{
    if (percent >= 80) return t("battery.condition.good");
    if (percent >= 60) return t("battery.condition.fair");
    return t("battery.condition.serviceRecommended");
}

QString healthDescription(qint64 percent, qint64 cycles)
{
    if (percent >= 90) return t("system.battery.healthExcellent");
    if (percent >= 80) return L10n::format(QStringLiteral("system.battery.healthGood"), {L10n::arg(cycles)});
    if (percent >= 70) return t("system.battery.healthFair");
    return t("system.battery.healthPoor");
}

QString cycleDescription(qint64 cycles)
{
    if (cycles < 100) return t("system.cycles.veryLow");
    if (cycles < 500) return t("system.cycles.normal");
    if (cycles < 1000) return t("system.cycles.moderate");
    return t("system.cycles.high");
}

double chargeFraction(const BatteryTelemetry& battery)
{
    if (!battery.currentCapacity) return 0;
    return std::clamp(double(*battery.currentCapacity) / 100.0, 0.0, 1.0);
}

std::optional<CapacityRow> capacityRow(const BatteryTelemetry& battery)
{
    const auto& unit = battery.capacityUnit;
    if (!battery.maxCapacity || !battery.designCapacity || !unit) return std::nullopt;
    const bool energy = *unit == QStringLiteral("mWh");
    if (!energy && *unit != QStringLiteral("mAh")) return std::nullopt;
    return CapacityRow{QString::number(*battery.maxCapacity) + QLatin1Char(' ') + *unit,
                       L10n::format(energy ? QStringLiteral("system.battery.ofOriginalMWh")
                                           : QStringLiteral("system.battery.ofOriginal"),
                                    {L10n::arg(*battery.designCapacity)})};
}

std::optional<QString> powerRowDetail(const BatteryTelemetry& battery)
{
    if (auto text = battery.timeRemainingText()) return text;
    if (!battery.isCharging) return t("system.batteryFull");
    return std::nullopt;
}

int systemStartupLoad(qint64 enabled)
{
    if (enabled > 10) return 2;
    if (enabled >= 5) return 1;
    return 0;
}

QString startupKindText(StartupItem::StartupSource source)
{
    // What each kind is here: an XDG autostart entry, a systemd user or system service.
    switch (source) {
    case StartupItem::StartupSource::loginItem: return t("startup.kind.autostartEntry");
    case StartupItem::StartupSource::launchAgent: return t("startup.kind.userService");
    case StartupItem::StartupSource::launchDaemon: return t("startup.kind.systemService");
    case StartupItem::StartupSource::helperTool: break;
    }
    return t("startup.kind.helper");
}

std::vector<StartupRow> startupRows(const StartupTelemetry& startup)
{
    std::vector<StartupRow> rows;
    for (const StartupItem& item : startup.items) {
        if (rows.size() == 5) break;
        rows.push_back(
            {item.id, item.name, startupKindText(item.source), item.isEnabled, item.path.value_or(QString())});
    }
    return rows;
}

qint64 moreStartupItems(const StartupTelemetry& startup)
{
    return startup.items.size() > 5 ? qint64(startup.items.size()) - 5 : 0;
}

EnergyBody energyBody(const std::optional<EnergyTelemetry>& energy, const std::vector<DomainReport>& reports)
{
    if (energy && energy->isAvailable && energy->thermalData && !energy->thermalData->sensors.empty())
        return EnergyBody::sensors;
    for (const DomainReport& report : reports)
        if (report.domain == Domain::energy) return EnergyBody::report;
    return EnergyBody::fallback;
}

bool isEstimatedReading(const std::optional<EnergyTelemetry>& energy)
{
    return energy && energy->thermalData && energy->thermalData->isEstimated();
}

SensorSplit splitSensors(const std::vector<ThermalSensor>& sensors)
{
    SensorSplit split;
    for (const ThermalSensor& s : sensors) {
        if (s.category == ThermalSensor::SensorCategory::cpu)
            split.cpu.push_back(s);
        else if (s.category == ThermalSensor::SensorCategory::gpu)
            split.gpu.push_back(s);
        else
            split.other.push_back(s);
    }
    return split;
}

std::vector<ThermalSensor> representativeSensors(const std::vector<ThermalSensor>& other)
{
    std::vector<ThermalSensor> list;
    for (auto category : {ThermalSensor::SensorCategory::ssd, ThermalSensor::SensorCategory::battery,
                          ThermalSensor::SensorCategory::memory})
        for (const ThermalSensor& s : other)
            if (s.category == category) {
                list.push_back(s);
                break;
            }
    return list;
}

std::optional<ThermalSensor> hottestSensor(const std::vector<ThermalSensor>& sensors)
{
    std::optional<ThermalSensor> pick;
    for (const ThermalSensor& s : sensors)
        if (!pick || s.temperature > pick->temperature) pick = s;
    return pick;
}

namespace {
struct Limits {
    double warm, hot;
};
Limits limitsOf(ThermalSensor::SensorCategory category)
{
    switch (category) {
    case ThermalSensor::SensorCategory::cpu:
    case ThermalSensor::SensorCategory::gpu: return {80, 95};
    case ThermalSensor::SensorCategory::battery: return {40, 45};
    case ThermalSensor::SensorCategory::ssd: return {60, 70};
    default: return {50, 70};
    }
}
}  // namespace

bool isWarm(const ThermalSensor& sensor) { return sensor.temperature > limitsOf(sensor.category).warm; }
bool isHot(const ThermalSensor& sensor) { return sensor.temperature > limitsOf(sensor.category).hot; }

SystemTint temperatureTint(const ThermalSensor& sensor)
{
    if (isHot(sensor)) return SystemTint::error;
    if (isWarm(sensor)) return SystemTint::warning;
    return SystemTint::textPrimary;
}

QString temperatureText(double celsius)
{
    if (!std::isfinite(celsius)) return QStringLiteral("—");
    return QString::number(celsius, 'f', 1) + QStringLiteral("°C");
}

QString thermalBadgeLabel(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::elevated: return L10n::string(QStringLiteral("baseline.elevated"));
    case ThermalLevel::critical: return L10n::string(QStringLiteral("system.thermal.badgeCritical"));
    case ThermalLevel::nominal: break;
    }
    return L10n::string(QStringLiteral("status.normal"));
}

QString thermalVerdict(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::elevated: return L10n::string(QStringLiteral("system.thermal.verdictElevated"));
    case ThermalLevel::critical: return L10n::string(QStringLiteral("system.thermal.verdictCritical"));
    case ThermalLevel::nominal: break;
    }
    return L10n::string(QStringLiteral("system.thermal.verdictNominal"));
}

QString cleanChipTag(const QString& chipInfo)
{
    QString text = chipInfo;
    text.remove(kEstimatedSuffix, Qt::CaseSensitive);
    return text;
}

QString fallbackChipText(const std::optional<EnergyTelemetry>& energy, const QString& processorName)
{
    if (!energy || !energy->thermalData || !energy->thermalData->chipInfo) return processorName;
    const QString& chip = *energy->thermalData->chipInfo;
    // An estimated reading says so in the interface language.
    if (chip.endsWith(kEstimatedSuffix))
        return L10n::format(QStringLiteral("system.thermal.chipEstimated"),
                            {L10n::arg(chip.left(chip.size() - kEstimatedSuffix.size()))});
    return chip;
}

QString fallbackExplanation(const std::optional<EnergyTelemetry>& energy)
{
    return energy ? energy->detail.shown() : t("system.energy.sensorsUnavailableReason");
}

EstimatedThermalTexts estimatedThermalTexts(ThermalLevel level)
{
    // No temperature was read: the title says it is an estimate, the description what it rests on.
    const auto estimated = [](const char* key) {
        return L10n::format(QStringLiteral("system.thermal.estimatedTitle"), {L10n::arg(t(key))});
    };
    switch (level) {
    case ThermalLevel::elevated:
        return {QStringLiteral("thermometer.medium"), estimated("system.thermal.runningWarm"),
                t("system.thermal.estDescElevated"),  t("system.thermal.pressureUnmeasured"),
                t("system.thermal.loadElevated"),     t("system.thermal.coolingActive"),
                t("system.thermal.recElevated")};
    case ThermalLevel::critical:
        return {QStringLiteral("exclamationmark.triangle.fill"),
                estimated("system.thermal.runningHot"),
                t("system.thermal.estDescCritical"),
                t("system.thermal.pressureUnmeasured"),
                t("system.thermal.loadHeavy"),
                t("system.thermal.coolingMaximum"),
                t("system.thermal.recCritical")};
    case ThermalLevel::nominal: break;
    }
    return {QStringLiteral("checkmark.circle.fill"),
            estimated("system.thermal.runningCool"),
            t("system.thermal.estDescNominal"),
            t("system.thermal.pressureUnmeasured"),
            t("system.thermal.loadNormal"),
            t("system.thermal.coolingPassive"),
            std::nullopt};
}

}  // namespace tc
