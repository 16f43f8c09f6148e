#include "core/logger.h"
#include "core/json_coding.h"
#include "platform/clock.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

StateSnapshot::CPUState cpuAt(double usage) { return {usage, std::nullopt, {{"proc", 7, 1.5}}}; }

TEST(StateSnapshotTest, LoggerKeepsTheLastFiftyAndLogsEachCapture)
{
    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    for (int i = 0; i < 51; ++i) {
        logger.captureStateSnapshot(cpuAt(i), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    }
    const auto all = logger.recentSnapshots(100);
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all.front().cpu->usagePercent, 1.0);  // the first one was dropped
    EXPECT_EQ(all.back().cpu->usagePercent, 50.0);
    EXPECT_EQ(logger.logStats().snapshotCount, 50);

    const auto twenty = logger.recentSnapshots(20);
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(twenty.front().cpu->usagePercent, 31.0);
    EXPECT_TRUE(logger.recentSnapshots(0).empty());

    int captured = 0;
    for (const LogEntry& e : logger.recentLogs(1000)) {
        if (e.message == "State snapshot captured") {
            ++captured;
            EXPECT_EQ(e.level, LogLevel::debug);
            EXPECT_EQ(e.category, LogCategory::performance);
            EXPECT_FALSE(e.metadata);
        }
    }
    EXPECT_EQ(captured, 51);
}

TEST(StateSnapshotTest, SnapshotIsStampedByTheQueue)
{
    ManualClock clock(QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6), Qt::UTC));
    TesmirLogger logger(QString(), clock);
    logger.captureStateSnapshot(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const auto snaps = logger.recentSnapshots(1);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].timestamp, clock.now());
    // All parts absent: only the timestamp is written.
    const QJsonObject json = snaps[0].toJson();
    EXPECT_EQ(json.keys(), QStringList{"timestamp"});
    EXPECT_EQ(json.value("timestamp").toString(), "2025-02-03T04:05:06Z");
}

TEST(StateSnapshotTest, JsonRoundTripAndStrictDecoding)
{
    StateSnapshot s;
    s.timestamp = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    s.cpu = cpuAt(123.5);
    s.memory = StateSnapshot::MemoryState{4, 16, QStringLiteral("warn"), 0, 1.5, {}};
    s.disk = StateSnapshot::DiskState{73, 100, 27, 0.73};
    s.network = StateSnapshot::NetworkState{1, 2, 3, {"a"}};
    s.battery = StateSnapshot::BatteryState{80, false, true, std::nullopt, 12};
    const auto back = StateSnapshot::fromJson(s.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);

    QJsonObject missing = s.toJson();
    QJsonObject disk = missing.value("disk").toObject();
    disk.remove("usedPercent");
    missing.insert("disk", disk);
    EXPECT_FALSE(StateSnapshot::fromJson(missing));

    QJsonObject nulls = s.toJson();
    nulls.insert("battery", QJsonValue::Null);
    const auto withoutBattery = StateSnapshot::fromJson(nulls);
    ASSERT_TRUE(withoutBattery);
    EXPECT_FALSE(withoutBattery->battery);
}

}  // namespace
}  // namespace tc
