#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "storage/disk_usage/disk_usage_roots.h"
#include "storage/stores/disk_usage_store.h"
#include "tests/storage_usage/stores_test_util.h"
#include "tests/storage_usage/usage_test_util.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <future>

namespace tc {
namespace {

struct DiskUsageStoreFixture : ::testing::Test {
    test::TempDir dir;
    QString home = dir.path() + "/home";
    ReportsFolder reports{dir.path() + "/reports"};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(Clock::system());
    test::FakeAccessGate gate{true};
    std::vector<QString> requestedRoots;

    DiskUsageStoreFixture() { test::writeBytes(home + "/Movies/clip.mov", 8192); }

    std::unique_ptr<DiskUsageStore> makeStore()
    {
        DiskUsageStore::Dependencies deps{jobs.get(),
                                          &gate,
                                          reports,
                                          home,
                                          [](const QString&) {
                                              return VolumeSpace{1000, 0, 1000};
                                          },
                                          {},
                                          [](const QString& k) { return k; }};
        auto store = std::make_unique<DiskUsageStore>(std::move(deps));
        EXPECT_TRUE(test::pumpUntil([&] { return store->isLoaded(); }));
        return store;
    }
    int diskScanJobs() const
    {
        return static_cast<int>(std::count_if(jobs->jobs().begin(), jobs->jobs().end(),
                                              [](const Job& j) { return j.kind == JobKind::diskScan; }));
    }
    // Occupies the diskScan lane until the returned promise is fulfilled.
    std::shared_ptr<std::promise<void>> blockLane(TaskHandle<std::optional<bool>>* handle)
    {
        auto gateOpen = std::make_shared<std::promise<void>>();
        auto opened = std::make_shared<std::shared_future<void>>(gateOpen->get_future().share());
        *handle =
            spawn(jobs->runBoolJob(JobKind::diskScan, "other", [opened](const ProgressHandle&, const CancelProbe&) {
                opened->wait();
                return true;
            }));
        EXPECT_TRUE(test::pumpUntil([&] { return jobs->isLaneBusy(JobKind::diskScan); }));
        return gateOpen;
    }
};

// A scan of a home that cannot be read is no success: the job fails with the reason, and the published report
// names what it could not read (a file where the home should be cannot be listed, even by root).
TEST_F(DiskUsageStoreFixture, AScanOfAnUnreadableHomeFailsItsJob)
{
    ASSERT_TRUE(QDir(home).removeRecursively());
    test::writeBytes(home, 10);
    auto store = makeStore();
    store->scan();
    ASSERT_TRUE(test::pumpUntil([&] { return !store->isScanning(); }, 20000));
    ASSERT_EQ(diskScanJobs(), 1);
    const Job& job = jobs->jobs().front();
    EXPECT_EQ(job.state, JobState::failed);
    ASSERT_TRUE(job.error);
    EXPECT_TRUE(job.error->contains(home)) << job.error->toStdString();
    ASSERT_TRUE(store->report());
    EXPECT_EQ(store->report()->unreadableRoots, std::vector<QString>{home});
    EXPECT_EQ(store->report()->usedBytes, std::optional<qint64>(0));
}

TEST_F(DiskUsageStoreFixture, ScanPublishesAndWritesTheReport)
{
    auto store = makeStore();
    EXPECT_FALSE(store->report());
    store->scan();
    store->scan();  // refused while scanning
    EXPECT_TRUE(store->isScanning());
    ASSERT_TRUE(test::pumpUntil([&] { return !store->isScanning(); }, 20000));
    EXPECT_EQ(diskScanJobs(), 1);
    EXPECT_EQ(jobs->jobs().front().title, QStringLiteral("storage.breakdown.jobTitle"));
    EXPECT_EQ(jobs->jobs().front().state, JobState::completed);
    ASSERT_TRUE(store->report());
    EXPECT_TRUE(store->hadFullDiskAccess());
    EXPECT_TRUE(store->report()->hadFullDiskAccess);
    EXPECT_EQ(store->report()->categories.at(DiskCategory::other), test::allocated(home + "/Movies/clip.mov"));
    EXPECT_TRUE(gate.reasons.isEmpty());
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(reports.fileURL("storage")); }));

    // A new store starts from the file.
    auto again = makeStore();
    ASSERT_TRUE(again->report());
    EXPECT_EQ(*again->report(), *store->report());
    EXPECT_TRUE(again->hadFullDiskAccess());
}

TEST_F(DiskUsageStoreFixture, WithoutAccessAsksOnceAndScansHomeOnly)
{
    test::FakeAccessGate denied{false};
    DiskUsageStore store({jobs.get(),
                          &denied,
                          reports,
                          home,
                          [](const QString&) { return VolumeSpace{}; },
                          {},
                          [](const QString& k) { return k; }});
    store.scan();
    ASSERT_TRUE(test::pumpUntil([&] { return !store.isScanning(); }, 20000));
    EXPECT_EQ(denied.reasons, QStringList{"storage.breakdown.fdaReason"});
    ASSERT_TRUE(store.report());
    EXPECT_FALSE(store.report()->hadFullDiskAccess);
    EXPECT_FALSE(store.hadFullDiskAccess());
}

TEST_F(DiskUsageStoreFixture, CancelStopsOnlyTheStoresOwnJob)
{
    auto store = makeStore();
    TaskHandle<std::optional<bool>> other;
    auto open = blockLane(&other);
    store->scan();
    ASSERT_TRUE(test::pumpUntil([&] { return store->jobId().has_value(); }));
    const QUuid own = *store->jobId();
    store->cancel();
    EXPECT_FALSE(store->isScanning());  // at once
    EXPECT_EQ(jobs->state(own), JobState::cancelled);
    open->set_value();
    ASSERT_TRUE(test::pumpUntil([&] { return other.isDone(); }));
    EXPECT_EQ(other.result(), std::optional<std::optional<bool>>(true));  // the other job ran to its end
    test::pumpFor(50);
    EXPECT_FALSE(store->report());
    EXPECT_FALSE(QFile::exists(reports.fileURL("storage")));
}

TEST_F(DiskUsageStoreFixture, RemoveEntryUpdatesAndWrites)
{
    auto store = makeStore();
    const DiskUsageEntry entry{home + "/x", "x", 10, false, DiskCategory::media};
    store->removeEntry(entry);  // no report: nothing
    EXPECT_FALSE(store->report());
    store->scan();
    ASSERT_TRUE(test::pumpUntil([&] { return !store->isScanning(); }, 20000));
    const qint64 free = store->report()->freeBytes;
    store->removeEntry(entry);
    EXPECT_EQ(store->report()->freeBytes, free + 10);
    EXPECT_EQ(store->report()->categories.at(DiskCategory::media), 0);
    ASSERT_TRUE(test::pumpUntil([&] {
        const auto onDisk = readRecord<DiskUsageReport>(reports, reports.fileURL("storage"));
        return onDisk && onDisk->freeBytes == free + 10;
    }));
}

TEST(DiskUsageRootsTest, RootsCapacityAndProgressFigures)
{
    EXPECT_EQ(diskUsageScanRoots("/h", false), QStringList{"/h"});
    EXPECT_EQ(diskUsageScanRoots("/h", true),
              (QStringList{"/h", "/usr", "/opt", "/var/lib/flatpak", "/var/lib/snapd/snaps"}));
    EXPECT_EQ(expectedScanBytes(0), 1);
    EXPECT_EQ(expectedScanBytes(1), 1);
    EXPECT_EQ(expectedScanBytes(50), 50);
    EXPECT_EQ(scanFraction(5, 1), 1.0);
    EXPECT_EQ(scanFraction(25, 50), 0.5);
    EXPECT_EQ(lastPathComponent("/Users/Ann/Movies/clip.mov"), QStringLiteral("clip.mov"));
    const VolumeSpace space = homeVolumeCapacity(test::testHome());
    EXPECT_GT(space.totalBytes, 0);
    EXPECT_GE(space.totalBytes, space.usedBytes + space.availableBytes);
    EXPECT_EQ(homeVolumeCapacity("/nonexistent/path"), VolumeSpace{});
}

}  // namespace
}  // namespace tc
