#pragma once

// The system screen's model: the lookups in the snapshots, the header's status and summary, the overview
// cards, the battery details, the startup section and the energy section with its thermal sensors card
// and estimated form. Pure functions over telemetry records; texts through L10n.

#include "core/security/security_records.h"
#include "diagnosis/dashboard/dashboard_changes.h"
#include "telemetry/records/snapshot_records.h"
#include "ui/screens/system/battery_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

enum class ThermalLevel { nominal, elevated, critical };

// ---- lookups ----
std::optional<BatteryTelemetry> batteryOf(const dashboard::SnapshotMap& snapshots);
std::optional<EnergyTelemetry> energyOf(const dashboard::SnapshotMap& snapshots);
// The first startup payload among the values, whatever its key.
std::optional<StartupTelemetry> startupOf(const dashboard::SnapshotMap& snapshots);

ThermalLevel thermalLevelOf(const std::vector<ThermalSensor>& sensors);
// Nominal without energy or thermal data.
ThermalLevel screenThermalLevel(const std::optional<EnergyTelemetry>& energy);

// ---- header ----
// The header's one verdict, agreeing with the sections below it: running warm when the thermal level is not nominal;
// else "At Risk" when the security checks found a critical protection off; else "Review" for a battery health below
// 80 or a protection that needs attention; else "Optimal". The colour: error at risk, warning for attention, else
// by thermal level and battery health. `security` absent (checks still running): not counted.
QString systemStatusText(ThermalLevel thermal, const std::optional<BatteryTelemetry>& battery,
                         const std::optional<SecurityOverallStatus>& security = std::nullopt);
SystemTint systemStatusTint(ThermalLevel thermal, const std::optional<BatteryTelemetry>& battery,
                            const std::optional<SecurityOverallStatus>& security = std::nullopt);
// The battery's charge when there is a battery; otherwise the security checks' verdict: "in order" only when
// they found every readable protection on, "system.summary.attention" when some is off,
// "system.summary.notChecked" when none could be read, "system.summary.checking" while they run.
QString systemSummaryText(const std::optional<BatteryTelemetry>& battery,
                          const std::optional<SecurityOverallStatus>& security);

// ---- shared mappings ----
SystemTint batteryLevelTint(const BatteryTelemetry& battery);  // absent or < 11 error, 11...20 warning, else success
SystemTint healthTint(qint64 percent);                         // >= 80 success, 60...79 warning, else error
SystemTint thermalLevelTint(ThermalLevel level);
QString thermalRunningText(ThermalLevel level);
QString thermalPressureText(ThermalLevel level);

// ---- overview cards ----
struct OverviewCard {
    QString id;  // "battery", "health", "thermal"
    QString symbol;
    SystemTint tint = SystemTint::success;
    QString title;
    QString value;
    QString subtitle;
    friend bool operator==(const OverviewCard&, const OverviewCard&) = default;
};
QString batteryCardSymbol(std::optional<qint64> capacity, bool isCharging);
std::vector<OverviewCard> overviewCards(const std::optional<BatteryTelemetry>& battery,
                                        const std::optional<EnergyTelemetry>& energy);

// ---- battery details ----
QString healthCondition(qint64 percent);  // "Good", "Fair", "Service Recommended" in the interface language
QString healthDescription(qint64 percent, qint64 cycles);
QString cycleDescription(qint64 cycles);
// The charge as a fraction 0...1 of the percentage (absent 0).
double chargeFraction(const BatteryTelemetry& battery);
// "<max> mWh" / "<max> mAh" and its note with the design capacity; none unless both capacities and the
// record's `capacityUnit` ("mWh" for energy, "mAh" for charge) are known. A capacity is never labelled
// with a guessed unit.
struct CapacityRow {
    QString value;
    QString note;
};
std::optional<CapacityRow> capacityRow(const BatteryTelemetry& battery);
// The power row's second line; none for no second line.
std::optional<QString> powerRowDetail(const BatteryTelemetry& battery);

// ---- startup ----
// The system screen's bands: > 10 heavy, 5...10 moderate, < 5 light (0, 1, 2).
int systemStartupLoad(qint64 enabled);
struct StartupRow {
    QUuid id;
    QString name;
    QString kind;  // fixed English
    bool enabled = true;
    QString file = QString();  // the entry's file (autostart entry, unit file); empty when unknown

    // What tells one row from another: the kind and the entry's file (two entries of the same Name= are two rows),
    // else the kind and the name.
    QString key() const { return kind + QLatin1Char(':') + (file.isEmpty() ? QLatin1Char('=') + name : file); }
};
// The kind of a startup item as Linux names it: "Autostart Entry", "User Service", "System Service", "Helper".
QString startupKindText(StartupItem::StartupSource source);
std::vector<StartupRow> startupRows(const StartupTelemetry& startup);  // the first five
// Items beyond the first five (0 for none).
qint64 moreStartupItems(const StartupTelemetry& startup);

// ---- energy ----
enum class EnergyBody { sensors, report, fallback };
EnergyBody energyBody(const std::optional<EnergyTelemetry>& energy, const std::vector<DomainReport>& reports);
bool isEstimatedReading(const std::optional<EnergyTelemetry>& energy);
struct SensorSplit {
    std::vector<ThermalSensor> cpu, gpu, other;
};
SensorSplit splitSensors(const std::vector<ThermalSensor>& sensors);
// The first SSD, battery and memory sensor, in that order.
std::vector<ThermalSensor> representativeSensors(const std::vector<ThermalSensor>& other);
// The first of the highest temperatures; none for an empty list.
std::optional<ThermalSensor> hottestSensor(const std::vector<ThermalSensor>& sensors);
bool isWarm(const ThermalSensor& sensor);
bool isHot(const ThermalSensor& sensor);
SystemTint temperatureTint(const ThermalSensor& sensor);
QString temperatureText(double celsius);        // "70.0°C"; "—" when not finite
QString thermalBadgeLabel(ThermalLevel level);  // "Normal", "Elevated", "Critical"
QString thermalVerdict(ThermalLevel level);     // one sentence, in the interface language
// chipInfo without every " (estimated from thermal state)".
QString cleanChipTag(const QString& chipInfo);
// The chip text of the fallback card: the thermal data's chip info, else the processor's name.
QString fallbackChipText(const std::optional<EnergyTelemetry>& energy, const QString& processorName);
QString fallbackExplanation(const std::optional<EnergyTelemetry>& energy);

struct EstimatedThermalTexts {
    QString symbol;
    QString title;
    QString description;
    QString pressure;
    QString load;
    QString cooling;
    std::optional<QString> recommendation;
};
EstimatedThermalTexts estimatedThermalTexts(ThermalLevel level);

}  // namespace tc
