#include "storage/storage_growth_tracker.h"

#include "storage_test_util.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace tc {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

const QString kHistory = StorageGrowthTracker::kHistoryKey;
const QString kLegacy = StorageGrowthTracker::kLegacyHistoryKey;

StorageHistory entryAt(const QDateTime& t, qint64 size = 0, const QString& path = "/p")
{
    StorageHistory h;
    h.timestamp = t;
    h.freeBytes = 1000;
    h.folderSizes.insert(path, size);
    return h;
}

QDateTime daysAgo(const test::StoreFixture& f, double days)
{
    return f.clock.now().addMSecs(-static_cast<qint64>(days * 86'400'000.0));
}

TEST(StorageGrowthTracker, RecordsOncePerHourWithinAProcessRun)
{
    test::StoreFixture f;
    {
        StorageGrowthTracker tracker(f.defaults, f.clock);
        tracker.record(100, {{"/a", 1}});
        f.clock.advance(minutes(10));
        tracker.record(200, {{"/a", 2}});
        ASSERT_EQ(tracker.loadHistory().size(), 1u);
        EXPECT_EQ(tracker.loadHistory()[0].freeBytes, 100);
        const auto logs = test::logsWithMessage("Recorded storage snapshot");
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(test::metadataValue(logs.back(), "totalEntries"), "1");
    }
    // A restart forgets the last record time: the next record is stored however recent.
    StorageGrowthTracker restarted(f.defaults, f.clock);
    restarted.record(300, {{"/a", 3}});
    const auto history = restarted.loadHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].folderSizes.value("/a"), 3);

    f.clock.setNow(f.clock.now().addSecs(-60));  // clock set back: counts as too soon
    restarted.record(400, {});
    EXPECT_EQ(restarted.loadHistory().size(), 2u);
}

TEST(StorageGrowthTracker, ThinningKeepsSpacingFromTheLastKeptEntry)
{
    test::StoreFixture f;
    StorageGrowthTracker tracker(f.defaults, f.clock);
    const QDateTime day8 = daysAgo(f, 8);
    const QDateTime base(day8.date(), QTime(0, 0), Qt::UTC);
    std::vector<StorageHistory> list{entryAt(base.addSecs(10 * 3600)), entryAt(base.addSecs(13 * 3600)),
                                     entryAt(base.addSecs(16 * 3600)), entryAt(base.addSecs(17 * 3600))};
    auto thinned = tracker.thinHistory(list);
    ASSERT_EQ(thinned.size(), 2u);
    EXPECT_EQ(thinned[0].timestamp, list[0].timestamp);
    EXPECT_EQ(thinned[1].timestamp, list[2].timestamp);

    // Exactly 7 days old is in the 6-hour band; younger entries are all kept.
    const QDateTime seven = daysAgo(f, 7);
    thinned = tracker.thinHistory(
        {entryAt(seven), entryAt(seven.addSecs(3600)), entryAt(seven.addSecs(7200)), entryAt(seven.addSecs(-3600))});
    ASSERT_EQ(thinned.size(), 3u);  // 7 d 1 h and 7 d old share the 6-hour band: the older one stays
    EXPECT_EQ(thinned[0].timestamp, seven.addSecs(-3600));

    // Older than a year: one per 720 hours.
    EXPECT_EQ(tracker.thinHistory({entryAt(daysAgo(f, 720)), entryAt(daysAgo(f, 710))}).size(), 1u);
    EXPECT_EQ(tracker.thinHistory({entryAt(daysAgo(f, 720)), entryAt(daysAgo(f, 680))}).size(), 2u);
    EXPECT_TRUE(tracker.thinHistory({}).empty());
}

TEST(StorageGrowthTracker, ClosestEntryAndDaysAgo)
{
    test::StoreFixture f;
    StorageGrowthTracker tracker(f.defaults, f.clock);
    const QDateTime target = daysAgo(f, 7);
    tracker.saveHistory({entryAt(target.addSecs(-(2 * 86400 + 1)), 1)});
    EXPECT_EQ(tracker.entryDaysAgo(7), std::nullopt);  // 2 days and 1 second away

    tracker.saveHistory({entryAt(target.addSecs(-86400), 1), entryAt(target.addSecs(86400), 2)});
    ASSERT_TRUE(tracker.entryDaysAgo(7));
    EXPECT_EQ(tracker.entryDaysAgo(7)->folderSizes.value("/p"), 1);  // tie: the older one
    EXPECT_EQ(tracker.historyEntry(7), tracker.entryDaysAgo(7));

    struct Case {
        qint64 days;
        double tolerance;
    };
    for (const Case c : {Case{-1, 172800}, Case{7, 172800}, Case{8, 432000}, Case{30, 432000}, Case{31, 1209600},
                         Case{180, 1209600}, Case{181, 2592000}, Case{365, 2592000}})
        EXPECT_EQ(StorageGrowthTracker::toleranceForDays(c.days), c.tolerance) << c.days;
    EXPECT_EQ(tracker.entryDaysAgo(std::numeric_limits<qint64>::max()), std::nullopt);
}

TEST(StorageGrowthTracker, PreviousEntryAndHistoryDays)
{
    test::StoreFixture f;
    StorageGrowthTracker tracker(f.defaults, f.clock);
    EXPECT_EQ(tracker.historyDays(), 0);
    tracker.saveHistory({entryAt(f.clock.now().addSecs(-36 * 3600), 1)});
    EXPECT_EQ(tracker.previousEntry(), std::nullopt);
    EXPECT_EQ(tracker.historyDays(), 1);
    tracker.saveHistory({entryAt(daysAgo(f, 3), 1), entryAt(daysAgo(f, 2), 2), entryAt(daysAgo(f, 1), 3)});
    ASSERT_TRUE(tracker.previousEntry());
    EXPECT_EQ(tracker.previousEntry()->folderSizes.value("/p"), 2);
}

// A history with one entry per day for `days` days, whose size of /p is given per day back.
std::vector<StorageHistory> dailyHistory(const test::StoreFixture& f, int days,
                                         const std::function<qint64(int dayBack)>& size)
{
    std::vector<StorageHistory> list;
    for (int d = days; d >= 0; --d) list.push_back(entryAt(daysAgo(f, d), size(d)));
    return list;
}

TEST(StorageGrowthTracker, AverageWeeklyGrowth)
{
    test::StoreFixture f;
    StorageGrowthTracker tracker(f.defaults, f.clock);
    // Weekly differences (newest week first) of 100, 200, -50 and nothing for the 4th week: (250) / 3 = 83.
    const std::map<int, qint64> sizes{{0, 1250}, {7, 1150}, {14, 950}, {21, 1000}};
    std::vector<StorageHistory> list;
    for (const auto& [d, s] : sizes) list.insert(list.begin(), entryAt(daysAgo(f, d), s));
    tracker.saveHistory(list);
    EXPECT_EQ(tracker.averageWeeklyGrowth(30, "/p"), 83);
    EXPECT_EQ(tracker.averageWeeklyGrowth(6, "/p"), std::nullopt);  // no whole week
    EXPECT_EQ(tracker.averageWeeklyGrowth(30, "/other"), std::nullopt);

    // Stored sizes of any value: the differences and their sum stop at the ends of the range.
    {
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        const std::map<int, qint64> extreme{{0, kMax}, {7, kMin}, {14, kMax}, {21, kMin}};
        std::vector<StorageHistory> wild;
        for (const auto& [d, s] : extreme) wild.insert(wild.begin(), entryAt(daysAgo(f, d), s));
        tracker.saveHistory(wild);
        // Differences kMax, kMin, kMax: the saturated sum is -1 + kMax, divided by 3.
        EXPECT_EQ(tracker.averageWeeklyGrowth(30, "/p"), (kMax - 1) / 3);
        tracker.saveHistory(list);
    }

    // -100 and -51 average to -75 (truncated toward zero).
    tracker.saveHistory({entryAt(daysAgo(f, 14), 1151), entryAt(daysAgo(f, 7), 1100), entryAt(daysAgo(f, 0), 1000)});
    EXPECT_EQ(tracker.averageWeeklyGrowth(30, "/p"), -75);

    // Only one week with a difference gives none.
    tracker.saveHistory({entryAt(daysAgo(f, 15), 1), entryAt(daysAgo(f, 7), 2), entryAt(daysAgo(f, 0), 3)});
    EXPECT_EQ(tracker.averageWeeklyGrowth(7, "/p"), std::nullopt);
    EXPECT_EQ(tracker.averageWeeklyGrowth(14, "/p"), 1);

    // A history that began 13 days ago gives none.
    tracker.saveHistory(dailyHistory(f, 13, [](int d) { return 1000 - d; }));
    EXPECT_EQ(tracker.averageWeeklyGrowth(30, "/p"), std::nullopt);
}

TEST(StorageGrowthTracker, DeleteEntriesMatchesExactTimestamps)
{
    test::StoreFixture f;
    StorageGrowthTracker tracker(f.defaults, f.clock);
    const QDateTime t1 = daysAgo(f, 2).addMSecs(123), t2 = daysAgo(f, 1).addMSecs(456);
    tracker.saveHistory({entryAt(t1), entryAt(t2)});

    tracker.deleteEntries({});
    auto logs = test::logsWithMessage("Deleted storage history entries");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(test::metadataValue(logs.back(), "deletedCount"), "0");
    EXPECT_EQ(test::metadataValue(logs.back(), "remainingCount"), "2");

    // Timestamps read back from the store match exactly (milliseconds survive the 2001-based number).
    UserDefaults reopened(f.dir.file("defaults.json"));
    StorageGrowthTracker other(reopened, f.clock);
    const auto stored = other.loadHistory();
    other.deleteEntries({stored[0].timestamp, t1.addSecs(5)});
    ASSERT_EQ(other.loadHistory().size(), 1u);
    EXPECT_EQ(other.loadHistory()[0].timestamp, t2);
    logs = test::logsWithMessage("Deleted storage history entries");
    EXPECT_EQ(test::metadataValue(logs.back(), "deletedCount"), "2");
    EXPECT_EQ(test::metadataValue(logs.back(), "remainingCount"), "1");
}

TEST(StorageGrowthTracker, LegacyHistoryMovesOnceWhenCurrentKeyIsAbsent)
{
    const QByteArray legacy = R"([{"timestamp":700000000,"freeBytes":5,"folderSizes":{"/x":9}},)"
                              R"({"timestamp":600000000,"freeBytes":6,"folderSizes":{}}])";
    {
        test::StoreFixture f;
        f.defaults.setData(kLegacy, legacy);
        const auto before = test::logsWithMessage("Migrated entries from legacy storage").size();
        StorageGrowthTracker tracker(f.defaults, f.clock);
        const auto history = tracker.loadHistory();
        ASSERT_EQ(history.size(), 2u);
        EXPECT_EQ(history[0].folderSizes.value("/x"), 9);  // unchanged order, not sorted or thinned
        EXPECT_TRUE(f.defaults.contains(kLegacy));
        const auto logs = test::logsWithMessage("Migrated entries from legacy storage");
        ASSERT_EQ(logs.size(), before + 1);
        EXPECT_EQ(test::metadataValue(logs.back(), "entryCount"), "2");
    }
    {
        test::StoreFixture f;  // an empty array under the current key stops the move
        f.defaults.setData(kLegacy, legacy);
        f.defaults.setData(kHistory, "[]");
        StorageGrowthTracker tracker(f.defaults, f.clock);
        EXPECT_TRUE(tracker.loadHistory().empty());
    }
    {
        test::StoreFixture f;  // an undecodable legacy value moves nothing
        f.defaults.setData(kLegacy, "[{\"timestamp\":1}]");
        StorageGrowthTracker tracker(f.defaults, f.clock);
        EXPECT_FALSE(f.defaults.contains(kHistory));
    }
}

TEST(StorageGrowthTracker, DecodesTheStoredHistoryOnlyWhenItChanges)
{
    test::StoreFixture f;
    StorageGrowthTracker tracker(f.defaults, f.clock);
    std::vector<StorageHistory> list;
    for (int d = 400; d >= 0; d -= 3) {
        StorageHistory h = entryAt(daysAgo(f, d), d);
        for (int p = 0; p < 60; ++p) h.folderSizes.insert(QString("/folder/%1").arg(p), d * p);
        list.push_back(h);
    }
    tracker.saveHistory(list);
    const qint64 start = tracker.decodeCount();
    for (int p = 0; p < 60; ++p) {
        const QString path = QString("/folder/%1").arg(p);
        (void)tracker.previousEntry();
        for (int days : {7, 30, 180, 365}) (void)tracker.entryDaysAgo(days);
        (void)tracker.averageWeeklyGrowth(30, path);
    }
    EXPECT_LE(tracker.decodeCount() - start, 1);

    // Another writer (another process, or another store object) changes the value: it is decoded again.
    UserDefaults other(f.dir.file("defaults.json"));
    StorageGrowthTracker otherTracker(other, f.clock);
    otherTracker.saveHistory({entryAt(daysAgo(f, 1), 77)});
    ASSERT_TRUE(tracker.previousEntry() == std::nullopt);
    EXPECT_EQ(tracker.loadHistory().size(), 1u);
    EXPECT_EQ(tracker.loadHistory()[0].folderSizes.value("/p"), 77);
}

TEST(StorageGrowthTracker, UnreadableHistoryReadsEmptyAndIsKeptBeforeBeingReplaced)
{
    test::StoreFixture f;
    f.defaults.setData(kHistory, R"([{"timestamp":"yesterday","freeBytes":1,"folderSizes":{}}])");
    StorageGrowthTracker tracker(f.defaults, f.clock);
    EXPECT_TRUE(tracker.loadHistory().empty());
    EXPECT_EQ(tracker.historyDays(), 0);
    tracker.record(1, {{"/a", 1}});
    EXPECT_EQ(tracker.loadHistory().size(), 1u);
    EXPECT_TRUE(f.defaults.contains(kHistory + ".unreadable-" + QString::number(f.clock.now().toSecsSinceEpoch())));
}

TEST(StorageGrowthTracker, StoredFormIsCompactJsonWithReferenceDates)
{
    test::StoreFixture f;
    StorageGrowthTracker tracker(f.defaults, f.clock);
    tracker.record(42, {{"/a", 7}});
    const QJsonArray array = QJsonDocument::fromJson(f.defaults.dataValue(kHistory).value()).array();
    ASSERT_EQ(array.size(), 1);
    const QJsonObject o = array[0].toObject();
    EXPECT_DOUBLE_EQ(o["timestamp"].toDouble(), static_cast<double>(f.clock.now().toSecsSinceEpoch() - 978307200));
    EXPECT_EQ(o["freeBytes"].toInteger(), 42);
    EXPECT_EQ(o["folderSizes"].toObject()["/a"].toInteger(), 7);
}

}  // namespace
}  // namespace tc

#include "storage/growth_history_provider.h"

namespace tc {
namespace {

TEST(StorageGrowthTracker, ServesAsTheDiskTelemetryHistory)
{
    test::StoreFixture f;
    StorageGrowthTracker tracker(f.defaults, f.clock);
    tracker.saveHistory({entryAt(daysAgo(f, 30), 3), entryAt(daysAgo(f, 7), 7)});
    GrowthTrackerHistory history(tracker);
    StorageHistoryProviding& provider = history;
    ASSERT_TRUE(provider.historyEntry(7));
    EXPECT_EQ(provider.historyEntry(7)->folderSizes.value("/p"), 7);
    EXPECT_EQ(provider.historyEntry(30)->folderSizes.value("/p"), 3);
    EXPECT_EQ(provider.historyEntry(365), std::nullopt);
}

}  // namespace
}  // namespace tc
