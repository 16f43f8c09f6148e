#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "storage/stores/volume_scan_controller.h"
#include "tests/storage_usage/stores_test_util.h"
#include "tests/storage_usage/usage_test_util.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace tc {
namespace {

// A duplicate finder whose scans wait until released (or cancelled).
class FakeFinder final : public VolumeDuplicateFinder {
public:
    bool isScanning() const override { return busy.load(); }
    bool tryBeginScan() override
    {
        if (refuseBegin.load()) return false;
        bool expected = false;
        return busy.compare_exchange_strong(expected, true);
    }
    DuplicateScanResult scan(const QStringList& roots, const CancelProbe& cancelled) override
    {
        std::unique_lock lock(m);
        scannedRoots = roots;
        cv.wait(lock, [&] { return released || stop.load() || (cancelled && cancelled()); });
        DuplicateScanResult r;
        r.filesScanned = 42;
        r.mode = DuplicateScanMode::full;
        r.scanDate = QDateTime::currentDateTimeUtc();
        return r;
    }
    void endScan() override { busy = false; }
    void cancel() override
    {
        ++cancels;
        stop = true;
        cv.notify_all();
    }
    void release()
    {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }

    std::atomic<bool> busy{false};
    std::atomic<bool> refuseBegin{false};
    std::atomic<bool> stop{false};
    std::atomic<int> cancels{0};
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    QStringList scannedRoots;
};

struct VolumeControllerFixture : ::testing::Test {
    test::TempDir dir;
    ReportsFolder reports{dir.path() + "/reports"};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(Clock::system());
    test::FakeAccessGate gate{true};
    FakeFinder finder;
    std::set<QString> published{"/mnt/Photo Disk", "uuid-1", "uuid-2"};
    VolumeScanController controller{
        {jobs.get(), &gate, &finder, reports, [this](const QString& id) { return published.count(id) > 0; }}};

    VolumeInfo volume(const QString& id, const QString& folder, qint64 total = 1000, qint64 free = 400)
    {
        QDir().mkpath(dir.path() + "/" + folder);
        return {id, folder, dir.path() + "/" + folder, false, true, true, false, total, free, std::nullopt};
    }
    int jobsOf(JobKind kind) const
    {
        return int(
            std::count_if(jobs->jobs().begin(), jobs->jobs().end(), [kind](const Job& j) { return j.kind == kind; }));
    }
    void settle()
    {
        ASSERT_TRUE(test::pumpUntil([&] { return controller.pendingRequests() == 0; }, 20000));
    }
};

TEST_F(VolumeControllerFixture, ScanStoresWritesAndFlagsAnEmptyCount)
{
    struct Case {
        qint64 total;
        qint64 free;
        bool message;
    };
    // Nothing counted on the empty folder: the message depends on the volume's used bytes only.
    for (const Case& c : std::vector<Case>{{50'000'100, 100, false}, {50'000'101, 100, true}, {100, 500, false}}) {
        SCOPED_TRACE(c.total);
        const VolumeInfo v = volume("uuid-1", "disk1", c.total, c.free);
        controller.scan(v);
        controller.scan(v);  // ignored while it runs
        EXPECT_TRUE(controller.scanning().count("uuid-1"));
        settle();
        EXPECT_FALSE(controller.scanning().count("uuid-1"));
        ASSERT_TRUE(controller.reports().count("uuid-1"));
        EXPECT_EQ(controller.scanError().count("uuid-1") > 0, c.message);
    }
    EXPECT_EQ(jobsOf(JobKind::diskScan), 3);
    EXPECT_EQ(jobs->jobs().front().title, "Scanning disk1");
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(reports.fileURL("volume-uuid-1")); }));
}

TEST_F(VolumeControllerFixture, ReportNamesKeepSlashesOutAndCacheNeverReplacesMemory)
{
    const VolumeInfo v = volume("/mnt/Photo Disk", "photo");
    controller.scan(v);
    settle();
    const QString file = reports.directory() + "/volume-_mnt_Photo Disk.json";
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(file); }));

    // A fresh controller finds it again; the missing duplicate file leaves no entry.
    VolumeScanController other{{jobs.get(), &gate, &finder, reports, {}}};
    other.loadCachedReports(v.id);
    ASSERT_TRUE(test::pumpUntil([&] { return other.reports().count(v.id) > 0; }));
    EXPECT_FALSE(other.dupReports().count(v.id));

    // An entry in memory stays even when the file differs.
    DiskUsageReport changed = controller.reports().at(v.id);
    changed.scannedBytes = 777;
    ASSERT_TRUE(reports.write(file, changed.toJson()));
    bool loaded = false;
    QObject::connect(&controller, &VolumeScanController::cachedReportsLoaded, [&] { loaded = true; });
    controller.loadCachedReports(v.id);
    ASSERT_TRUE(test::pumpUntil([&] { return loaded; }));
    EXPECT_NE(controller.reports().at(v.id).scannedBytes, 777);

    // Ids outside the published list start and read nothing.
    controller.scan(volume("../../elsewhere", "x"));
    EXPECT_TRUE(controller.scanning().empty());
}

TEST_F(VolumeControllerFixture, DuplicateRequestsRefusedWhileTheFinderIsBusy)
{
    const VolumeInfo v = volume("uuid-1", "disk1");
    finder.busy = true;
    controller.findDuplicates(v);
    EXPECT_EQ(controller.dupError().at("uuid-1"), VolumeScanController::busyMessage());
    EXPECT_EQ(jobsOf(JobKind::duplicates), 0);

    finder.busy = false;
    controller.findDuplicates(v);
    EXPECT_FALSE(controller.dupError().count("uuid-1"));
    EXPECT_TRUE(controller.dupScanning().count("uuid-1"));
    ASSERT_TRUE(test::pumpUntil([&] { return finder.busy.load(); }));
    finder.release();
    settle();
    EXPECT_EQ(controller.dupReports().at("uuid-1").filesScanned, 42);
    EXPECT_EQ(finder.scannedRoots, QStringList{v.path});
    EXPECT_EQ(jobs->jobs().front().title, "Duplicates on disk1");
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(reports.fileURL("volume-dup-uuid-1")); }));

    // Found busy when the job starts: the message, and the earlier result stays.
    finder.refuseBegin = true;
    controller.findDuplicates(v);
    settle();
    EXPECT_EQ(controller.dupError().at("uuid-1"), VolumeScanController::busyMessage());
    EXPECT_EQ(controller.dupReports().at("uuid-1").filesScanned, 42);
}

TEST_F(VolumeControllerFixture, CancelStopsOnlyThisVolumesJobs)
{
    const VolumeInfo one = volume("uuid-1", "disk1");
    const VolumeInfo two = volume("uuid-2", "disk2");
    // Hold the diskScan lane so both volume scans wait in it.
    auto gateOpen = std::make_shared<std::promise<void>>();
    auto opened = std::make_shared<std::shared_future<void>>(gateOpen->get_future().share());
    auto blocker =
        spawn(jobs->runBoolJob(JobKind::diskScan, "other", [opened](const ProgressHandle&, const CancelProbe&) {
            opened->wait();
            return true;
        }));
    ASSERT_TRUE(test::pumpUntil([&] { return jobs->isLaneBusy(JobKind::diskScan); }));
    controller.findDuplicates(two);  // runs in the duplicates lane
    ASSERT_TRUE(test::pumpUntil([&] { return finder.busy.load(); }));
    controller.scan(one);
    controller.scan(two);  // queued behind one in the diskScan lane
    EXPECT_EQ(controller.scanning().size(), 2u);
    ASSERT_TRUE(test::pumpUntil([&] { return controller.scanJob("uuid-2").has_value(); }));

    controller.cancel("uuid-2");
    EXPECT_FALSE(controller.scanning().count("uuid-2"));
    EXPECT_FALSE(controller.dupScanning().count("uuid-2"));
    EXPECT_TRUE(controller.scanning().count("uuid-1"));
    EXPECT_EQ(finder.cancels.load(), 1);  // its duplicate job was the one running
    gateOpen->set_value();
    settle();
    EXPECT_TRUE(controller.reports().count("uuid-1"));
    EXPECT_FALSE(controller.reports().count("uuid-2"));
    EXPECT_FALSE(controller.dupReports().count("uuid-2"));
    for (const Job& j : jobs->jobs())
        EXPECT_EQ(j.state, !j.title.endsWith("disk2") ? JobState::completed : JobState::cancelled)
            << j.title.toStdString();
}

TEST_F(VolumeControllerFixture, CancelledCompletionLeavesANewerScanAlone)
{
    const VolumeInfo v = volume("uuid-1", "disk1");
    controller.findDuplicates(v);
    ASSERT_TRUE(test::pumpUntil([&] { return finder.busy.load() && controller.duplicateJob("uuid-1"); }));
    controller.cancel("uuid-1");
    // The finder is left running until it notices; a new request of the same volume starts at once.
    finder.stop = false;
    finder.busy = false;
    controller.findDuplicates(v);
    EXPECT_TRUE(controller.dupScanning().count("uuid-1"));
    // The cancelled scan's completion arrives now and must not clear the new request.
    ASSERT_TRUE(test::pumpUntil([&] {
        return std::count_if(jobs->jobs().begin(), jobs->jobs().end(),
                             [](const Job& j) { return j.state == JobState::cancelled; }) == 1;
    }));
    test::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(controller.dupScanning().count("uuid-1"));
    finder.release();
    settle();
    EXPECT_FALSE(controller.dupScanning().count("uuid-1"));
}

}  // namespace
}  // namespace tc
