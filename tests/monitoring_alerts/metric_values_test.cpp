#include "alerts_test_util.h"

#include "monitoring/config/metric_values.h"

#include <clocale>
#include <limits>

using namespace tc;

namespace {

constexpr double kGiB = 1073741824.0;
constexpr double kMiB = 1048576.0;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Fixture {
    SnapshotMap snapshots;
    MonitorContext context;
    test::FakeUptime uptime;

    std::optional<double> value(MetricKind k) const { return currentValue(k, snapshots, context, uptime); }
    DomainStatus status(MetricKind k, qint64 expectedApps = 10) const
    {
        return tc::status(k, snapshots, expectedApps, context, uptime);
    }
    std::optional<QString> text(MetricKind k) const { return formattedValue(k, snapshots, context, uptime); }
};

CPUTelemetry cpu(double l1, double l5, qint64 cores)
{
    CPUTelemetry c;
    c.load1 = l1;
    c.load5 = l5;
    c.coreCount = cores;
    return c;
}

DiskTelemetry disk(qint64 total, qint64 free)
{
    DiskTelemetry d;
    d.totalBytes = total;
    d.freeBytes = free;
    return d;
}

BatteryTelemetry battery(qint64 level, bool plugged)
{
    BatteryTelemetry b;
    b.isAvailable = true;
    b.currentCapacity = level;
    b.isPluggedIn = plugged;
    return b;
}

ProcessUsage proc(std::optional<double> mb)
{
    ProcessUsage p;
    p.value = mb;
    p.unit = QStringLiteral("MB");
    return p;
}

}  // namespace

TEST(MetricValues, EmptySnapshotsLeaveOnlyUptimeAndContext)
{
    Fixture f;
    f.uptime.seconds = 90061;
    for (MetricKind k : allMetricKinds()) {
        const bool contextKind = k == MetricKind::connections || k == MetricKind::destinations ||
                                 k == MetricKind::lanDevices || k == MetricKind::networkApps;
        if (k == MetricKind::uptime) {
            EXPECT_EQ(f.text(k), "1d 1h");
            EXPECT_EQ(f.status(k), DomainStatus::green);
        } else {
            EXPECT_FALSE(f.value(k)) << rawText(k).toStdString();
            EXPECT_FALSE(f.text(k)) << rawText(k).toStdString();
            EXPECT_EQ(f.status(k), DomainStatus::unknown) << rawText(k).toStdString();
        }
        (void)contextKind;
    }
    f.context = MonitorContext{12, 3, 0, 2};
    EXPECT_EQ(f.value(MetricKind::connections), 12);
    EXPECT_EQ(f.text(MetricKind::lanDevices), "0");
    EXPECT_EQ(f.status(MetricKind::networkApps), DomainStatus::green);
}

// The figure is the busy share of processor time (top's and mpstat's), never the load average; the status still
// weighs the load per core, uncapped.
TEST(MetricValues, CpuFigureIsBusyShareAndStatusWeighsTheLoad)
{
    struct Case {
        double l1, l5;
        qint64 cores;
        std::optional<double> busy;
        std::optional<double> value;
        DomainStatus status;
    };
    const Case cases[] = {
        {16, 10, 8, 64.0, 64.0, DomainStatus::red},                  // r5 1.25 > 1.2; load 2 per core, 64 % busy
        {16, 9.6, 8, 12.5, 12.5, DomainStatus::yellow},              // r5 exactly 1.2
        {12, 20, 8, 100.0, 100.0, DomainStatus::yellow},             // r1 exactly 1.5
        {0.5, 0, 0, 3.0, 3.0, DomainStatus::green},                  // no core count: plain loads
        {4, 4, 4, std::nullopt, std::nullopt, DomainStatus::green},  // not measured: no figure
        {1, 1, 4, kNaN, std::nullopt, DomainStatus::green},
        {1, 1, 4, 130.0, 100.0, DomainStatus::green},  // never above 100
    };
    for (const Case& c : cases) {
        Fixture f;
        CPUTelemetry t = cpu(c.l1, c.l5, c.cores);
        t.busyPercent = c.busy;
        f.snapshots[Domain::cpu] = t;
        EXPECT_EQ(f.value(MetricKind::cpu), c.value) << c.l1;
        EXPECT_EQ(f.status(MetricKind::cpu), c.status) << c.l1 << " " << c.l5;
    }
    Fixture f;
    CPUTelemetry t = cpu(9.5, 9, 8);  // 119 % as load per core
    t.busyPercent = 64.2;
    f.snapshots[Domain::cpu] = t;
    EXPECT_EQ(f.text(MetricKind::cpu), "64%");
}

// Used as df counts it: a volume with blocks reserved for root shows df's share in use, not size less available.
TEST(MetricValues, DiskUsedIsDfsShare)
{
    Fixture f;
    DiskTelemetry d = disk(270'553'174'016, 79'124'750'336);
    d.usedBytes = 23'620'530'176;
    f.snapshots[Domain::disk] = d;
    EXPECT_NEAR(*f.value(MetricKind::diskUsed), 23.0, 0.1);
    EXPECT_EQ(f.text(MetricKind::diskUsed), "23%");
    EXPECT_EQ(f.status(MetricKind::diskUsed), DomainStatus::green);
}

// No sensor read: the tray shows no temperature, only the estimated state marked as one.
TEST(MetricValues, AnEstimatedThermalStateIsNoTemperature)
{
    Fixture f;
    EnergyTelemetry e;
    e.isAvailable = true;
    ThermalTelemetry t;
    t.isAvailable = true;
    t.sensors = {{"system_thermal", "System Thermal State", 65.0, ThermalSensor::SensorCategory::cpu}};
    t.chipInfo = QStringLiteral("Intel Core (estimated from thermal state)");
    e.thermalData = t;
    f.snapshots[Domain::energy] = e;
    EXPECT_FALSE(f.value(MetricKind::temperature));
    EXPECT_EQ(f.text(MetricKind::temperature), "Normal (estimated)");
    EXPECT_EQ(f.status(MetricKind::temperature), DomainStatus::green);
    e.thermalData->sensors[0].temperature = 100.0;
    f.snapshots[Domain::energy] = e;
    EXPECT_EQ(f.text(MetricKind::temperature), "Hot (estimated)");
}

TEST(MetricValues, WrongPayloadForDomainHasNoValue)
{
    Fixture f;
    f.snapshots[Domain::cpu] = disk(100, 50);
    EXPECT_FALSE(f.value(MetricKind::cpu));
    EXPECT_EQ(f.status(MetricKind::cpu), DomainStatus::unknown);
}

TEST(MetricValues, FailedDiskReadingIsNoReading)
{
    DiskTelemetry refused = disk(0, 0);
    refused.unavailableReason = LookedUpText("telemetry.disk.sizeUnavailable");
    DiskTelemetry reasonWithFigures = disk(100, 0);
    reasonWithFigures.unavailableReason = LookedUpText("telemetry.disk.sizeUnavailable");
    for (const DiskTelemetry& d : {refused, reasonWithFigures, disk(0, 0)}) {
        Fixture f;
        f.snapshots[Domain::disk] = d;
        for (MetricKind k : {MetricKind::diskFree, MetricKind::diskUsed}) {
            EXPECT_FALSE(f.value(k)) << rawText(k).toStdString();  // not "0 bytes free"
            EXPECT_FALSE(f.text(k)) << rawText(k).toStdString();
            EXPECT_EQ(f.status(k), DomainStatus::unknown) << rawText(k).toStdString();
        }
    }
}

TEST(MetricValues, StatusBands)
{
    struct BatteryCase {
        qint64 level;
        bool plugged;
        DomainStatus status;
    };
    for (const BatteryCase& c :
         {BatteryCase{5, true, DomainStatus::green}, BatteryCase{5, false, DomainStatus::red},
          BatteryCase{10, false, DomainStatus::red}, BatteryCase{20, false, DomainStatus::yellow},
          BatteryCase{21, false, DomainStatus::green}}) {
        Fixture f;
        f.snapshots[Domain::battery] = battery(c.level, c.plugged);
        EXPECT_EQ(f.status(MetricKind::battery), c.status) << c.level;
    }

    struct AppsCase {
        int running;
        DomainStatus status;
    };
    for (const AppsCase& c :
         {AppsCase{10, DomainStatus::green}, AppsCase{15, DomainStatus::yellow}, AppsCase{16, DomainStatus::red}}) {
        Fixture f;
        AppsTelemetry apps;
        apps.runningApps.resize(std::size_t(c.running));
        f.snapshots[Domain::apps] = apps;
        EXPECT_EQ(f.status(MetricKind::apps, 10), c.status) << c.running;
        EXPECT_EQ(f.text(MetricKind::apps), QString::number(c.running));
    }

    struct DiskCase {
        qint64 freePercent;
        DomainStatus status;
    };
    for (const DiskCase& c : {DiskCase{15, DomainStatus::yellow}, DiskCase{20, DomainStatus::yellow},
                              DiskCase{10, DomainStatus::red}, DiskCase{21, DomainStatus::green}}) {
        Fixture f;
        f.snapshots[Domain::disk] = disk(100, c.freePercent);
        EXPECT_EQ(f.status(MetricKind::diskUsed), c.status) << c.freePercent;
        EXPECT_EQ(f.status(MetricKind::diskFree), c.status) << c.freePercent;
    }

    Fixture net;
    NetworkTelemetry n;
    n.downRateBytesPerSec = 5 * kMiB;
    n.upRateBytesPerSec = 5 * kMiB + 1;
    net.snapshots[Domain::network] = n;
    EXPECT_EQ(net.status(MetricKind::networkDown), DomainStatus::green);
    EXPECT_EQ(net.status(MetricKind::networkUp), DomainStatus::yellow);
    EXPECT_EQ(net.value(MetricKind::peakSpeed), 0);  // no peaks recorded
    EXPECT_EQ(net.status(MetricKind::peakSpeed), DomainStatus::green);
    EXPECT_FALSE(net.value(MetricKind::sessionDown));
    EXPECT_EQ(net.status(MetricKind::sessionDown), DomainStatus::unknown);
}

TEST(MetricValues, HeavyAppsStartupTemperatureAndMemory)
{
    Fixture f;
    MemoryTelemetry m;
    m.totalBytes = 0;
    m.usedBytes = 5;
    m.topProcesses = {proc(500), proc(500.5), proc(std::nullopt), proc(2000)};
    f.snapshots[Domain::memory] = m;
    EXPECT_EQ(f.value(MetricKind::heavyApps), 2);
    EXPECT_EQ(f.status(MetricKind::heavyApps), DomainStatus::yellow);
    EXPECT_EQ(f.text(MetricKind::memory), "0%");

    EnergyTelemetry e;
    e.isAvailable = true;
    f.snapshots[Domain::energy] = e;
    EXPECT_FALSE(f.value(MetricKind::temperature));
    EXPECT_FALSE(f.text(MetricKind::temperature));
    EXPECT_EQ(f.status(MetricKind::temperature), DomainStatus::green);
    ThermalTelemetry t;
    ThermalSensor s1, s2;
    s1.temperature = 54.6;
    s1.category = ThermalSensor::SensorCategory::cpu;
    s2.temperature = 41;
    s2.category = ThermalSensor::SensorCategory::other;
    t.sensors = {s2, s1};
    e.thermalData = t;
    f.snapshots[Domain::energy] = e;
    EXPECT_EQ(f.text(MetricKind::temperature), QString::fromUtf8("55°C"));
    e.isAvailable = false;
    f.snapshots[Domain::energy] = e;
    EXPECT_EQ(f.status(MetricKind::temperature), DomainStatus::unknown);

    StartupTelemetry st;
    st.items.resize(16);
    st.items[0].isEnabled = false;
    f.snapshots[Domain::startup] = st;
    EXPECT_EQ(f.value(MetricKind::startupItems), 15);
    EXPECT_EQ(f.status(MetricKind::startupItems), DomainStatus::green);
    st.isAvailable = false;
    f.snapshots[Domain::startup] = st;
    EXPECT_FALSE(f.value(MetricKind::startupItems));
}

TEST(MetricValues, TextsAreLocaleFreeAndDecimal)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    Fixture f;
    f.snapshots[Domain::disk] = disk(4 * qint64(kGiB), qint64(kGiB));
    NetworkTelemetry n;
    n.downRateBytesPerSec = 1500000.9;
    n.upRateBytesPerSec = 999;
    n.totalReceivedBytes = 2.5e9;
    n.peakDownRate = 3e6;
    f.snapshots[Domain::network] = n;
    BatteryTelemetry b = battery(0, false);
    f.snapshots[Domain::battery] = b;

    EXPECT_DOUBLE_EQ(*f.value(MetricKind::diskFree), 1.0);  // binary value ...
    EXPECT_EQ(f.text(MetricKind::diskFree), "1.07 GB");     // ... decimal text
    EXPECT_EQ(f.text(MetricKind::diskUsed), "75%");
    EXPECT_EQ(f.text(MetricKind::networkDown), "1.5 MB/s");
    EXPECT_EQ(f.text(MetricKind::networkUp), "1 KB/s");
    EXPECT_EQ(f.text(MetricKind::peakSpeed), "3 MB/s");
    EXPECT_EQ(f.text(MetricKind::sessionDown), "2.5 GB");
    EXPECT_DOUBLE_EQ(*f.value(MetricKind::networkDown), 1500000.9 / kMiB);
    EXPECT_EQ(f.text(MetricKind::battery), "0%");
    std::setlocale(LC_ALL, "C");
}

TEST(MetricValues, NonFiniteValuesShowDashNeverCrash)
{
    Fixture f;
    CPUTelemetry nanCpu = cpu(kNaN, kNaN, 4);
    nanCpu.busyPercent = kInf;
    f.snapshots[Domain::cpu] = nanCpu;
    NetworkTelemetry n;
    n.downRateBytesPerSec = kInf;
    n.totalSentBytes = 1e300;
    f.snapshots[Domain::network] = n;
    EnergyTelemetry e;
    e.isAvailable = true;
    ThermalTelemetry t;
    ThermalSensor s;
    s.temperature = kInf;
    t.sensors = {s};
    e.thermalData = t;
    f.snapshots[Domain::energy] = e;
    f.uptime.seconds = kNaN;

    EXPECT_FALSE(f.text(MetricKind::cpu));  // no busy share: no figure
    EXPECT_EQ(f.status(MetricKind::cpu), DomainStatus::green);
    EXPECT_EQ(f.text(MetricKind::networkDown), QString::fromUtf8("—/s"));
    EXPECT_EQ(f.text(MetricKind::sessionUp), QString::fromUtf8("—"));
    EXPECT_EQ(f.text(MetricKind::temperature), QString::fromUtf8("—°C"));
    EXPECT_EQ(f.text(MetricKind::uptime), QString::fromUtf8("—"));
}

TEST(MetricValues, FormatUptime)
{
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{59.9, "0m"}, Case{3599, "59m"}, Case{3600, "1h 0m"}, Case{7260, "2h 1m"},
                          Case{86399, "23h 59m"}, Case{90061, "1d 1h"}, Case{172800, "2d 0h"}})
        EXPECT_EQ(formatUptime(c.seconds), c.text) << c.seconds;
}

TEST(MetricValues, ProcUptimeParsing)
{
    double s = -1;
    EXPECT_TRUE(ProcUptime::parse("12345.67 8910.11\n", s));
    EXPECT_DOUBLE_EQ(s, 12345.67);
    for (const char* bad : {"", "abc", "-5 1", "nan 1", "inf 2", "12x 3"}) {
        double untouched = 7;
        EXPECT_FALSE(ProcUptime::parse(bad, untouched)) << bad;
        EXPECT_EQ(untouched, 7);
    }
    EXPECT_GT(UptimeSource::system().uptimeSeconds(), 0);
}
