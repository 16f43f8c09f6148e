#include "cleanup/duplicates/duplicate_finder.h"
#include "cleanup/duplicates/duplicate_store.h"
#include "core/logger.h"
#include "core/relative_date.h"
#include "core/reports.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "tests/cleanup_scans/scan_test_util.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tc {
namespace {

using test::patterned;
using test::pumpUntil;
using test::writeBytes;

class DuplicateStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC)};
    TesmirLogger logger{QString(), clock};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    ReportsFolder reports{dir.file("reports")};
    test::RecordingTrash trash{dir.file("trash")};
    DuplicateFinder finder{logger, trash, 2};

    QString root() const { return dir.file("home"); }

    std::unique_ptr<DuplicateStore> makeStore()
    {
        DuplicateStoreEnvironment env;
        env.jobs = jobs.get();
        env.reports = &reports;
        env.finder = &finder;
        env.logger = &logger;
        env.clock = &clock;
        env.roots = {root()};
        env.keep = KeepPlaces::standard(root());  // the fixture's home is this user's home for the keep rule
        auto store = std::make_unique<DuplicateStore>(env);
        DuplicateStore* s = store.get();
        EXPECT_TRUE(pumpUntil([s] { return s->reportLoadFinished(); }));
        return store;
    }

    void makeTree()
    {
        writeBytes(root() + "/Downloads/a", patterned(8000, 1), clock.now().addDays(-1));
        writeBytes(root() + "/Documents/a", patterned(8000, 1), clock.now().addDays(-5));
        writeBytes(root() + "/Desktop/x", patterned(3000, 2), clock.now().addDays(-3));
        writeBytes(root() + "/Desktop/y", patterned(3000, 2), clock.now().addDays(-2));
    }

    // The tree of makeTree() after a full scan: two groups.
    std::unique_ptr<DuplicateStore> scannedStore()
    {
        makeTree();
        auto store = makeStore();
        store->setScanMode(DuplicateScanMode::full);
        store->startScan();
        EXPECT_TRUE(test::waitDone(store->scanTask()));
        EXPECT_EQ(store->groups().size(), 2u);
        return store;
    }

    int countLogs(const QString& message) const
    {
        int n = 0;
        for (const LogEntry& e : logger.recentLogs(1000)) n += e.message == message;
        return n;
    }
};

TEST_F(DuplicateStoreTest, FreshInstallHasNoResult)
{
    auto store = makeStore();
    EXPECT_FALSE(store->scanResult().has_value());
    EXPECT_TRUE(store->groups().empty());
    EXPECT_EQ(store->formattedSavings(), "0 bytes");
    EXPECT_EQ(store->duplicateFileCount(), 0);
    EXPECT_FALSE(store->lastScanText().has_value());
    EXPECT_EQ(store->scanMode(), DuplicateScanMode::quick);
}

TEST_F(DuplicateStoreTest, ScanAppliesWritesAndExpandsTheFirstGroup)
{
    makeTree();
    DuplicateScanResult saved;
    saved.scanDate = clock.now().addDays(-10);
    ASSERT_TRUE(writeRecord(reports, reports.fileURL("duplicates"), saved));
    auto store = makeStore();
    ASSERT_TRUE(store->scanResult().has_value());
    EXPECT_EQ(store->lastScanDate(), saved.scanDate);
    EXPECT_EQ(store->lastScanText(), "10d ago");

    store->setScanMode(DuplicateScanMode::full);
    store->startScan();
    EXPECT_TRUE(store->isScanning());
    ASSERT_EQ(jobs->jobs().size(), 1u);
    const Job job = jobs->jobs().front();
    EXPECT_EQ(job.kind, JobKind::duplicates);
    EXPECT_EQ(job.title, "Finding duplicate files");
    EXPECT_EQ(job.state, JobState::running);
    ASSERT_TRUE(test::waitDone(store->scanTask()));

    EXPECT_FALSE(store->isScanning());
    EXPECT_EQ(jobs->job(job.id)->state, JobState::completed);
    EXPECT_EQ(jobs->job(job.id)->progress, std::optional<double>(1.0));
    ASSERT_TRUE(jobs->job(job.id)->detail.has_value());
    EXPECT_TRUE(jobs->job(job.id)->detail->startsWith("Hashed "));
    ASSERT_EQ(store->groups().size(), 2u);
    EXPECT_EQ(store->scanResult()->mode, DuplicateScanMode::full);
    EXPECT_EQ(store->duplicateFileCount(), 4);
    EXPECT_EQ(store->expandedGroupId(), store->groups().front().id);
    EXPECT_EQ(store->lastScanDate(), clock.now());
    EXPECT_DOUBLE_EQ(store->progress(), 1.0);
    EXPECT_EQ(countLogs("Duplicate scan completed"), 2);  // the finder's and the store's

    const QString path = reports.fileURL("duplicates");
    ASSERT_TRUE(pumpUntil([&] {
        auto r = readRecord<DuplicateScanResult>(reports, path);
        return r && r->groups.size() == 2;
    }));
}

// A kind that another instance of the application is scanning is not scanned here: the job is listed failed, the
// store keeps its state and the finder is not started.
TEST_F(DuplicateStoreTest, ScanRefusedByTheStartGateStartsNothing)
{
    makeTree();
    auto store = makeStore();
    int gateAsked = 0;
    jobs->setStartGate(this, [&](JobKind kind) -> std::optional<QString> {
        ++gateAsked;
        if (kind == JobKind::duplicates) return QString("scanned elsewhere");
        return std::nullopt;
    });
    store->startScan();
    EXPECT_EQ(gateAsked, 1);
    EXPECT_FALSE(store->isScanning());
    EXPECT_FALSE(store->scanTask().cancelState());
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_EQ(jobs->jobs().front().state, JobState::failed);
    EXPECT_EQ(jobs->jobs().front().error, std::optional<QString>("scanned elsewhere"));
    EXPECT_FALSE(store->scanResult().has_value());

    jobs->clearStartGate(this);
    store->setScanMode(DuplicateScanMode::full);
    store->startScan();
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    EXPECT_EQ(store->groups().size(), 2u);
}

TEST_F(DuplicateStoreTest, SelectAllButKeptFollowsTheKeepRules)
{
    auto store = scannedStore();
    ASSERT_EQ(store->groups().size(), 2u);

    DuplicateFile manual;
    manual.id = manual.path = "/elsewhere/manual";
    store->setSelectedFiles({manual});
    store->selectAllButKept();
    QStringList selected;
    for (const auto& f : store->selectedFiles()) selected << f.path;
    selected.sort();
    // Documents beats Downloads; between two Desktop copies the newer one is kept; the manual pick stays.
    EXPECT_EQ(selected, QStringList({"/elsewhere/manual", root() + "/Desktop/x", root() + "/Downloads/a"}));
    store->selectAllButKept();
    EXPECT_EQ(store->selectedFiles().size(), 3u);

    const QString first = store->groups()[0].id;
    const QString second = store->groups()[1].id;
    EXPECT_EQ(store->expandedGroupId(), first);
    store->toggleExpanded(first);
    EXPECT_FALSE(store->expandedGroupId().has_value());
    store->toggleExpanded(first);
    store->toggleExpanded(second);
    EXPECT_EQ(store->expandedGroupId(), second);
}

TEST_F(DuplicateStoreTest, BusyFinderFailsTheJobAndKeepsTheResult)
{
    makeTree();
    auto store = makeStore();
    store->setScanMode(DuplicateScanMode::full);
    store->startScan();
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    const QDateTime scanned = store->scanResult()->scanDate;
    const auto lastDate = store->lastScanDate();

    ASSERT_TRUE(finder.tryBeginScan());  // another caller's scan holds the finder
    clock.advance(std::chrono::minutes(5));
    store->startScan();
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    finder.endScan();
    const Job job = jobs->jobs().front();
    EXPECT_EQ(job.state, JobState::failed);
    EXPECT_EQ(job.error, std::optional<QString>(DuplicateStore::busyError()));
    EXPECT_FALSE(store->isScanning());
    EXPECT_EQ(store->scanResult()->scanDate, scanned);
    EXPECT_EQ(store->groups().size(), 2u);
    EXPECT_EQ(store->lastScanDate(), lastDate);
    // The refusal is published for the screen until the next scan starts.
    EXPECT_EQ(store->lastScanError(), std::optional<QString>(DuplicateStore::busyError()));
    store->startScan();
    EXPECT_FALSE(store->lastScanError().has_value());
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    EXPECT_FALSE(store->lastScanError().has_value());
}

TEST_F(DuplicateStoreTest, RestartsInARowGiveOneRerun)
{
    makeTree();
    auto store = makeStore();
    store->setScanMode(DuplicateScanMode::full);
    store->startScan();
    store->startScan();
    store->startScan();
    const TaskHandle<void> last = store->scanTask();
    ASSERT_TRUE(test::waitDone(last));
    ASSERT_EQ(jobs->jobs().size(), 3u);
    EXPECT_EQ(jobs->jobs()[0].state, JobState::completed);
    EXPECT_EQ(jobs->jobs()[1].state, JobState::cancelled);
    EXPECT_EQ(jobs->jobs()[2].state, JobState::cancelled);
    EXPECT_EQ(store->groups().size(), 2u);
    EXPECT_EQ(countLogs("Starting duplicate scan"), 1);
}

TEST_F(DuplicateStoreTest, RestartDuringAScanWaitsForItAndAppliesOnlyTheNewest)
{
    makeTree();
    auto store = makeStore();
    store->setScanMode(DuplicateScanMode::full);
    store->startScan();
    const QUuid firstJob = jobs->jobs().front().id;
    // Restart from the first progress report, while the first scan holds the finder.
    bool restarted = false;
    QObject::connect(jobs.get(), &JobCenter::jobsChanged, store.get(), [&] {
        const auto j = jobs->job(firstJob);
        if (!restarted && j && j->detail) {
            restarted = true;
            store->startScan();
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return restarted; }));
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    EXPECT_EQ(jobs->job(firstJob)->state, JobState::cancelled);
    EXPECT_EQ(jobs->jobs().front().state, JobState::completed);
    EXPECT_EQ(countLogs("Starting duplicate scan"), 2);
    EXPECT_EQ(countLogs("Duplicate scan completed"), 3);  // two finder runs, one applied result
    EXPECT_EQ(store->groups().size(), 2u);
}

TEST_F(DuplicateStoreTest, CancelFromTheJobCentreKeepsTheResultAndReport)
{
    makeTree();
    DuplicateScanResult saved;
    saved.scanDate = clock.now().addDays(-2);
    const QString path = reports.fileURL("duplicates");
    ASSERT_TRUE(writeRecord(reports, path, saved));
    auto store = makeStore();
    store->setScanMode(DuplicateScanMode::full);
    store->startScan();
    const QUuid id = jobs->jobs().front().id;
    bool cancelled = false;
    QObject::connect(jobs.get(), &JobCenter::jobsChanged, store.get(), [&] {
        const auto j = jobs->job(id);
        if (!cancelled && j && j->detail) {
            cancelled = true;
            clock.advance(std::chrono::seconds(1));
            jobs->cancel(id);
            EXPECT_FALSE(store->isScanning());
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return cancelled; }));
    const QDateTime cancelledAt = *jobs->job(id)->finishedAt;
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    EXPECT_EQ(jobs->job(id)->state, JobState::cancelled);
    EXPECT_EQ(jobs->job(id)->finishedAt, cancelledAt);  // ended once
    EXPECT_EQ(store->scanResult()->scanDate, saved.scanDate);
    EXPECT_EQ(store->lastScanDate(), saved.scanDate);
    test::pumpFor(50);
    EXPECT_EQ(readRecord<DuplicateScanResult>(reports, path)->scanDate, saved.scanDate);
    EXPECT_FALSE(finder.isScanning());
}

TEST_F(DuplicateStoreTest, DeletionTrashesThenRescans)
{
    makeTree();
    auto store = makeStore();
    store->setScanMode(DuplicateScanMode::full);
    store->startScan();
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    store->requestDeletion();  // nothing selected: nothing happens
    EXPECT_EQ(jobs->jobs().size(), 1u);

    store->selectAllButKept();
    store->requestDeletion();
    ASSERT_TRUE(test::waitDone(store->deletionTask()));
    EXPECT_EQ(trash.moved().size(), 2);
    EXPECT_TRUE(store->selectedFiles().empty());
    ASSERT_EQ(jobs->jobs().size(), 3u);  // the Move to Trash, a cleanup job, and the rescan
    EXPECT_EQ(jobs->jobs()[1].kind, JobKind::cleanup);
    EXPECT_EQ(jobs->jobs()[1].state, JobState::completed);
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    EXPECT_TRUE(store->groups().empty());

    // Every move fails: the selection is cleared and no scan starts.
    DuplicateFile gone;
    gone.id = gone.path = root() + "/gone";
    gone.sizeBytes = 4096;
    store->setSelectedFiles({gone});
    store->requestDeletion();
    ASSERT_TRUE(test::waitDone(store->deletionTask()));
    EXPECT_TRUE(store->selectedFiles().empty());
    EXPECT_EQ(jobs->jobs().size(), 4u);  // its cleanup job, and no scan
    // Reported, not swallowed: the job failed naming the file and why, and the store keeps both for the tab.
    EXPECT_EQ(jobs->jobs().front().state, JobState::failed);
    ASSERT_TRUE(jobs->jobs().front().error);
    EXPECT_TRUE(jobs->jobs().front().error->contains(gone.path)) << jobs->jobs().front().error->toStdString();
    ASSERT_EQ(store->lastTrashFailures().size(), 1u);
    EXPECT_EQ(store->lastTrashFailures()[0].name, gone.path);
    EXPECT_FALSE(store->lastTrashFailures()[0].reason.isEmpty());
    store->startScan();
    EXPECT_TRUE(store->lastTrashFailures().empty());
    ASSERT_TRUE(test::waitDone(store->scanTask()));
}

// The kept copy of a group can never be selected, whoever sets the selection.
TEST_F(DuplicateStoreTest, TheKeptCopyCannotBeSelected)
{
    auto store = scannedStore();
    ASSERT_EQ(store->groups().size(), 2u);
    DuplicateStore::FileSet all;
    for (const DuplicateGroup& g : store->groups())
        for (const DuplicateFile& f : g.files) all.insert(f);
    store->setSelectedFiles(all);
    QStringList selected;
    for (const DuplicateFile& f : store->selectedFiles()) selected << f.path.mid(root().size());
    selected.sort();
    EXPECT_EQ(selected, QStringList({"/Desktop/x", "/Downloads/a"}));
    store->requestDeletion();
    ASSERT_TRUE(test::waitDone(store->deletionTask()));
    EXPECT_TRUE(QFile::exists(root() + "/Documents/a"));
    EXPECT_TRUE(QFile::exists(root() + "/Desktop/y"));
    ASSERT_TRUE(test::waitDone(store->scanTask()));
}

// A name that is not UTF-8 goes through the scan, the report, a reload at the next start and the Move to Trash by
// its own bytes. Decoded with U+FFFD and encoded again it would name its neighbour, which is not a copy at all.
TEST_F(DuplicateStoreTest, ANameThatIsNotTextIsTrashedByItsOwnBytesAfterAReload)
{
    const QByteArray content = patterned(9000, 31);
    writeBytes(root() + "/Documents/keep.bin", content, clock.now().addDays(-2));
    const QByteArray home = QFile::encodeName(root());
    const QByteArray odd = home + "/Downloads/copy\xff.bin";
    const QByteArray neighbour = home + "/Downloads/copy\xef\xbf\xbd.bin";  // "copy\uFFFD.bin", other content
    test::writeBytesAt(odd, content);
    test::writeBytesAt(neighbour, patterned(9000, 32));
    {
        auto scanning = makeStore();
        scanning->setScanMode(DuplicateScanMode::full);
        scanning->startScan();
        ASSERT_TRUE(test::waitDone(scanning->scanTask()));
        ASSERT_EQ(scanning->groups().size(), 1u);
        ASSERT_TRUE(pumpUntil([&] { return QFile::exists(scanning->reportPath()); }));  // written atomically
    }
    auto store = makeStore();  // the next start: the result comes from duplicates.json
    ASSERT_TRUE(store->scanResult().has_value());
    ASSERT_EQ(store->groups().size(), 1u);
    const DuplicateGroup group = store->groups()[0];
    ASSERT_EQ(group.files.size(), 2u);
    EXPECT_FALSE(group.files[0].scanned.has_value());
    store->selectAllButKept();
    ASSERT_EQ(store->selectedFiles().size(), 1u);
    EXPECT_EQ(pathBytes(store->selectedFiles().begin()->path), odd);
    EXPECT_EQ(pathBytes(store->selectedFiles().begin()->name), QByteArray("copy\xff.bin"));
    store->requestDeletion();
    ASSERT_TRUE(test::waitDone(store->deletionTask()));
    EXPECT_EQ(trash.moved(), QStringList({pathText(odd)}));
    struct stat st {};
    EXPECT_NE(::lstat(odd.constData(), &st), 0);
    EXPECT_EQ(::lstat(neighbour.constData(), &st), 0);
    EXPECT_TRUE(QFile::exists(root() + "/Documents/keep.bin"));
    ASSERT_TRUE(test::waitDone(store->scanTask()));
}

TEST(ScanAgeText, Thresholds)
{
    const QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const struct {
        qint64 seconds;
        const char* text;
    } rows[] = {{-30, "just now"}, {59, "just now"},   {60, "1m ago"},    {3599, "59m ago"},
                {3600, "1h ago"},  {86399, "23h ago"}, {86400, "1d ago"}, {3 * 86400 + 5, "3d ago"}};
    for (const auto& row : rows) EXPECT_EQ(fmt::scanAgeText(now.addSecs(-row.seconds), now), row.text) << row.seconds;
}

}  // namespace
}  // namespace tc
