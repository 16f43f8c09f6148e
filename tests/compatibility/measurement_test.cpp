#include "fake_measurement.h"
#include "tests/support/manual_clock.h"
#include "tests/telemetry/fixture_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tc {
namespace {

class MeasurementTest : public ::testing::Test {
protected:
    ManualClock clock{QDateTime(QDate(2026, 6, 1), QTime(8, 30), Qt::UTC)};
    std::shared_ptr<test::FakeMeasurement> system = std::make_shared<test::FakeMeasurement>();
    CompatibilityMeasurementWorker worker{system, clock};

    std::optional<MeasuredRunProfile> run(double duration, qint32 pid = 4242)
    {
        auto handle = spawn(worker.measure(pid, QStringLiteral("Foo"), duration));
        EXPECT_TRUE(test::driveClock(clock, [&] { return handle.isDone(); }));
        return handle.result().value_or(std::nullopt);
    }
};

TEST_F(MeasurementTest, SampleTargetIsWholeSecondsButAtLeastThree)
{
    const std::pair<double, qint64> cases[] = {{10, 10},
                                               {2.5, 3},
                                               {3.9, 3},
                                               {1, 3},
                                               {0, 3},
                                               {-5, 3},
                                               {4, 4},
                                               {60.99, 60},
                                               {std::numeric_limits<double>::quiet_NaN(), 3},
                                               {std::numeric_limits<double>::infinity(), 3},
                                               {1e300, 3}};
    for (const auto& [duration, target] : cases) {
        EXPECT_EQ(CompatibilityMeasurementWorker::sampleTarget(duration), target) << duration;
    }
}

TEST_F(MeasurementTest, TenSecondsGiveTenSamples)
{
    const auto profile = run(10);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->softwareName, "Foo");
    EXPECT_EQ(profile->sampleCount, 10);
    EXPECT_EQ(profile->durationSeconds, 10.0);
    EXPECT_DOUBLE_EQ(profile->peakMemoryGB, 10);
    EXPECT_DOUBLE_EQ(profile->avgMemoryGB, 5.5);
    EXPECT_DOUBLE_EQ(profile->peakCPUPercent, 50);
    EXPECT_DOUBLE_EQ(profile->avgCPUPercent, 50);
    EXPECT_EQ(profile->thermalPressure, "nominal");
    EXPECT_FALSE(profile->throttled);
    EXPECT_DOUBLE_EQ(profile->swapUsedGB, 0.5);
    EXPECT_EQ(profile->measuredAtISO, "2026-06-01T08:30:10Z");
    EXPECT_EQ(system->footprintCalls, 10);
}

TEST_F(MeasurementTest, AProcessThatQuitsEndsTheRunEarly)
{
    system->lifetime = 4;
    const auto profile = run(10);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->sampleCount, 4);
    EXPECT_EQ(profile->durationSeconds, 4.0);
    EXPECT_EQ(system->footprintCalls, 5);  // the fifth reading failed

    system->footprintCalls = 0;
    system->swap.reset();
    system->lifetime = 0;
    EXPECT_FALSE(run(10));
    EXPECT_FALSE(run(10, 999));  // no such process
}

TEST_F(MeasurementTest, FailedCpuReadingsDropTheirSamplesOnly)
{
    // Per-second use 10 %, 20 %, ... 100 % (sample i uses 10 i %); reading 5 fails, so samples 5 and 6 are missing.
    system->cpu = [](int k) -> std::optional<quint64> {
        if (k == 5) return std::nullopt;
        return quint64(5 * k * (k + 1)) * 10000000ull;  // sum of 10 j % over j <= k, in ns of CPU per second
    };
    auto profile = run(10);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->sampleCount, 10);
    EXPECT_DOUBLE_EQ(profile->peakCPUPercent, 100);
    EXPECT_NEAR(profile->avgCPUPercent, (10 + 20 + 30 + 40 + 70 + 80 + 90 + 100) / 8.0, 1e-9);

    // A failed baseline only removes the first sample; a process busy on several cores goes above 100 %.
    system->cpuCalls = 0;
    system->footprintCalls = 0;
    system->cpu = [](int k) -> std::optional<quint64> {
        if (k == 0) return std::nullopt;
        return quint64(k) * 3000000000ull;  // 300 %
    };
    profile = run(5);
    ASSERT_TRUE(profile);
    EXPECT_DOUBLE_EQ(profile->peakCPUPercent, 300);
    EXPECT_DOUBLE_EQ(profile->avgCPUPercent, 300);

    // A CPU time lower than before counts as 0.
    system->cpuCalls = 0;
    system->footprintCalls = 0;
    system->cpu = [](int k) -> std::optional<quint64> { return quint64(10 - k) * 1000000000ull; };
    profile = run(3);
    ASSERT_TRUE(profile);
    EXPECT_DOUBLE_EQ(profile->peakCPUPercent, 0);
}

TEST_F(MeasurementTest, WorstThermalStateIsKept)
{
    system->thermal = [](int k) { return k == 1 ? 2 : 0; };
    auto profile = run(5);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->thermalPressure, "serious");
    EXPECT_TRUE(profile->throttled);

    system->footprintCalls = system->cpuCalls = system->thermalCalls = 0;
    system->thermal = [](int) { return 1; };
    profile = run(3);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->thermalPressure, "fair");
    EXPECT_FALSE(profile->throttled);
}

// ---------------------------------------------------------------------------------------------------------------

class LinuxMeasurementTest : public ::testing::Test {
protected:
    test::FixtureTree tree;
    LinuxRoots roots() const { return LinuxRoots{tree.path("proc"), tree.path("sys"), tree.path("etc")}; }
    LinuxSystemInfo info() const
    {
        LinuxSystemInfo i;
        i.clockTicksPerSecond = 100;
        return i;
    }
    void status(qint32 pid, const char* rss) const
    {
        tree.write(QStringLiteral("proc/%1/status").arg(pid),
                   QByteArray("Name:\tfoo\nVmPeak:\t 9999 kB\nVmRSS:\t") + rss + "\nThreads:\t4\n");
    }
    void zone(int n, qint64 temp, std::vector<std::pair<qint64, const char*>> trips) const
    {
        const QString base = QStringLiteral("sys/class/thermal/thermal_zone%1/").arg(n);
        tree.write(base + "temp", QByteArray::number(temp) + "\n");
        for (size_t i = 0; i < trips.size(); ++i) {
            tree.write(base + QStringLiteral("trip_point_%1_temp").arg(i), QByteArray::number(trips[i].first) + "\n");
            tree.write(base + QStringLiteral("trip_point_%1_type").arg(i), QByteArray(trips[i].second) + "\n");
        }
    }
};

TEST_F(LinuxMeasurementTest, ReadsFootprintCpuTimeAndSwap)
{
    tree.process(77, "foo", 150, 50, 123456, 10);
    status(77, "   2048 kB");
    tree.write("proc/meminfo", "MemTotal: 1000 kB\nSwapTotal:  4096 kB\nSwapFree:   1024 kB\n");
    LinuxMeasurementSystem system(roots(), info());
    EXPECT_EQ(system.physicalFootprintBytes(77), 2048u * 1024);
    EXPECT_EQ(system.cpuTimeNanoseconds(77), 2000000000u);
    EXPECT_EQ(system.swapUsedBytes(), 3072u * 1024);
    EXPECT_FALSE(system.physicalFootprintBytes(78));
    EXPECT_GT(system.uptimeNanoseconds(), 0u);
}

TEST_F(LinuxMeasurementTest, AReusedPidCountsAsGone)
{
    tree.process(77, "foo", 1, 1, 5000, 10);
    status(77, "100 kB");
    LinuxMeasurementSystem system(roots(), info());
    ASSERT_TRUE(system.cpuTimeNanoseconds(77));
    ASSERT_TRUE(system.physicalFootprintBytes(77));
    tree.process(77, "other", 1, 1, 9000, 10);  // the process ended and the pid was given to another one
    EXPECT_FALSE(system.physicalFootprintBytes(77));
    EXPECT_FALSE(system.cpuTimeNanoseconds(77));
    system.beginRun(77);  // a new run measures whatever process holds the pid now
    EXPECT_TRUE(system.cpuTimeNanoseconds(77));
    EXPECT_TRUE(system.physicalFootprintBytes(77));
}

TEST_F(LinuxMeasurementTest, ThermalStateIsTheWorstReachedTripPoint)
{
    LinuxMeasurementSystem system(roots(), info());
    EXPECT_EQ(system.thermalState(), 0);  // no zones: nominal
    zone(0, 50000, {{45000, "active"}, {90000, "critical"}});
    EXPECT_EQ(linuxThermalState(roots()), 1);
    zone(1, 95000, {{0, "critical"}, {90000, "passive"}});  // a trip point at 0 is disabled
    EXPECT_EQ(linuxThermalState(roots()), 2);
    zone(2, 120000, {{110000, "critical"}});
    EXPECT_EQ(system.thermalState(), 3);
    EXPECT_EQ(thermalPressureText(3), "critical");
    EXPECT_EQ(thermalPressureText(7), "nominal");
}

}  // namespace
}  // namespace tc
