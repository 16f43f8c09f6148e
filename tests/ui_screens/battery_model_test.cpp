#include "core/l10n.h"
#include "ui/screens/system/battery_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tc;

namespace {

QVariantMap source(std::optional<qint64> current, std::optional<qint64> maximum, bool charging, bool ac,
                   qint64 toEmpty = -1, qint64 toFull = -1)
{
    QVariantMap d;
    if (current) d.insert(QStringLiteral("Current Capacity"), *current);
    if (maximum) d.insert(QStringLiteral("Max Capacity"), *maximum);
    d.insert(QStringLiteral("Is Charging"), charging);
    d.insert(QStringLiteral("Power Source State"), ac ? QStringLiteral("AC Power") : QStringLiteral("Battery Power"));
    d.insert(QStringLiteral("Time to Empty"), toEmpty);
    d.insert(QStringLiteral("Time to Full Charge"), toFull);
    return d;
}

BatteryReadings onBattery(QVariantMap d)
{
    BatteryReadings r;
    r.sources = std::vector<QVariant>{QVariant(d)};
    r.powerMode = PowerMode::balanced;
    r.loadAverage = 0.5;
    r.activeProcessors = 8;
    return r;
}

ApplicationCpuUse use(const char* name, double cpuSeconds)
{
    return {QStringLiteral("org.example.") + QLatin1String(name), QString::fromLatin1(name),
            QStringLiteral("org.example.") + QLatin1String(name), cpuSeconds};
}

}  // namespace

TEST(BatteryModelTest, NoSourceChangesNothingButHasBattery)
{
    BatteryViewModel m;
    m.hasBattery = true;
    m.batteryLevel = 0.4;
    for (auto sources :
         {std::optional<std::vector<QVariant>>{}, std::optional<std::vector<QVariant>>{std::vector<QVariant>{}}}) {
        BatteryReadings r;
        r.sources = sources;
        r.loadAverage = 100;  // would raise the impact if the follow-up steps ran
        m.updateBatteryInfo(r);
        EXPECT_FALSE(m.hasBattery);
        EXPECT_EQ(m.batteryLevel, 0.4);
        EXPECT_EQ(m.cpuEnergyImpact, EnergyImpactLevel::low);
        EXPECT_FALSE(m.currentPowerDraw);
        EXPECT_FALSE(m.cycleCount);
    }
}

// A power mode is shown only where a power-profile service answered: no "Balanced" without one.
TEST(BatteryModelTest, APowerModeIsKnownOnlyFromTheService)
{
    BatteryViewModel m;
    BatteryReadings r = onBattery(source(50, 100, false, false));
    r.powerMode.reset();
    m.updateBatteryInfo(r);
    EXPECT_FALSE(m.powerModeKnown);
    r.powerMode = PowerMode::lowPower;
    m.updateBatteryInfo(r);
    EXPECT_TRUE(m.powerModeKnown);
    EXPECT_EQ(m.powerMode, PowerMode::lowPower);
}

TEST(BatteryModelTest, SourceValuesTimesAndGuardedLevel)
{
    struct Case {
        std::optional<qint64> current, maximum;
        double expectedLevel;
    } cases[] = {
        {50, 100, 0.5}, {5, 0, 0.3},      // no maximum: the level keeps its value (never inf or nan)
        {5, -1, 0.3},   {150, 100, 1.0},  // clamped
        {-5, 100, 0.0}, {std::nullopt, 100, 0.3},
    };
    for (const Case& c : cases) {
        BatteryViewModel m;
        m.batteryLevel = 0.3;
        m.updateBatteryInfo(onBattery(source(c.current, c.maximum, false, false, 0, 30)));
        EXPECT_TRUE(m.hasBattery);
        EXPECT_DOUBLE_EQ(m.batteryLevel, c.expectedLevel) << c.current.value_or(-99) << "/" << c.maximum.value_or(-99);
        EXPECT_TRUE(std::isfinite(m.batteryLevel));
        EXPECT_FALSE(m.timeRemaining);  // 0 is none
        EXPECT_EQ(m.timeToFull, 30);
    }
    // A later source replaces an earlier one's values; a non-dictionary is skipped.
    BatteryViewModel m;
    BatteryReadings r = onBattery(source(20, 100, true, true, 50, 40));
    r.sources->push_back(QVariant(QStringLiteral("junk")));
    r.sources->push_back(QVariant(source(80, 100, false, false, 200)));
    m.updateBatteryInfo(r);
    EXPECT_DOUBLE_EQ(m.batteryLevel, 0.8);
    EXPECT_FALSE(m.isCharging);
    EXPECT_FALSE(m.isPluggedIn);
    EXPECT_EQ(m.timeRemaining, 200);
    EXPECT_FALSE(m.timeToFull);
}

TEST(BatteryModelTest, MeasuredCyclesHealthAndDrawWinOverTheEstimates)
{
    BatteryReadings r = onBattery(source(50, 100, false, false));
    r.measured = QVariantMap{{QStringLiteral("CycleCount"), qint64(312)},
                             {QStringLiteral("DesignCapacity"), qint64(50000)},
                             {QStringLiteral("AppleRawMaxCapacity"), qint64(39000)},
                             {QStringLiteral("PowerDrawWatts"), 7.25}};
    r.storedCycleCount = 999;
    BatteryViewModel m;
    m.updateBatteryInfo(r);
    EXPECT_EQ(m.cycleCount, 312);
    EXPECT_DOUBLE_EQ(m.batteryHealth.value_or(-1), 0.78);
    EXPECT_DOUBLE_EQ(m.currentPowerDraw.value_or(-1), 7.25);
    EXPECT_FALSE(m.cycleCountEstimated);
    EXPECT_FALSE(m.healthEstimated);
}

// No figure is made up: a cycle count only as counted or stored (then flagged as estimated), a health as measured
// or from a known count (flagged), else neither is reported; the draw only as the battery measures it, on battery
// power or plugged in, charging or not, and whatever earlier reading there was.
TEST(BatteryModelTest, FiguresTheBatteryDoesNotReportAreNotMadeUp)
{
    struct Case {
        std::optional<qint64> stored;
        std::optional<int> cycles;
        std::optional<double> health;
    } cases[] = {{std::nullopt, std::nullopt, std::nullopt},
                 {0, std::nullopt, std::nullopt},
                 {400, 400, 0.8},
                 {1000, 1000, 0.5},
                 {1500, 1500, 0.5},
                 {-200, -200, 1.1},
                 {5'000'000, std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        BatteryReadings r = onBattery(source(50, 100, false, false));
        r.storedCycleCount = c.stored;
        r.measured = QVariantMap{{QStringLiteral("CycleCount"), qint64(0)}};  // 0 counts as not measured
        BatteryViewModel m;
        m.updateBatteryInfo(r);
        EXPECT_EQ(m.cycleCount, c.cycles) << c.stored.value_or(-1);
        ASSERT_EQ(m.batteryHealth.has_value(), c.health.has_value());
        if (c.health) {
            EXPECT_DOUBLE_EQ(*m.batteryHealth, *c.health);
        }
        EXPECT_EQ(m.cycleCountEstimated, c.cycles.has_value());
        EXPECT_EQ(m.healthEstimated, c.health.has_value());
    }
    struct Draw {
        bool ac, charging;
    } draws[] = {{true, true}, {true, false}, {false, false}, {false, true}};
    for (const Draw& d : draws) {
        BatteryViewModel m;
        m.currentPowerDraw = 30;  // an earlier reading never stays as if measured now
        m.updateBatteryInfo(onBattery(source(50, 100, d.charging, d.ac)));
        EXPECT_FALSE(m.currentPowerDraw) << d.ac << d.charging;
        EXPECT_EQ(powerDrawText(m.currentPowerDraw), "not reported");
        m.tick(onBattery(source(50, 100, d.charging, d.ac)));
        EXPECT_FALSE(m.currentPowerDraw);
    }
    EXPECT_EQ(powerDrawText(12.5), "12.5 W");
}

TEST(BatteryModelTest, LoadLevelsTakeTheHigherLevelOnABound)
{
    struct Case {
        std::optional<double> load;
        int cores;
        EnergyImpactLevel level;
    } cases[] = {
        {2.0, 8, EnergyImpactLevel::medium},
        {7.2, 8, EnergyImpactLevel::veryHigh},
        {0.5, 1, EnergyImpactLevel::medium},
        {1.99, 8, EnergyImpactLevel::low},
        {4.8, 8, EnergyImpactLevel::high},
        {std::nullopt, 8, EnergyImpactLevel::low},
        {std::numeric_limits<double>::quiet_NaN(), 4, EnergyImpactLevel::low},
        {0.9, 0, EnergyImpactLevel::veryHigh},
    };
    for (const Case& c : cases)
        EXPECT_EQ(impactForLoad(c.load, c.cores), c.level) << c.load.value_or(-1) << "/" << c.cores;

    BatteryReadings r = onBattery(source(50, 100, false, false));
    r.loadAverage = 7.2;
    BatteryViewModel m;
    m.updateBatteryInfo(r);
    EXPECT_EQ(m.overallEnergyImpact, EnergyImpactLevel::veryHigh);
    EXPECT_EQ(m.cpuEnergyImpact, EnergyImpactLevel::veryHigh);
    EXPECT_EQ(m.gpuEnergyImpact, EnergyImpactLevel::low);
}

TEST(BatteryModelTest, ImpactFromTheAverageProcessorsKeptBusy)
{
    const std::pair<double, EnergyImpactLevel> cases[] = {
        {0, EnergyImpactLevel::low},
        {0.0299, EnergyImpactLevel::low},
        {0.03, EnergyImpactLevel::medium},
        {0.1499, EnergyImpactLevel::medium},
        {0.15, EnergyImpactLevel::high},
        {0.4999, EnergyImpactLevel::high},
        {0.5, EnergyImpactLevel::veryHigh},
        {3.0, EnergyImpactLevel::veryHigh},
        {-1, EnergyImpactLevel::low},
        {std::numeric_limits<double>::quiet_NaN(), EnergyImpactLevel::low},
        {std::numeric_limits<double>::infinity(), EnergyImpactLevel::low},
    };
    for (const auto& [cores, level] : cases) EXPECT_EQ(impactForAverageCores(cores), level) << cores;

    const auto shown = [](const char* key, std::vector<qint64> figures) {
        L10n::Args args;
        for (qint64 f : figures) args.push_back(L10n::arg(f));
        return L10n::format(QStringLiteral("battery.processorTime"),
                            {L10n::arg(L10n::format(QString::fromLatin1(key), args))});
    };
    EXPECT_EQ(processorTimeText(42.9), shown("battery.timeFormatSeconds", {42}));
    EXPECT_EQ(processorTimeText(725), shown("battery.timeFormatMinutes", {12}));
    EXPECT_EQ(processorTimeText(3900), shown("battery.timeFormatHoursMinutes", {1, 5}));
    EXPECT_EQ(processorTimeText(std::numeric_limits<double>::quiet_NaN()), shown("battery.timeFormatSeconds", {0}));
    EXPECT_EQ(processorTimeText(725), "12 min of processor time");
}

// The consumers are the applications that used the most processor time over the chosen window, measured, never drawn
// at random: the same readings give the same list, and the window picker shows the other window's list.
TEST(BatteryModelTest, TopConsumersFromTheProcessorTimeOfTheChosenWindow)
{
    BatteryReadings r = onBattery(source(50, 100, false, false));
    const double hours12 = 12 * 3600;
    // Average processors kept busy over 12 h: 0.6, 0.2, 0.2, 0.1, 0.05, 0.04, 0.01.
    r.last12Hours = {{use("Browser", 0.6 * hours12), use("Editor", 0.2 * hours12), use("Chat", 0.2 * hours12),
                      use("Mail", 0.1 * hours12), use("Music", 0.05 * hours12), use("Notes", 0.04 * hours12),
                      use("Clock", 0.01 * hours12)},
                     hours12};
    r.last24Hours = {{use("Browser", 0.6 * hours12), use("Compiler", 2 * 3600.0)}, 2 * hours12};  // most first

    BatteryViewModel m;
    m.start(r);
    QStringList names;
    for (const auto& c : m.topConsumers) names << c.name;
    EXPECT_EQ(names, (QStringList{"Browser", "Editor", "Chat", "Mail", "Music"}));  // five at most, Clock is low
    EXPECT_EQ(m.topConsumers[0].id, "org.example.Browser");
    EXPECT_EQ(m.topConsumers[0].bundleIdentifier, QStringLiteral("org.example.Browser"));
    EXPECT_EQ(m.topConsumers[0].impact, EnergyImpactLevel::veryHigh);
    EXPECT_EQ(m.topConsumers[0].reason, reasonText(EnergyImpactLevel::veryHigh));
    EXPECT_EQ(m.topConsumers[0].energyUsed, processorTimeText(0.6 * hours12));
    EXPECT_EQ(m.topConsumers[1].impact, EnergyImpactLevel::high);
    EXPECT_EQ(m.topConsumers[3].impact, EnergyImpactLevel::medium);

    // A refresh when nothing ran gives the same list.
    const auto before = m.topConsumers;
    m.tick(r);
    EXPECT_EQ(m.topConsumers, before);

    // The picker shows the 24-hour window: over twice the time the same use weighs half.
    m.setConsumerTimeRange(ConsumerTimeRange::last24Hours);
    EXPECT_EQ(m.consumerTimeRange, ConsumerTimeRange::last24Hours);
    ASSERT_EQ(m.topConsumers.size(), 2u);
    EXPECT_EQ(m.topConsumers[0].name, "Browser");
    EXPECT_EQ(m.topConsumers[0].impact, EnergyImpactLevel::high);
    EXPECT_EQ(m.topConsumers[1].name, "Compiler");
    EXPECT_EQ(m.topConsumers[1].impact, EnergyImpactLevel::medium);
    m.setConsumerTimeRange(ConsumerTimeRange::last12Hours);
    EXPECT_EQ(m.topConsumers, before);

    // Just after the start a short burst is not a steady load: the average is taken over ten minutes at least.
    BatteryReadings fresh = r;
    fresh.last12Hours = {{use("Installer", 30)}, 15};
    m.updateTopConsumers(fresh);
    ASSERT_EQ(m.topConsumers.size(), 1u);
    EXPECT_EQ(m.topConsumers[0].impact, EnergyImpactLevel::medium);  // 30 s over 600 s: 0.05
    fresh.last12Hours = {};
    m.updateTopConsumers(fresh);
    EXPECT_TRUE(m.topConsumers.empty());
}

TEST(BatteryModelTest, TipsFollowConsumersModeAndPlug)
{
    struct Case {
        int consumers;
        PowerMode mode;
        bool plugged;
        QStringList ids;
    } cases[] = {
        {3, PowerMode::balanced, false, {"brightness", "lowpower"}},
        {4, PowerMode::balanced, false, {"brightness", "background", "lowpower"}},
        {5, PowerMode::lowPower, false, {"brightness", "background"}},
        {0, PowerMode::highPerformance, true, {"brightness"}},
    };
    for (const Case& c : cases) {
        BatteryViewModel m;
        m.hasBattery = true;
        m.topConsumers.resize(c.consumers);
        m.powerMode = c.mode;
        m.isPluggedIn = c.plugged;
        m.generateTips();
        QStringList ids;
        for (const auto& tip : m.tips) ids << tip.id;
        EXPECT_EQ(ids, c.ids);
        for (const auto& tip : m.tips) {
            if (tip.id == QStringLiteral("background")) {
                EXPECT_TRUE(tip.description.contains(QString::number(c.consumers))) << tip.description.toStdString();
            }
        }
    }
    // Without a battery there is no battery life to gain.
    BatteryViewModel desktop;
    desktop.topConsumers.resize(5);
    desktop.generateTips();
    EXPECT_TRUE(desktop.tips.empty());
    // A tick does not rebuild the tips.
    BatteryViewModel m;
    m.start(onBattery(source(50, 100, false, false)));
    ASSERT_EQ(m.tips.size(), 2u);
    m.tick(onBattery(source(50, 100, true, true)));
    EXPECT_EQ(m.tips.size(), 2u);
}

TEST(BatteryModelTest, TextsAndColours)
{
    EXPECT_EQ(wholePercentText(0.876), "87%");
    EXPECT_EQ(wholePercentText(1.0), "100%");
    EXPECT_EQ(wholePercentText(0.999), "99%");
    EXPECT_EQ(wholePercentText(0.005), "0%");
    EXPECT_EQ(wholePercentText(std::numeric_limits<double>::infinity()), "—");
    EXPECT_EQ(wholePercentText(std::numeric_limits<double>::quiet_NaN()), "—");
    EXPECT_EQ(wholePercentText(1e300), "—");
    EXPECT_EQ(gaugeNumberText(0.5), "50");

    struct Tints {
        double value;
        SystemTint gauge, health;
    } tints[] = {{0.9, SystemTint::success, SystemTint::success},
                 {0.8, SystemTint::success, SystemTint::warning},
                 {0.79, SystemTint::success, SystemTint::error},
                 {0.5, SystemTint::warning, SystemTint::error},
                 {0.2, SystemTint::error, SystemTint::error}};
    for (const Tints& t : tints) {
        EXPECT_EQ(gaugeTint(t.value), t.gauge) << t.value;
        EXPECT_EQ(batteryHealthTint(t.value), t.health) << t.value;
    }
    EXPECT_FALSE(showsHealthWarning(0.8));
    EXPECT_TRUE(showsHealthWarning(0.79));

    const std::pair<int, SystemTint> remaining[] = {
        {121, SystemTint::success}, {120, SystemTint::warning}, {31, SystemTint::warning}, {30, SystemTint::error}};
    for (const auto& [minutes, tint] : remaining) EXPECT_EQ(remainingTimeTint(minutes), tint) << minutes;
    EXPECT_EQ(formatBatteryTime(59), "59 min");
    EXPECT_EQ(formatBatteryTime(60), "1 h 0 min");
    EXPECT_EQ(formatBatteryTime(125), "2 h 5 min");
    EXPECT_EQ(powerDrawText(12.34), "12.3 W");

    BatteryViewModel m;
    m.isCharging = true;
    m.isPluggedIn = true;
    EXPECT_EQ(batteryTimeColumn(m).kind, BatteryTimeColumn::Kind::calculating);
    m.timeToFull = 45;
    EXPECT_EQ(batteryTimeColumn(m).value, "45 min");
    EXPECT_EQ(batteryTimeColumn(m).tint, SystemTint::success);
    m.isCharging = false;
    EXPECT_EQ(batteryTimeColumn(m).kind, BatteryTimeColumn::Kind::adapter);
    m.isPluggedIn = false;
    m.timeRemaining = 30;
    EXPECT_EQ(batteryTimeColumn(m).tint, SystemTint::error);
}
