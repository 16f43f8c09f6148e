#pragma once

// The battery screen's model: power sources, cycles and health, power mode, power draw, energy impact,
// the largest energy consumers and the energy tips. Pure: every platform read arrives in
// BatteryReadings (gathered off the UI thread), so the rules can be tested on their own. No figure is made
// up: the draw is shown only as the battery measures it, the cycle count only as it counts it (or as stored
// under "estimatedCycleCount", flagged as estimated), the health as measured or from a known cycle count
// (flagged as estimated); anything else is "not reported". The energy consumers are estimated from the processor time
// the applications used over the chosen window (the program's own samples, ApplicationCpuHistory).

#include "telemetry/linux/application_cpu_history.h"
#include "telemetry/linux/power_mode.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace tc {

enum class EnergyImpactLevel { low = 1, medium = 2, high = 3, veryHigh = 4 };
enum class ConsumerTimeRange { last12Hours, last24Hours };

struct EnergyConsumer {
    QString id;  // the desktop-entry id, else the name
    QString name;
    std::optional<QString> bundleIdentifier;  // for the icon
    EnergyImpactLevel impact = EnergyImpactLevel::low;
    QString reason;
    QString energyUsed;  // the processor time it used ("1 h 5 min of processor time")
    friend bool operator==(const EnergyConsumer&, const EnergyConsumer&) = default;
};

struct EnergyTip {
    QString id;  // "brightness", "background", "lowpower"
    QString icon;
    QString title;
    QString description;
    std::optional<int> estimatedSavings;  // minutes
    friend bool operator==(const EnergyTip&, const EnergyTip&) = default;
};

// What one refresh reads of the machine.
struct BatteryReadings {
    // The power sources' descriptions in order; none when there is no power-source information at all.
    std::optional<std::vector<QVariant>> sources;
    // What the battery itself measures ("CycleCount", "DesignCapacity", "AppleRawMaxCapacity",
    // "PowerDrawWatts"); none when unknown.
    std::optional<QVariantMap> measured;
    // The integer stored under "estimatedCycleCount"; none when absent.
    std::optional<qint64> storedCycleCount;
    // The power mode; none when it could not be asked (kept as it was).
    std::optional<PowerMode> powerMode;
    // The one-minute load average; none when it cannot be read.
    std::optional<double> loadAverage;
    int activeProcessors = 1;
    // The applications' processor time over the last 12 and 24 hours.
    ApplicationCpuWindow last12Hours;
    ApplicationCpuWindow last24Hours;
};

// The level of an application that kept `cores` processors busy on average (processor time / watched time):
// below 0.03 low, below 0.15 medium, below 0.5 high, else very high; not finite or negative: low.
EnergyImpactLevel impactForAverageCores(double cores);
// "45 s", "12 min", "1 h 5 min" of processor time ("battery.processorTime"); whole seconds, truncated.
QString processorTimeText(double seconds);
// The CPU level of a load: ratio = load / cores when cores > 1; < 0.25 low, < 0.6 medium, < 0.9 high,
// else very high (a bound takes the higher level). Unreadable or not finite: low.
EnergyImpactLevel impactForLoad(std::optional<double> load, int cores);
QString reasonText(EnergyImpactLevel level);

class BatteryViewModel {
public:
    bool hasBattery = false;
    double batteryLevel = 0;
    std::optional<double> batteryHealth;  // none: not reported
    std::optional<int> cycleCount;        // none: not reported
    bool isCharging = false;
    bool isPluggedIn = false;
    std::optional<int> timeRemaining;
    std::optional<int> timeToFull;
    std::optional<double> currentPowerDraw;  // watts as the battery measures them; none: not reported
    PowerMode powerMode = PowerMode::balanced;
    bool powerModeKnown = false;  // a power-profile service answered: only then is a mode shown
    EnergyImpactLevel overallEnergyImpact = EnergyImpactLevel::low;
    EnergyImpactLevel cpuEnergyImpact = EnergyImpactLevel::low;
    EnergyImpactLevel gpuEnergyImpact = EnergyImpactLevel::low;
    EnergyImpactLevel displayEnergyImpact = EnergyImpactLevel::low;
    EnergyImpactLevel networkEnergyImpact = EnergyImpactLevel::low;
    std::vector<EnergyConsumer> topConsumers;
    ConsumerTimeRange consumerTimeRange = ConsumerTimeRange::last12Hours;
    std::vector<EnergyTip> tips;

    // Which battery figures are estimated rather than measured (the draw never is: unmeasured, it is not shown).
    bool cycleCountEstimated = false;
    bool healthEstimated = false;

    // Power sources and, when there is one, the four follow-up steps (cycles and health, power mode,
    // draw, energy impact). No source: hasBattery false and nothing else changes.
    void updateBatteryInfo(const BatteryReadings& readings);
    // At most five applications of an impact above low over the chosen window of `readings`, most processor time
    // first (the window's order). The readings are kept for a change of window.
    void updateTopConsumers(const BatteryReadings& readings);
    // The window picker: the list from the last readings' other window (nothing is read again).
    void setConsumerTimeRange(ConsumerTimeRange range);
    // One to three tips, from the current consumers, power mode and plug state; none without a battery.
    void generateTips();

    // The first refresh when the screen is shown: battery, consumers, tips.
    void start(const BatteryReadings& readings);
    // A timer tick: battery and consumers; the tips stay.
    void tick(const BatteryReadings& readings);

private:
    void buildTopConsumers();
    void updateCycleCountAndHealth(const BatteryReadings& readings);
    void updatePowerDraw(const BatteryReadings& readings);
    void updateEnergyImpact(const BatteryReadings& readings);

    ApplicationCpuWindow consumers12Hours_;
    ApplicationCpuWindow consumers24Hours_;
};

// ---- texts and colours of the screen ----

enum class SystemTint { success, warning, error, primary, textPrimary, textSecondary };

// A fraction as a whole percentage ("87%": x 100, truncated toward zero); "—" when not finite.
QString wholePercentText(double fraction);
// The gauge's number ("87", truncated); "—" when not finite.
QString gaugeNumberText(double fraction);
// > 0.5 success, > 0.2 warning, else error.
SystemTint gaugeTint(double level);
// >= 0.9 success, >= 0.8 warning, else error (also for a value that is not finite).
SystemTint batteryHealthTint(double health);
bool showsHealthWarning(double health);
// >= 121 success, 31...120 warning, else error.
SystemTint remainingTimeTint(int minutes);
// "45 min" / "2 h 5 min" through "battery.timeFormatMinutes" / "battery.timeFormatHoursMinutes".
QString formatBatteryTime(int minutes);
// The measured draw ("12.5 W"); "not reported" when the battery does not measure it.
QString powerDrawText(std::optional<double> watts);

QString powerModeIcon(PowerMode mode);
QString powerModeLabel(PowerMode mode);
SystemTint powerModeTint(PowerMode mode);
QString impactLabel(EnergyImpactLevel level);
SystemTint impactTint(EnergyImpactLevel level);

// The time column of the battery card: first case that applies.
struct BatteryTimeColumn {
    enum class Kind { calculating, time, adapter } kind = Kind::calculating;
    QString value;    // the time text for `time`
    QString caption;  // "battery.untilFull" / "battery.remaining" / "battery.powerAdapter"
    SystemTint tint = SystemTint::textSecondary;
};
BatteryTimeColumn batteryTimeColumn(const BatteryViewModel& model);

}  // namespace tc
