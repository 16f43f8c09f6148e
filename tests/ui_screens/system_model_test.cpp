#include "ui/screens/system/system_model.h"

#include "core/l10n.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tc;

namespace {

BatteryTelemetry battery(std::optional<qint64> capacity, std::optional<qint64> health, bool charging = false,
                         bool plugged = false, bool available = true)
{
    BatteryTelemetry b;
    b.isAvailable = available;
    b.currentCapacity = capacity;
    b.healthPercentage = health;
    b.isCharging = charging;
    b.isPluggedIn = plugged;
    return b;
}

ThermalSensor sensor(const char* id, ThermalSensor::SensorCategory category, double celsius)
{
    ThermalSensor s;
    s.id = QString::fromLatin1(id);
    s.name = s.id;
    s.category = category;
    s.temperature = celsius;
    return s;
}

EnergyTelemetry energy(std::vector<ThermalSensor> sensors, std::optional<QString> chip = std::nullopt,
                       bool available = true)
{
    EnergyTelemetry e;
    e.isAvailable = available;
    ThermalTelemetry t;
    t.isAvailable = true;
    t.sensors = std::move(sensors);
    t.chipInfo = std::move(chip);
    e.thermalData = t;
    e.detail = LookedUpText::verbatim(QStringLiteral("detail"));
    return e;
}

QString tr(const char* key) { return L10n::string(QString::fromLatin1(key)); }

using Cat = ThermalSensor::SensorCategory;

}  // namespace

TEST(SystemModelTest, LookupsScanStartupAndTypeCheckTheRest)
{
    dashboard::SnapshotMap snapshots;
    EXPECT_FALSE(batteryOf(snapshots));
    EXPECT_FALSE(energyOf(snapshots));
    EXPECT_FALSE(startupOf(snapshots));
    StartupTelemetry startup;
    startup.items.resize(2);
    // A startup payload under another key is still found; a battery key holding another case is not a battery.
    snapshots.emplace(Domain::battery, startup);
    EXPECT_FALSE(batteryOf(snapshots));
    ASSERT_TRUE(startupOf(snapshots));
    EXPECT_EQ(startupOf(snapshots)->items.size(), 2u);
}

TEST(SystemModelTest, StatusTextAndColourFollowTwoRules)
{
    struct Case {
        ThermalLevel thermal;
        std::optional<BatteryTelemetry> battery;
        const char* text;
        SystemTint tint;
    } cases[] = {
        {ThermalLevel::nominal, std::nullopt, "system.status.optimal", SystemTint::success},
        {ThermalLevel::nominal, battery(50, 80), "system.status.optimal", SystemTint::success},
        {ThermalLevel::nominal, battery(50, 79), "system.status.review", SystemTint::primary},
        // Not available, yet its health still counts for the status.
        {ThermalLevel::nominal, battery(50, 70, false, false, false), "system.status.review", SystemTint::primary},
        {ThermalLevel::elevated, battery(50, 90), "system.status.warm", SystemTint::primary},
        {ThermalLevel::critical, battery(50, 79), "system.status.warm", SystemTint::warning},
        {ThermalLevel::critical, std::nullopt, "system.status.warm", SystemTint::primary},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemStatusText(c.thermal, c.battery), tr(c.text)) << c.text;
        EXPECT_EQ(systemStatusTint(c.thermal, c.battery), c.tint) << c.text;
    }

    // The header never says "Optimal" above a security section at risk or asking for attention.
    struct SecurityCase {
        ThermalLevel thermal;
        std::optional<BatteryTelemetry> battery;
        std::optional<SecurityOverallStatus> security;
        const char* text;
        SystemTint tint;
    } securityCases[] = {
        {ThermalLevel::nominal, std::nullopt, SecurityOverallStatus::atRisk, "system.status.atRisk", SystemTint::error},
        {ThermalLevel::nominal, battery(50, 90), SecurityOverallStatus::attention, "system.status.review",
         SystemTint::warning},
        {ThermalLevel::nominal, battery(50, 70), SecurityOverallStatus::atRisk, "system.status.atRisk",
         SystemTint::error},
        {ThermalLevel::elevated, std::nullopt, SecurityOverallStatus::atRisk, "system.status.warm", SystemTint::error},
        {ThermalLevel::nominal, std::nullopt, SecurityOverallStatus::protected_, "system.status.optimal",
         SystemTint::success},
        {ThermalLevel::nominal, std::nullopt, SecurityOverallStatus::unknown, "system.status.optimal",
         SystemTint::success},
        {ThermalLevel::nominal, std::nullopt, std::nullopt, "system.status.optimal", SystemTint::success},
    };
    for (const SecurityCase& c : securityCases) {
        EXPECT_EQ(systemStatusText(c.thermal, c.battery, c.security), tr(c.text)) << c.text;
        EXPECT_EQ(systemStatusTint(c.thermal, c.battery, c.security), c.tint) << c.text;
    }
    using O = SecurityOverallStatus;
    const auto protectedStatus = std::optional(O::protected_);
    EXPECT_EQ(systemSummaryText(std::nullopt, protectedStatus), tr("system.summary.allProtected"));
    EXPECT_EQ(systemSummaryText(battery(70, 70, false, false, false), protectedStatus),
              tr("system.summary.allProtected"));
    // Without a battery the header speaks of the checks, and never says "in order" unless they found it so.
    EXPECT_EQ(systemSummaryText(std::nullopt, std::nullopt), tr("system.summary.checking"));
    EXPECT_EQ(systemSummaryText(std::nullopt, O::unknown), tr("system.summary.notChecked"));
    EXPECT_EQ(systemSummaryText(std::nullopt, O::attention), tr("system.summary.attention"));
    EXPECT_EQ(systemSummaryText(std::nullopt, O::atRisk), tr("system.summary.attention"));
    EXPECT_EQ(systemSummaryText(battery(57, 90, true), O::unknown),
              L10n::format("system.summary.charging", {L10n::arg(qint64(57))}));
    EXPECT_EQ(systemSummaryText(battery(57, 90, false, true), std::nullopt),
              L10n::format("system.summary.onBattery", {L10n::arg(qint64(57))}));
    EXPECT_EQ(systemSummaryText(battery(std::nullopt, 90), std::nullopt),
              L10n::format("system.summary.onBattery", {L10n::arg(qint64(0))}));
}

TEST(SystemModelTest, SharedBandsAndCardSymbols)
{
    const std::pair<std::optional<qint64>, SystemTint> levels[] = {{10, SystemTint::error},
                                                                   {11, SystemTint::warning},
                                                                   {20, SystemTint::warning},
                                                                   {21, SystemTint::success},
                                                                   {std::nullopt, SystemTint::error}};
    for (const auto& [capacity, tint] : levels)
        EXPECT_EQ(batteryLevelTint(battery(capacity, 90)), tint) << capacity.value_or(-1);
    const std::pair<qint64, SystemTint> health[] = {
        {59, SystemTint::error}, {60, SystemTint::warning}, {79, SystemTint::warning}, {80, SystemTint::success}};
    for (const auto& [percent, tint] : health) EXPECT_EQ(healthTint(percent), tint) << percent;
    const std::pair<std::optional<qint64>, const char*> symbols[] = {
        {10, "battery.0"},  {11, "battery.25"}, {25, "battery.25"},  {26, "battery.50"},         {50, "battery.50"},
        {51, "battery.75"}, {75, "battery.75"}, {76, "battery.100"}, {std::nullopt, "battery.0"}};
    for (const auto& [capacity, symbol] : symbols)
        EXPECT_EQ(batteryCardSymbol(capacity, false), symbol) << capacity.value_or(-1);
    EXPECT_EQ(batteryCardSymbol(9, true), "battery.100.bolt");
}

TEST(SystemModelTest, OverviewCardsComeAndGoWithTheirData)
{
    EXPECT_TRUE(overviewCards(std::nullopt, std::nullopt).empty());
    BatteryTelemetry b = battery(9, 79, true);
    b.cycleCount = 412;
    const auto cards = overviewCards(b, energy({sensor("a", Cat::cpu, 100)}));
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].symbol, "battery.100.bolt");
    EXPECT_EQ(cards[0].tint, SystemTint::error);
    EXPECT_EQ(cards[0].value, "9%");
    EXPECT_EQ(cards[0].subtitle, tr("battery.charging"));
    EXPECT_EQ(cards[1].value, "79%");
    EXPECT_EQ(cards[1].subtitle, L10n::format("system.cycles", {L10n::arg(qint64(412))}));
    EXPECT_EQ(cards[1].tint, SystemTint::warning);
    EXPECT_EQ(cards[2].value, tr("system.thermal.runningHot"));
    EXPECT_EQ(cards[2].subtitle, tr("system.thermal.pressureHigh"));
    EXPECT_EQ(cards[2].symbol, "exclamationmark.triangle.fill");
    // No health: no health card; energy without thermal data: nominal; unavailable energy: no card.
    EnergyTelemetry bare;
    bare.isAvailable = true;
    const auto two = overviewCards(battery(76, std::nullopt, false, true), bare);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].subtitle, tr("battery.powerAdapter"));
    EXPECT_EQ(two[1].symbol, "checkmark.circle.fill");
    // Without a sensor behind it the card claims no "Low thermal pressure".
    EXPECT_EQ(two[1].subtitle, tr("system.thermal.pressureUnmeasured"));
    EXPECT_EQ(overviewCards(std::nullopt, energy({}, std::nullopt, false)).size(), 0u);
}

TEST(SystemModelTest, BatteryDetailTexts)
{
    const std::pair<qint64, const char*> conditions[] = {
        {79, "Fair"}, {80, "Good"}, {59, "Service Recommended"}, {60, "Fair"}};
    for (const auto& [percent, text] : conditions) EXPECT_EQ(healthCondition(percent), text) << percent;
    EXPECT_EQ(healthDescription(90, 5), tr("system.battery.healthExcellent"));
    EXPECT_EQ(healthDescription(80, 5), L10n::format("system.battery.healthGood", {L10n::arg(qint64(5))}));
    EXPECT_EQ(healthDescription(70, 5), tr("system.battery.healthFair"));
    EXPECT_EQ(healthDescription(69, 5), tr("system.battery.healthPoor"));
    const std::pair<qint64, const char*> cycles[] = {{99, "system.cycles.veryLow"},   {100, "system.cycles.normal"},
                                                     {499, "system.cycles.normal"},   {500, "system.cycles.moderate"},
                                                     {999, "system.cycles.moderate"}, {1000, "system.cycles.high"}};
    for (const auto& [count, key] : cycles) EXPECT_EQ(cycleDescription(count), tr(key)) << count;
    EXPECT_DOUBLE_EQ(chargeFraction(battery(40, 90)), 0.4);
    EXPECT_DOUBLE_EQ(chargeFraction(battery(std::nullopt, 90)), 0.0);
    EXPECT_DOUBLE_EQ(chargeFraction(battery(250, 90)), 1.0);
}

TEST(SystemModelTest, CapacityRowNamesTheBatterysOwnUnit)
{
    BatteryTelemetry b = battery(76, 90);
    b.maxCapacity = 45000;
    b.designCapacity = 50000;
    // Energy capacities are mWh and never labelled mAh; without a known unit there is no row.
    b.capacityUnit = QStringLiteral("mWh");
    const auto energyRow = capacityRow(b);
    ASSERT_TRUE(energyRow);
    EXPECT_EQ(energyRow->value, "45000 mWh");
    EXPECT_EQ(energyRow->note, L10n::format("system.battery.ofOriginalMWh", {L10n::arg(qint64(50000))}));
    b.capacityUnit = QStringLiteral("mAh");
    const auto chargeRow = capacityRow(b);
    ASSERT_TRUE(chargeRow);
    EXPECT_EQ(chargeRow->value, "45000 mAh");
    EXPECT_EQ(chargeRow->note, L10n::format("system.battery.ofOriginal", {L10n::arg(qint64(50000))}));
    for (const std::optional<QString>& unknown :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("Wh"))}) {
        b.capacityUnit = unknown;
        EXPECT_FALSE(capacityRow(b)) << unknown.value_or(QStringLiteral("(none)")).toStdString();
    }
    b.capacityUnit = QStringLiteral("mAh");
    b.designCapacity.reset();
    EXPECT_FALSE(capacityRow(b));

    BatteryTelemetry plugged = battery(100, 90, false, true);
    EXPECT_EQ(powerRowDetail(plugged), tr("system.batteryFull"));
    plugged.isCharging = true;
    EXPECT_FALSE(powerRowDetail(plugged));
    plugged.timeToFull = 45;
    EXPECT_TRUE(powerRowDetail(plugged));
}

TEST(SystemModelTest, StartupLoadRowsAndMore)
{
    const std::pair<qint64, int> loads[] = {{4, 0}, {5, 1}, {10, 1}, {11, 2}};
    for (const auto& [n, load] : loads) EXPECT_EQ(systemStartupLoad(n), load) << n;
    StartupTelemetry startup;
    for (int i = 0; i < 6; ++i) {
        StartupItem item;
        item.name = QStringLiteral("item%1").arg(i);
        item.isEnabled = i != 1;
        item.source = i == 0 ? StartupItem::StartupSource::loginItem : StartupItem::StartupSource::launchAgent;
        startup.items.push_back(item);
    }
    const auto rows = startupRows(startup);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].kind, "Autostart Entry");  // an XDG autostart entry
    EXPECT_EQ(rows[1].kind, "User Service");     // a systemd user service
    EXPECT_FALSE(rows[1].enabled);
    EXPECT_EQ(moreStartupItems(startup), 1);
    startup.items.pop_back();
    EXPECT_EQ(moreStartupItems(startup), 0);
}

TEST(SystemModelTest, EnergyBodyChoice)
{
    DomainReport report;
    report.domain = Domain::energy;
    const std::vector<DomainReport> withReport{report};
    EXPECT_EQ(energyBody(energy({sensor("a", Cat::cpu, 50)}), withReport), EnergyBody::sensors);
    EXPECT_EQ(energyBody(energy({sensor("a", Cat::cpu, 50)}, std::nullopt, false), withReport), EnergyBody::report);
    EXPECT_EQ(energyBody(energy({}), withReport), EnergyBody::report);
    EXPECT_EQ(energyBody(std::nullopt, {}), EnergyBody::fallback);
    EXPECT_EQ(fallbackExplanation(std::nullopt), tr("system.energy.sensorsUnavailableReason"));
    EXPECT_EQ(fallbackExplanation(energy({}, std::nullopt, false)), "detail");
    EXPECT_EQ(fallbackChipText(std::nullopt, QStringLiteral("ARM Cortex-A72")), "ARM Cortex-A72");
    EXPECT_EQ(fallbackChipText(energy({}, QStringLiteral("AMD Ryzen 7")), QStringLiteral("ARM Cortex-A72")),
              "AMD Ryzen 7");
}

TEST(SystemModelTest, SensorSplitRepresentativesAndHottest)
{
    const std::vector<ThermalSensor> sensors{
        sensor("c1", Cat::cpu, 70),     sensor("s1", Cat::ssd, 40), sensor("g1", Cat::gpu, 60),
        sensor("c2", Cat::cpu, 85),     sensor("s2", Cat::ssd, 90), sensor("m1", Cat::memory, 45),
        sensor("a1", Cat::ambient, 30), sensor("c3", Cat::cpu, 85), sensor("b1", Cat::battery, 35)};
    const SensorSplit split = splitSensors(sensors);
    ASSERT_EQ(split.cpu.size(), 3u);
    ASSERT_EQ(split.gpu.size(), 1u);
    ASSERT_EQ(split.other.size(), 5u);
    EXPECT_EQ(split.other[0].id, "s1");
    // The first SSD (not the hotter second), then battery, then memory; ambient never.
    const auto rep = representativeSensors(split.other);
    ASSERT_EQ(rep.size(), 3u);
    EXPECT_EQ(rep[0].id, "s1");
    EXPECT_EQ(rep[1].id, "b1");
    EXPECT_EQ(rep[2].id, "m1");
    // Equal maxima keep the first.
    EXPECT_EQ(hottestSensor(split.cpu)->id, "c2");
    EXPECT_FALSE(hottestSensor({}));
    // The hidden second SSD still drives the level.
    EXPECT_EQ(thermalLevelOf(sensors), ThermalLevel::critical);
}

TEST(SystemModelTest, TemperatureLimitsAreStrictPerCategory)
{
    struct Case {
        Cat category;
        double celsius;
        SystemTint tint;
        ThermalLevel level;
    } cases[] = {
        {Cat::cpu, 80.0, SystemTint::textPrimary, ThermalLevel::nominal},
        {Cat::cpu, 85.0, SystemTint::warning, ThermalLevel::elevated},
        {Cat::cpu, 95.0, SystemTint::warning, ThermalLevel::elevated},
        {Cat::gpu, 95.1, SystemTint::error, ThermalLevel::critical},
        {Cat::battery, 44.0, SystemTint::warning, ThermalLevel::elevated},
        {Cat::battery, 46.0, SystemTint::error, ThermalLevel::critical},
        {Cat::ssd, 65.0, SystemTint::warning, ThermalLevel::elevated},
        {Cat::ssd, 71.0, SystemTint::error, ThermalLevel::critical},
        {Cat::memory, 65.0, SystemTint::warning, ThermalLevel::elevated},
        {Cat::memory, 71.0, SystemTint::error, ThermalLevel::critical},
        {Cat::other, 50.0, SystemTint::textPrimary, ThermalLevel::nominal},
    };
    for (const Case& c : cases) {
        const ThermalSensor s = sensor("x", c.category, c.celsius);
        EXPECT_EQ(temperatureTint(s), c.tint) << rawText(c.category).toStdString() << " " << c.celsius;
        EXPECT_EQ(thermalLevelOf({s}), c.level) << rawText(c.category).toStdString() << " " << c.celsius;
    }
    EXPECT_EQ(temperatureText(70.0), "70.0°C");
    EXPECT_EQ(temperatureText(std::numeric_limits<double>::quiet_NaN()), "—");
    EXPECT_EQ(thermalBadgeLabel(ThermalLevel::elevated), "Elevated");
    EXPECT_EQ(thermalVerdict(ThermalLevel::nominal), "All temperatures within normal range.");
}

TEST(SystemModelTest, EstimatedReadingChipTagAndLevelTable)
{
    const QString suffix = QStringLiteral(" (estimated from thermal state)");
    EXPECT_TRUE(isEstimatedReading(energy({}, QStringLiteral("Intel Core") + suffix)));
    EXPECT_FALSE(isEstimatedReading(energy({}, QStringLiteral("Intel Core (Estimated)"))));
    EXPECT_FALSE(isEstimatedReading(std::nullopt));
    EXPECT_EQ(cleanChipTag(QStringLiteral("X") + suffix + suffix), "X");
    EXPECT_EQ(cleanChipTag(QStringLiteral("X (Estimated from thermal state)")), "X (Estimated from thermal state)");

    struct Case {
        ThermalLevel level;
        const char* symbol;
        const char* title;
        const char* cooling;
        std::optional<const char*> rec;
    } cases[] = {
        {ThermalLevel::nominal, "checkmark.circle.fill", "system.thermal.runningCool", "system.thermal.coolingPassive",
         std::nullopt},
        {ThermalLevel::elevated, "thermometer.medium", "system.thermal.runningWarm", "system.thermal.coolingActive",
         "system.thermal.recElevated"},
        {ThermalLevel::critical, "exclamationmark.triangle.fill", "system.thermal.runningHot",
         "system.thermal.coolingMaximum", "system.thermal.recCritical"},
    };
    for (const Case& c : cases) {
        const auto texts = estimatedThermalTexts(c.level);
        EXPECT_EQ(texts.symbol, c.symbol);
        // No temperature was read: the title is marked as an estimate, and the description says what it rests on.
        EXPECT_EQ(texts.title, L10n::format(QStringLiteral("system.thermal.estimatedTitle"), {L10n::arg(tr(c.title))}));
        EXPECT_TRUE(texts.title.endsWith(QStringLiteral("(estimated)"))) << texts.title.toStdString();
        EXPECT_FALSE(texts.description.contains(QStringLiteral("Temperatures are"))) << texts.description.toStdString();
        EXPECT_EQ(texts.cooling, tr(c.cooling));
        // No sensor behind it: no thermal pressure is claimed.
        EXPECT_EQ(texts.pressure, tr("system.thermal.pressureUnmeasured"));
        EXPECT_EQ(texts.recommendation.has_value(), c.rec.has_value());
        if (c.rec) {
            EXPECT_EQ(*texts.recommendation, tr(*c.rec));
        }
    }
}
