#include "platform/clock.h"
#include "platform/defaults.h"
#include "storage/storage_growth_tracker.h"
#include "tests/support/manual_clock.h"
#include "ui/screens/storage/storage_history_model.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

const QDateTime kBase(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

StorageHistory at(qint64 minutes, qint64 free = 1)
{
    StorageHistory h;
    h.timestamp = kBase.addSecs(minutes * 60);
    h.freeBytes = free;
    return h;
}

std::vector<qint64> minutesOf(const std::vector<StorageHistory>& entries)
{
    std::vector<qint64> out;
    for (const auto& e : entries) out.push_back(kBase.secsTo(e.timestamp) / 60);
    return out;
}

TEST(StorageHistoryFilter, InclusiveFullInstantBounds)
{
    const std::vector<StorageHistory> all{at(30), at(20), at(10), at(0)};
    struct Case {
        const char* name;
        bool active;
        qint64 from;
        qint64 to;
        std::vector<qint64> shown;
    };
    for (const Case& c : std::vector<Case>{
             {"inactive shows everything", false, 100, 0, {30, 20, 10, 0}},
             {"both bounds inclusive", true, 10, 20, {20, 10}},
             {"no rounding to days", true, 11, 29, {20}},
             {"start after end", true, 20, 10, {}},
             {"all inside", true, -5, 35, {30, 20, 10, 0}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            minutesOf(history::filteredEntries(all, c.active, kBase.addSecs(c.from * 60), kBase.addSecs(c.to * 60))),
            c.shown);
    }
    // One second past the end leaves the entry out.
    EXPECT_TRUE(history::filteredEntries({at(10)}, true, kBase, kBase.addSecs(599)).empty());
}

TEST(StorageHistorySelection, AllSelectedMeansEveryShownTimestamp)
{
    const std::vector<StorageHistory> shown{at(2), at(1)};
    const std::set<QDateTime> both{at(2).timestamp, at(1).timestamp};
    // As many timestamps as shown entries, but other ones: not all selected.
    const std::set<QDateTime> others{at(7).timestamp, at(8).timestamp};
    EXPECT_FALSE(history::isAllSelected({}, {}));
    EXPECT_FALSE(history::isAllSelected({}, both));
    EXPECT_TRUE(history::isAllSelected(shown, both));
    EXPECT_FALSE(history::isAllSelected(shown, others));
    EXPECT_FALSE(history::isAllSelected(shown, {at(2).timestamp}));
    std::set<QDateTime> more = both;
    more.insert(at(9).timestamp);
    EXPECT_TRUE(history::isAllSelected(shown, more));

    // Select all replaces the selection with the shown timestamps; again clears it.
    EXPECT_EQ(history::toggledSelectAll(shown, others), both);
    EXPECT_TRUE(history::toggledSelectAll(shown, more).empty());
    EXPECT_TRUE(history::toggledSelectAll({}, others).empty());
}

TEST(StorageHistorySelection, NewestFirstIsStable)
{
    const std::vector<StorageHistory> stored{at(0, 1), at(5, 2), at(5, 3), at(-3, 4)};
    const auto sorted = history::newestFirst(stored);
    std::vector<qint64> free;
    for (const auto& e : sorted) free.push_back(e.freeBytes);
    EXPECT_EQ(free, (std::vector<qint64>{2, 3, 1, 4}));
}

TEST(StorageHistorySelection, DefaultStartIsOneMonthBack)
{
    EXPECT_EQ(history::defaultFilterStart(QDateTime(QDate(2025, 3, 31), QTime(9, 30), Qt::UTC)),
              QDateTime(QDate(2025, 2, 28), QTime(9, 30), Qt::UTC));
}

struct HistoryModelFixture : ::testing::Test {
    test::TempDir dir;
    ManualClock clock{kBase};
    UserDefaults defaults{dir.file(QStringLiteral("defaults.json"))};
    StorageGrowthTracker tracker{defaults, clock, QStringLiteral("history.test"), QStringLiteral("history.test.queue")};
    int capacityReads = 0;

    std::unique_ptr<StorageHistoryViewModel> makeModel(std::optional<qint64> capacity = 5000)
    {
        return std::make_unique<StorageHistoryViewModel>(
            StorageHistoryViewModel::Dependencies{&tracker, dir.path(),
                                                  [this, capacity](const QString&) {
                                                      ++capacityReads;
                                                      return capacity;
                                                  },
                                                  kBase.addSecs(3600)});
    }
    void load(StorageHistoryViewModel& model)
    {
        model.loadEntries();
        ASSERT_TRUE(test::pumpUntil([&] { return model.pendingWork() == 0; }));
    }
};

TEST_F(HistoryModelFixture, LoadsNewestFirstAndReadsTheCapacity)
{
    tracker.saveHistory({at(0), at(20), at(10)});
    auto model = makeModel();
    EXPECT_EQ(model->totalDiskBytes(), 0);
    EXPECT_EQ(model->filterEndDate(), kBase.addSecs(3600));
    load(*model);
    EXPECT_EQ(minutesOf(model->allEntries()), (std::vector<qint64>{20, 10, 0}));
    EXPECT_EQ(model->totalDiskBytes(), 5000);

    // An entry recorded after the model was made stays out of the default filter.
    tracker.saveHistory({at(0), at(120)});
    load(*model);
    model->setFilterActive(true);
    EXPECT_EQ(minutesOf(model->filteredEntries()), (std::vector<qint64>{0}));
}

TEST_F(HistoryModelFixture, FailedCapacityKeepsTheLastValue)
{
    auto model = makeModel(std::nullopt);
    load(*model);
    EXPECT_EQ(model->totalDiskBytes(), 0);
    EXPECT_TRUE(model->allEntries().empty());
    EXPECT_FALSE(model->isAllSelected());
}

TEST_F(HistoryModelFixture, DeleteTakesHiddenSelectedEntriesAndReloads)
{
    tracker.saveHistory({at(0), at(10), at(20), at(30)});
    auto model = makeModel();
    load(*model);
    model->toggleSelection(at(0).timestamp);  // hidden by the filter below
    model->setFilterActive(true);
    model->setFilterStartDate(kBase.addSecs(15 * 60));
    model->toggleSelection(at(20).timestamp);
    model->toggleSelection(at(30).timestamp);
    model->toggleSelection(at(30).timestamp);  // off again
    EXPECT_EQ(model->selectedTimestamps().size(), 2u);
    EXPECT_FALSE(model->isAllSelected());

    model->deleteSelected();
    EXPECT_TRUE(model->selectedTimestamps().empty());
    ASSERT_TRUE(test::pumpUntil([&] { return model->pendingWork() == 0; }));
    EXPECT_EQ(minutesOf(model->allEntries()), (std::vector<qint64>{30, 10}));
    EXPECT_EQ(minutesOf(tracker.loadHistory()), (std::vector<qint64>{10, 30}));
}

TEST_F(HistoryModelFixture, SelectAllFollowsTheFilter)
{
    tracker.saveHistory({at(0), at(10), at(20)});
    auto model = makeModel();
    load(*model);
    model->setFilterActive(true);
    model->setFilterStartDate(kBase.addSecs(10 * 60));
    model->toggleSelectAll();
    EXPECT_TRUE(model->isAllSelected());
    EXPECT_EQ(model->selectedTimestamps(), (std::set<QDateTime>{at(10).timestamp, at(20).timestamp}));
    model->setFilterActive(false);
    EXPECT_FALSE(model->isAllSelected());
    model->toggleSelectAll();
    EXPECT_EQ(model->selectedTimestamps().size(), 3u);
    model->toggleSelectAll();
    EXPECT_TRUE(model->selectedTimestamps().empty());
}

}  // namespace
}  // namespace tc
