#include "fixture_tree.h"
#include "tests/support/fake_telemetry_provider.h"
#include "telemetry/live_telemetry_provider.h"
#include "tests/support/manual_clock.h"
#include "tests/support/looked_up_english.h"

#include <gtest/gtest.h>

using namespace tc;
using namespace std::chrono_literals;

namespace {

class FixedHistory : public StorageHistoryProviding {
public:
    std::optional<StorageHistory> historyEntry(qint64 days) override
    {
        if (days != 7) return std::nullopt;
        StorageHistory h;
        h.freeBytes = 123;
        return h;
    }
};

std::vector<TelemetrySnapshot> runPass(TelemetryProviding& provider)
{
    auto handle = spawn(provider.fetchSnapshots());
    EXPECT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 20000));
    return handle.result().value_or(std::vector<TelemetrySnapshot>{});
}

}  // namespace

TEST(TelemetryProvider, PassReturnsEightDomainsInOrderAndKeepsState)
{
    test::FixtureTree t;
    t.write("proc/net/dev", "Inter-|\n face |\n  eth0: 1000 0 0 0 0 0 0 0 500 0 0 0 0 0 0 0\n");
    t.copyFixture("proc/meminfo", "meminfo");
    t.write("proc/loadavg", "1.00 2.00 3.00 1/1 1\n");
    t.write("proc/stat", "cpu  1000 0 0 4000 0 0 0 0 0 0\n");
    ManualClock clock;
    LiveTelemetryConfig config;
    config.firstCpuSample = 0ms;
    config.roots = {t.path("proc"), t.path("sys"), t.path("etc")};
    config.info.physicalMemoryBytes = 16384000ll * 1024;
    config.info.onlineCores = 4;
    config.home = t.path();
    config.configHome = t.path("config");
    config.systemUnitFolder = t.path("etc/systemd/user");
    config.history = std::make_shared<FixedHistory>();
    config.cpuSamples = std::make_shared<CpuSampleTable>();
    config.clock = &clock;
    LiveTelemetryProvider provider(config);

    const auto first = runPass(provider);
    ASSERT_EQ(first.size(), 8u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].index(), i);
    const auto& disk = std::get<DiskTelemetry>(first[0]);
    EXPECT_GT(disk.totalBytes, 0);
    EXPECT_FALSE(disk.previousFreeBytes);
    EXPECT_FALSE(disk.previousMeasureTime);
    EXPECT_EQ(disk.history7Days->freeBytes, 123);
    EXPECT_FALSE(disk.history30Days);
    EXPECT_TRUE(disk.largestFolders.empty() && disk.growthSources.empty() && disk.detectedWorkflows.empty());
    EXPECT_EQ(std::get<CPUTelemetry>(first[2]).load15, 3.0);
    EXPECT_EQ(std::get<CPUTelemetry>(first[2]).coreCount, 4);
    EXPECT_FALSE(std::get<CPUTelemetry>(first[2]).busyPercent);  // nothing to measure against yet
    ASSERT_TRUE(disk.usedBytes);                                 // the volume's own count, as df gives it
    EXPECT_FALSE(std::get<NetworkTelemetry>(first[3]).totalReceivedBytes);
    // No sensor in the fixture: the energy domain still reads, from the estimate.
    const auto& energy = std::get<EnergyTelemetry>(first[5]);
    EXPECT_TRUE(energy.isAvailable);
    ASSERT_TRUE(energy.thermalData);
    EXPECT_EQ(energy.thermalData->sensors.at(0).id, "system_thermal");
    EXPECT_FALSE(std::get<BatteryTelemetry>(first[6]).isAvailable);
    EXPECT_EQ(test::englishOf(std::get<StartupTelemetry>(first[7]).unavailableReason),
              "No user-accessible startup items found");

    clock.advance(15s);
    t.write("proc/net/dev", "Inter-|\n face |\n  eth0: 1501000 0 0 0 0 0 0 0 500 0 0 0 0 0 0 0\n");
    t.write("proc/stat", "cpu  1060 0 0 4040 0 0 0 0 0 0\n");
    const auto second = runPass(provider);
    // The busy share of the ticks between the passes (60 of 100), not the load per core (1.00 / 4 = 25 %).
    EXPECT_EQ(std::get<CPUTelemetry>(second[2]).busyPercent, 60.0);
    ASSERT_EQ(second.size(), 8u);
    const auto& network = std::get<NetworkTelemetry>(second[3]);
    EXPECT_EQ(network.downRateBytesPerSec, 100'000);
    EXPECT_EQ(network.totalReceivedBytes, 1'501'000);
    EXPECT_EQ(network.peakDownRate, 100'000);
    const auto& disk2 = std::get<DiskTelemetry>(second[0]);
    EXPECT_EQ(disk2.previousFreeBytes, disk.freeBytes);
    EXPECT_EQ(disk2.previousMeasureTime, clock.now().addSecs(-15));
}

TEST(TelemetryProvider, UnreadableHomeKeepsPreviousReading)
{
    test::FixtureTree t;
    ManualClock clock;
    LiveTelemetryConfig config;
    config.roots = {t.path("proc"), t.path("sys"), t.path("etc")};
    config.home = t.path("home");
    config.cpuSamples = std::make_shared<CpuSampleTable>();
    config.clock = &clock;
    t.mkdir("home");
    LiveTelemetryProvider provider(config);
    const auto first = runPass(provider);
    const qint64 free = std::get<DiskTelemetry>(first.at(0)).freeBytes;
    QDir(t.path("home")).removeRecursively();
    const auto second = runPass(provider);
    const auto& failed = std::get<DiskTelemetry>(second.at(0));
    EXPECT_EQ(failed.totalBytes, 0);
    EXPECT_EQ(test::englishOf(failed.unavailableReason), "Home volume size unavailable.");
    EXPECT_EQ(failed.statusKey(), "storage.statusUnknown");
    EXPECT_EQ(failed.previousFreeBytes, free);
    t.mkdir("home");
    const auto third = runPass(provider);
    EXPECT_EQ(std::get<DiskTelemetry>(third.at(0)).previousFreeBytes, free);  // not 0
    // Network counters unreadable on every pass: rates 0 and nothing else.
    EXPECT_FALSE(std::get<NetworkTelemetry>(third.at(3)).peakDownRate);
    EXPECT_FALSE(describePass(third).isEmpty());
}

TEST(TelemetryProvider, FakeProviderHandsOutItsSnapshots)
{
    FakeTelemetryProvider fake(emptyTelemetryPass());
    const auto pass = runPass(fake);
    EXPECT_EQ(pass.size(), 8u);
    EXPECT_EQ(fake.fetchCount, 1);
    EXPECT_EQ(domainOf(pass.at(7)), Domain::startup);
}

TEST(TelemetryProvider, RealMachinePassIsComplete)
{
    LiveTelemetryConfig config = LiveTelemetryConfig::system();
    config.cpuSamples = std::make_shared<CpuSampleTable>();
    LiveTelemetryProvider provider(config);
    const auto pass = runPass(provider);
    ASSERT_EQ(pass.size(), 8u);
    EXPECT_GT(std::get<MemoryTelemetry>(pass[1]).totalBytes, 0);
    EXPECT_GT(std::get<CPUTelemetry>(pass[2]).coreCount, 0);
    const auto& energy = std::get<EnergyTelemetry>(pass[5]);
    if (!energy.isAvailable) {
        EXPECT_EQ(energy.detail.english(), "Temperature sensors unavailable.");
    }
}
