#include "telemetry/battery_description.h"
#include "telemetry/linux/cpu_collector.h"
#include "telemetry/parsers/netstat_pmset_parsers.h"
#include "tests/support/looked_up_english.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tc;

namespace {

QString fixture(const char* name)
{
    QFile f(QStringLiteral(TC_FIXTURES_DIR "/telemetry/") + QLatin1StringView(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

RunningApplication app(qint32 pid, RunningApplication::ActivationPolicy policy)
{
    RunningApplication a;
    a.pid = pid;
    a.activationPolicy = policy;
    return a;
}

}  // namespace

TEST(TelemetryParsers, LoadAverages)
{
    EXPECT_EQ(parseLoadAverageOutput("{ 1.52 1.71 1.80 }\n"), (LoadAverages{1.52, 1.71, 1.80}));
    EXPECT_EQ(parseLoadAverageOutput("{ 0.50 0.40 0.30 }"), (LoadAverages{0.5, 0.4, 0.3}));
    EXPECT_EQ(parseLoadAverageOutput("{ 0.50 0.40 }"), LoadAverages{});
    EXPECT_EQ(parseLoadAverageOutput(""), LoadAverages{});
    EXPECT_EQ(parseLoadAverageOutput("{ nan 1 2 3 }"), (LoadAverages{1, 2, 3}));
}

TEST(TelemetryParsers, NetstatTotals)
{
    EXPECT_EQ(parseNetstatInterfaceTotals(fixture("netstat_ib.txt")), (InterfaceTotals{1010, 520}));
    const QString header = "Name Mtu Ibytes Obytes\n";
    EXPECT_EQ(parseNetstatInterfaceTotals(header + "en0 1500 - 30\n"), (InterfaceTotals{0, 30}));
    EXPECT_EQ(parseNetstatInterfaceTotals(header + "en0 1500 10\n"), InterfaceTotals{});  // too few pieces
    EXPECT_EQ(parseNetstatInterfaceTotals(header + "lo1 1 5 5\nllw0 1 7 7\nutun0 1 1 1\nLo0 1 2 2\n"),
              (InterfaceTotals{10, 10}));
    EXPECT_EQ(parseNetstatInterfaceTotals(""), InterfaceTotals{});
    EXPECT_EQ(parseNetstatInterfaceTotals("Iface Ibytes Obytes\nen0 1 2\n"), InterfaceTotals{});
    EXPECT_EQ(parseNetstatInterfaceTotals("Name Ibytes\nen0 1\n"), InterfaceTotals{});
    EXPECT_EQ(parseNetstatInterfaceTotals(header + "en0 1500 inf 5\n"), (InterfaceTotals{0, 5}));
}

TEST(TelemetryParsers, ClassifyProcessRules)
{
    using P = RunningApplication::ActivationPolicy;
    const RunningApplications apps{app(10, P::regular), app(11, P::accessory)};
    const ProcessOrigin kernel{true, false};
    const ProcessOrigin service{false, true};
    struct Case {
        const char* name;
        qint32 pid;
        ProcessOrigin origin;
        ProcessType type;
    };
    const Case cases[] = {
        // A regular application is the user's whatever its name.
        {"gnome-shell", 10, {}, ProcessType::userApp},
        // The init system, the kernel's threads and the system's services.
        {"systemd", 1, {}, ProcessType::systemDaemon},
        {"kworker/0:1-events", 99, kernel, ProcessType::systemDaemon},
        {"kthreadd", 99, kernel, ProcessType::systemDaemon},
        {"cron", 99, service, ProcessType::systemDaemon},
        {"some-vendor-tool", 99, service, ProcessType::systemDaemon},
        {"systemd-journald", 99, {}, ProcessType::systemDaemon},
        {"systemd-journal", 99, {}, ProcessType::systemDaemon},  // the kernel's 15-byte short name
        {"systemd-logind", 99, {}, ProcessType::systemDaemon},
        {"dbus-daemon", 99, {}, ProcessType::systemDaemon},
        {"polkitd", 99, {}, ProcessType::systemDaemon},
        {"NetworkManager", 99, {}, ProcessType::systemDaemon},
        {"power-profiles-", 99, {}, ProcessType::systemDaemon},
        // The display server, the sound server and the desktop shells.
        {"Xorg", 99, {}, ProcessType::systemDaemon},
        {"Xwayland", 99, {}, ProcessType::systemDaemon},
        {"kwin_wayland", 99, {}, ProcessType::systemDaemon},
        {"pipewire", 99, {}, ProcessType::systemDaemon},
        {"wireplumber", 99, {}, ProcessType::systemDaemon},
        {"pulseaudio", 99, {}, ProcessType::systemDaemon},
        {"gnome-shell", 99, {}, ProcessType::systemDaemon},
        {"plasmashell", 99, {}, ProcessType::systemDaemon},
        {"xfce4-panel", 99, {}, ProcessType::systemDaemon},
        {"gsd-power", 99, {}, ProcessType::systemDaemon},
        // Whole words only: nothing of another name's pieces.
        {"Docker Desktop", 99, {}, ProcessType::unknown},
        {"Docker", 99, {}, ProcessType::unknown},
        {"pipewire-media-session-helper", 99, {}, ProcessType::helper},
        {"Xorganizer", 99, {}, ProcessType::unknown},
        {"systemdish", 99, {}, ProcessType::unknown},
        {"kernelshark", 99, {}, ProcessType::unknown},
        {"My HELPER", 99, {}, ProcessType::helper},
        {"syncHelper", 99, {}, ProcessType::helper},
        {"polkit-gnome-authentication-agent-1", 99, {}, ProcessType::helper},
        {"sync agent", 11, {}, ProcessType::helper},
        {"Agentur", 99, {}, ProcessType::unknown},
        {"python3", 11, {}, ProcessType::userApp},
        {"python3", 99, {}, ProcessType::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyProcess(c.name, c.pid, apps, c.origin), c.type) << c.name << " " << c.pid;
}

TEST(TelemetryParsers, BatteryRegistryHealth)
{
    struct Case {
        QVariantMap props;
        std::optional<qint64> health;
    };
    auto v = [](qint64 n) { return QVariant(n); };
    const Case cases[] = {
        {{{"BatteryHealthMaximumCapacityPercent", v(87)}, {"AppleRawMaxCapacity", v(10)}, {"DesignCapacity", v(5000)}},
         87},
        {{{"BatteryHealthMaximumCapacityPercent", v(120)}}, 120},
        {{{"AppleRawMaxCapacity", v(4500)}, {"DesignCapacity", v(5000)}}, 90},
        {{{"AppleRawMaxCapacity", v(5200)}, {"DesignCapacity", v(5000)}}, 100},
        {{{"AppleRawMaxCapacity", v(4999)}, {"DesignCapacity", v(5000)}}, 99},
        {{{"MaxCapacity", v(100)}, {"DesignCapacity", v(100)}}, std::nullopt},
        {{{"MaxCapacity", v(95)}, {"DesignCapacity", v(100)}}, 95},
        {{{"AppleRawMaxCapacity", v(4500)}, {"DesignCapacity", v(0)}}, std::nullopt},
        {{{"AppleRawMaxCapacity", QVariant("4500")}, {"DesignCapacity", v(5000)}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(readBatteryRegistry(c.props).healthPercentage, c.health);
    EXPECT_FALSE(readBatteryRegistry(std::nullopt).cycleCount);
}

TEST(TelemetryParsers, BatteryFromDescription)
{
    EXPECT_EQ(test::englishOf(batteryFromDescription(std::nullopt, std::nullopt).unavailableReason),
              "No battery detected");
    const auto unreadable = batteryFromDescription(QVariant(QStringLiteral("x")), std::nullopt);
    EXPECT_FALSE(unreadable.isAvailable);
    EXPECT_EQ(test::englishOf(unreadable.unavailableReason), "Could not read battery info");

    QVariantMap d{{"Current Capacity", qint64(80)}, {"Max Capacity", qint64(100)},
                  {"Is Charging", QVariant("yes")}, {"Power Source State", QString("AC Power")},
                  {"Time to Empty", qint64(-1)},    {"Time to Full Charge", qint64(0)}};
    const auto b = batteryFromDescription(QVariant(d), QVariantMap{{"CycleCount", qint64(12)}});
    EXPECT_TRUE(b.isAvailable);
    EXPECT_EQ(b.currentCapacity, 80);
    EXPECT_FALSE(b.isCharging);
    EXPECT_TRUE(b.isPluggedIn);
    EXPECT_FALSE(b.timeToEmpty);
    EXPECT_EQ(b.timeToFull, 0);
    EXPECT_EQ(b.cycleCount, 12);
    EXPECT_FALSE(b.unavailableReason);
}

TEST(TelemetryParsers, PowerModeFromSettingsTextAndProfile)
{
    // Both switches on: low power wins; a column-aligned value does not match the one-blank test.
    EXPECT_EQ(powerModeFromPmsetOutput(fixture("pmset_low_power.txt")), PowerMode::lowPower);
    EXPECT_EQ(powerModeFromPmsetOutput(fixture("pmset_aligned.txt")), PowerMode::balanced);
    EXPECT_EQ(powerModeFromPmsetOutput(" highpowermode 1\n lowpowermode 0\n"), PowerMode::highPerformance);
    EXPECT_EQ(powerModeFromPmsetOutput(" LowPowerMode 1\n"), PowerMode::balanced);
    EXPECT_EQ(powerModeFromPmsetOutput(""), PowerMode::balanced);

    const std::pair<const char*, PowerMode> profiles[] = {{"power-saver", PowerMode::lowPower},
                                                          {"performance", PowerMode::highPerformance},
                                                          {"balanced", PowerMode::balanced},
                                                          {"Performance", PowerMode::balanced},
                                                          {"", PowerMode::balanced}};
    for (const auto& [profile, mode] : profiles)
        EXPECT_EQ(powerModeFromProfile(QString::fromLatin1(profile)), mode) << profile;
}
