#include "ui/screens/system/battery_model.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tc {

namespace {

std::optional<qint64> integerOf(const QVariantMap& map, const char* key)
{
    const QVariant v = map.value(QString::fromLatin1(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short: return v.toLongLong();
    default: return std::nullopt;
    }
}

// Truncates toward zero into an int; none for values that are not finite or out of range.
std::optional<qint64> truncated(double value)
{
    if (!std::isfinite(value) || value >= 9.0e15 || value <= -9.0e15) return std::nullopt;
    return qint64(std::trunc(value));
}

struct LevelRow {
    EnergyImpactLevel level;
    const char* reasonKey;
    const char* labelKey;
    SystemTint tint;
};

const LevelRow kLevels[] = {
    {EnergyImpactLevel::low, "battery.reasonLow", "battery.impactLow", SystemTint::success},
    {EnergyImpactLevel::medium, "battery.reasonMedium", "battery.impactMedium", SystemTint::warning},
    {EnergyImpactLevel::high, "battery.reasonHigh", "battery.impactHigh", SystemTint::error},
    {EnergyImpactLevel::veryHigh, "battery.reasonVeryHigh", "battery.impactVeryHigh", SystemTint::error},
};

// An average shorter than this would rate a short burst as a steady load.
constexpr double kShortestAverageSeconds = 600;

const LevelRow& rowOf(EnergyImpactLevel level) { return kLevels[int(level) - 1]; }

}  // namespace

EnergyImpactLevel impactForAverageCores(double cores)
{
    if (!std::isfinite(cores) || cores < 0.03) return EnergyImpactLevel::low;
    if (cores < 0.15) return EnergyImpactLevel::medium;
    if (cores < 0.5) return EnergyImpactLevel::high;
    return EnergyImpactLevel::veryHigh;
}

QString processorTimeText(double seconds)
{
    const auto whole = truncated(seconds);
    const qint64 s = whole ? std::max<qint64>(*whole, 0) : 0;
    QString figure;
    if (s < 60) {
        figure = L10n::format(QStringLiteral("battery.timeFormatSeconds"), {L10n::arg(s)});
    } else {
        const qint64 minutes = s / 60;
        figure = minutes < 60 ? L10n::format(QStringLiteral("battery.timeFormatMinutes"), {L10n::arg(minutes)})
                              : L10n::format(QStringLiteral("battery.timeFormatHoursMinutes"),
                                             {L10n::arg(minutes / 60), L10n::arg(minutes % 60)});
    }
    return L10n::format(QStringLiteral("battery.processorTime"), {L10n::arg(figure)});
}

EnergyImpactLevel impactForLoad(std::optional<double> load, int cores)
{
    double l = load.value_or(0);
    if (!std::isfinite(l) || l < 0) l = 0;
    const double ratio = cores > 1 ? l / cores : l;
    if (ratio < 0.25) return EnergyImpactLevel::low;
    if (ratio < 0.6) return EnergyImpactLevel::medium;
    if (ratio < 0.9) return EnergyImpactLevel::high;
    return EnergyImpactLevel::veryHigh;
}

QString reasonText(EnergyImpactLevel level) { return l10n(rowOf(level).reasonKey); }

void BatteryViewModel::updateBatteryInfo(const BatteryReadings& readings)
{
    if (!readings.sources || readings.sources->empty()) {
        hasBattery = false;
        return;
    }
    hasBattery = true;
    for (const QVariant& source : *readings.sources) {
        if (source.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap d = source.toMap();
        const auto current = integerOf(d, "Current Capacity");
        const auto maximum = integerOf(d, "Max Capacity");
        // A maximum of 0 or less gives no level; the level stays within 0...1.
        if (current && maximum && *maximum > 0)
            batteryLevel = std::clamp(double(*current) / double(*maximum), 0.0, 1.0);
        const QVariant charging = d.value(QStringLiteral("Is Charging"));
        isCharging = charging.typeId() == QMetaType::Bool && charging.toBool();
        const QVariant state = d.value(QStringLiteral("Power Source State"));
        isPluggedIn = state.typeId() == QMetaType::QString && state.toString() == QStringLiteral("AC Power");
        auto minutes = [&](const char* key) -> std::optional<int> {
            const auto v = integerOf(d, key);
            if (!v || *v <= 0 || *v > std::numeric_limits<int>::max()) return std::nullopt;
            return int(*v);
        };
        timeRemaining = minutes("Time to Empty");
        timeToFull = minutes("Time to Full Charge");
    }
    updateCycleCountAndHealth(readings);
    powerMode = readings.powerMode.value_or(powerMode);
    powerModeKnown = readings.powerMode.has_value();
    updatePowerDraw(readings);
    updateEnergyImpact(readings);
}

void BatteryViewModel::updateCycleCountAndHealth(const BatteryReadings& readings)
{
    const QVariantMap measured = readings.measured.value_or(QVariantMap());
    // What the battery counts and measures comes first; a stored count fills in, flagged as an estimate; with
    // neither the count is not reported (no figure is made up).
    if (const auto cycles = integerOf(measured, "CycleCount"); cycles && *cycles > 0 && *cycles <= 1'000'000) {
        cycleCount = int(*cycles);
        cycleCountEstimated = false;
    } else {
        const qint64 stored = readings.storedCycleCount.value_or(0);
        const bool usable = stored != 0 && stored >= -1'000'000 && stored <= 1'000'000;
        cycleCount = usable ? std::optional<int>(int(stored)) : std::nullopt;
        cycleCountEstimated = usable;
    }
    const auto full = integerOf(measured, "AppleRawMaxCapacity");
    const auto design = integerOf(measured, "DesignCapacity");
    if (full && design && *full > 0 && *design > 0) {
        batteryHealth = double(*full) / double(*design);
        healthEstimated = false;
    } else if (cycleCount) {
        batteryHealth = std::max(0.5, 1 + (double(*cycleCount) / -1000.0) * 0.5);
        healthEstimated = true;
    } else {
        batteryHealth.reset();
        healthEstimated = false;
    }
}

// Only what the battery measures (power_now, or current_now x voltage_now): anything else is not reported.
void BatteryViewModel::updatePowerDraw(const BatteryReadings& readings)
{
    const QVariant watts = readings.measured ? readings.measured->value(QStringLiteral("PowerDrawWatts")) : QVariant();
    if (watts.typeId() == QMetaType::Double && std::isfinite(watts.toDouble()) && watts.toDouble() >= 0)
        currentPowerDraw = watts.toDouble();
    else
        currentPowerDraw.reset();
}

void BatteryViewModel::updateEnergyImpact(const BatteryReadings& readings)
{
    const EnergyImpactLevel level = impactForLoad(readings.loadAverage, readings.activeProcessors);
    cpuEnergyImpact = level;
    overallEnergyImpact = level;
    gpuEnergyImpact = EnergyImpactLevel::low;
    displayEnergyImpact = EnergyImpactLevel::low;
    networkEnergyImpact = EnergyImpactLevel::low;
}

void BatteryViewModel::updateTopConsumers(const BatteryReadings& readings)
{
    consumers12Hours_ = readings.last12Hours;
    consumers24Hours_ = readings.last24Hours;
    buildTopConsumers();
}

void BatteryViewModel::setConsumerTimeRange(ConsumerTimeRange range)
{
    consumerTimeRange = range;
    buildTopConsumers();
}

void BatteryViewModel::buildTopConsumers()
{
    const ApplicationCpuWindow& window =
        consumerTimeRange == ConsumerTimeRange::last24Hours ? consumers24Hours_ : consumers12Hours_;
    const double watched = std::max(window.watchedSeconds, kShortestAverageSeconds);
    std::vector<EnergyConsumer> list;
    for (const ApplicationCpuUse& use : window.applications) {
        const EnergyImpactLevel level = impactForAverageCores(use.cpuSeconds / watched);
        if (level == EnergyImpactLevel::low) continue;
        list.push_back(
            {use.id, use.name, use.bundleIdentifier, level, reasonText(level), processorTimeText(use.cpuSeconds)});
        if (list.size() == 5) break;
    }
    topConsumers = std::move(list);
}

void BatteryViewModel::generateTips()
{
    std::vector<EnergyTip> list;
    // Every tip buys battery life: a machine without a battery gets none.
    if (!hasBattery) {
        tips.clear();
        return;
    }
    list.push_back({QStringLiteral("brightness"), QStringLiteral("sun.max"), l10n("battery.tipBrightnessTitle"),
                    l10n("battery.tipBrightnessDesc"), 30});
    if (topConsumers.size() >= 4)
        list.push_back(
            {QStringLiteral("background"), QStringLiteral("xmark.app"), l10n("battery.tipBackgroundTitle"),
             L10n::format(QStringLiteral("battery.tipBackgroundDesc"), {L10n::arg(qint64(topConsumers.size()))}), 45});
    if (powerMode != PowerMode::lowPower && !isPluggedIn)
        list.push_back({QStringLiteral("lowpower"), QStringLiteral("leaf"), l10n("battery.tipLowPowerTitle"),
                        l10n("battery.tipLowPowerDesc"), 60});
    tips = std::move(list);
}

void BatteryViewModel::start(const BatteryReadings& readings)
{
    updateBatteryInfo(readings);
    updateTopConsumers(readings);
    generateTips();
}

void BatteryViewModel::tick(const BatteryReadings& readings)
{
    updateBatteryInfo(readings);
    updateTopConsumers(readings);
}

QString wholePercentText(double fraction)
{
    const auto v = truncated(fraction * 100.0);
    return v ? QString::number(*v) + QLatin1Char('%') : QStringLiteral("—");
}

QString gaugeNumberText(double fraction)
{
    const auto v = truncated(fraction * 100.0);
    return v ? QString::number(*v) : QStringLiteral("—");
}

SystemTint gaugeTint(double level)
{
    if (level > 0.5) return SystemTint::success;
    if (level > 0.2) return SystemTint::warning;
    return SystemTint::error;
}

SystemTint batteryHealthTint(double health)
{
    if (health >= 0.9) return SystemTint::success;
    if (health >= 0.8) return SystemTint::warning;
    return SystemTint::error;
}

bool showsHealthWarning(double health) { return batteryHealthTint(health) == SystemTint::error; }

SystemTint remainingTimeTint(int minutes)
{
    if (minutes >= 121) return SystemTint::success;
    if (minutes >= 31) return SystemTint::warning;
    return SystemTint::error;
}

QString formatBatteryTime(int minutes)
{
    if (minutes < 60) return L10n::format(QStringLiteral("battery.timeFormatMinutes"), {L10n::arg(qint64(minutes))});
    return L10n::format(QStringLiteral("battery.timeFormatHoursMinutes"),
                        {L10n::arg(qint64(minutes / 60)), L10n::arg(qint64(minutes % 60))});
}

QString powerDrawText(std::optional<double> watts)
{
    if (!watts || !std::isfinite(*watts)) return l10n("battery.notReported");
    return L10n::format(QStringLiteral("battery.powerDrawWatts"), {L10n::arg(*watts)});
}

QString powerModeIcon(PowerMode mode)
{
    switch (mode) {
    case PowerMode::lowPower: return QStringLiteral("leaf.fill");
    case PowerMode::highPerformance: return QStringLiteral("bolt.fill");
    case PowerMode::balanced: break;
    }
    return QStringLiteral("equal.circle");
}

QString powerModeLabel(PowerMode mode)
{
    switch (mode) {
    case PowerMode::lowPower: return l10n("battery.modeLowPower");
    case PowerMode::highPerformance: return l10n("battery.modeHighPerformance");
    case PowerMode::balanced: break;
    }
    return l10n("battery.modeBalanced");
}

SystemTint powerModeTint(PowerMode mode)
{
    switch (mode) {
    case PowerMode::lowPower: return SystemTint::success;
    case PowerMode::highPerformance: return SystemTint::warning;
    case PowerMode::balanced: break;
    }
    return SystemTint::primary;
}

QString impactLabel(EnergyImpactLevel level) { return l10n(rowOf(level).labelKey); }
SystemTint impactTint(EnergyImpactLevel level) { return rowOf(level).tint; }

BatteryTimeColumn batteryTimeColumn(const BatteryViewModel& m)
{
    BatteryTimeColumn c;
    if (m.isCharging) {
        if (!m.timeToFull) return c;
        return {BatteryTimeColumn::Kind::time, formatBatteryTime(*m.timeToFull), l10n("battery.untilFull"),
                SystemTint::success};
    }
    if (m.isPluggedIn)
        return {BatteryTimeColumn::Kind::adapter, QString(), l10n("battery.powerAdapter"), SystemTint::success};
    if (!m.timeRemaining) return c;
    return {BatteryTimeColumn::Kind::time, formatBatteryTime(*m.timeRemaining), l10n("battery.remaining"),
            remainingTimeTint(*m.timeRemaining)};
}

}  // namespace tc
