#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "storage/growth/growth_sources.h"
#include "tests/support/fake_command_runner.h"
#include "storage/storage_growth_tracker.h"
#include "storage/stores/storage_growth_task_runner.h"
#include "storage/stores/storage_growth_view_model.h"
#include "tests/storage_usage/stores_test_util.h"
#include "tests/storage_usage/usage_test_util.h"
#include "tests/support/manual_clock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>

namespace tc {
namespace {

constexpr qint64 GiB = qint64(1) << 30;

class RenameTrash final : public TrashMover {
public:
    explicit RenameTrash(QString dir) : dir_(std::move(dir)) { QDir().mkpath(dir_); }
    bool moveToTrash(int parentFd, const QByteArray&, const QByteArray& name) override
    {
        const QByteArray target = QFile::encodeName(dir_ + "/" + QUuid::createUuid().toString());
        return ::renameat(parentFd, name.constData(), AT_FDCWD, target.constData()) == 0;
    }

private:
    QString dir_;
};

struct GrowthFixture : ::testing::Test {
    test::TempDir dir;
    QString home = dir.path() + "/home";
    ManualClock clock{QDateTime(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC)};
    UserDefaults defaults{dir.file("defaults.json")};
    StorageGrowthTracker volumeHistory{defaults, clock};
    StorageGrowthTracker sourceHistory{defaults, clock, GrowthEnvironment::kSourceHistoryKey, "test.sources"};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    test::FakeAccessGate gate{true};
    FakeCommandRunner runner;  // neither du nor df answers: the fall-backs are used
    GrowthEnvironment env;

    GrowthFixture()
    {
        test::writeBytes(home + "/.cache/app/blob", 16384);
        test::writeBytes(home + "/Downloads/file.iso", 8192);
        env.jobs = jobs.get();
        env.access = &gate;
        env.runner = &runner;
        env.clock = &clock;
        env.reports = ReportsFolder(dir.path() + "/reports");
        env.home = home;
        env.scanOptions.systemFolders = {};  // the home alone: nothing of this machine is measured
        env.volumeHistory = &volumeHistory;
        env.sourceHistory = &sourceHistory;
        env.fileSystem = [](const QString&) {
            return std::optional<FileSystemCapacity>({1000 * GiB, 400 * GiB, std::nullopt});
        };
        env.trash = std::make_shared<RenameTrash>(dir.path() + "/trash");
        env.text = [](const QString& k) { return k; };
        env.format = [](const QString& k, const QString& a) { return k + " " + a; };
    }
    ~GrowthFixture() override
    {
        test::pumpUntil([&] { return !jobs->hasActiveJobs(); }, 20000);
    }

    int growthJobs() const
    {
        return static_cast<int>(std::count_if(jobs->jobs().begin(), jobs->jobs().end(),
                                              [](const Job& j) { return j.kind == JobKind::storageGrowth; }));
    }
    QString growthFile() const { return env.reports.fileURL("growth"); }
};

TEST_F(GrowthFixture, RefreshFillsFiguresAndScansWhenNothingIsKnown)
{
    StorageGrowthViewModel vm(env);
    EXPECT_TRUE(vm.categories().empty());
    auto refresh = vm.refresh();
    ASSERT_TRUE(test::pumpUntil([&] { return refresh.isDone(); }));
    EXPECT_EQ(vm.totalBytes(), quint64(1000 * GiB));
    EXPECT_EQ(vm.usedBytes(), quint64(600 * GiB));
    EXPECT_EQ(vm.availableBytes(), quint64(400 * GiB));
    ASSERT_EQ(vm.growthData().size(), 1u);  // no history yet: today's point only
    EXPECT_TRUE(vm.isCollectingHistory());
    EXPECT_DOUBLE_EQ(vm.growthData()[0].usedGB, 600.0);
    EXPECT_EQ(vm.categories().size(), 6u);
    EXPECT_TRUE(vm.isLoading());
    EXPECT_TRUE(runner.detailedLines().isEmpty());  // the volume's figures come from statvfs, as df's do

    ASSERT_TRUE(test::pumpUntil([&] { return !vm.isLoading(); }, 20000));
    EXPECT_EQ(growthJobs(), 1);
    EXPECT_EQ(jobs->jobs().front().title, QStringLiteral("jobs.title.scanStorageCategories"));
    const auto& developer = vm.categories()[2];
    EXPECT_EQ(developer.id, QStringLiteral("developer"));
    EXPECT_EQ(developer.size, quint64(test::allocated(home + "/.cache/app/blob")));
    ASSERT_EQ(vm.topGrowthSources().size(), 2u);
    EXPECT_FALSE(vm.topGrowthSources()[0].growth);  // nothing measured a week ago
    EXPECT_EQ(env.cache.categories, vm.categories());
    EXPECT_EQ(env.cache.lastCategoryScanAt, clock.now());
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(growthFile()); }));
    EXPECT_EQ(sourceHistory.loadHistory().size(), 1u);  // the measured sizes were recorded

    // Within seven days another refresh does not scan again.
    clock.advance(std::chrono::hours(24 * 7));
    StorageGrowthViewModel second(env);
    EXPECT_EQ(second.categories(), env.cache.categories);
    auto again = second.refresh();
    ASSERT_TRUE(test::pumpUntil([&] { return again.isDone(); }));
    EXPECT_FALSE(second.isLoading());
    EXPECT_EQ(growthJobs(), 1);
}

TEST_F(GrowthFixture, GrowthSourcesOutliveTheScreenAndAreUnknownUntilAScanEnds)
{
    // A loaded growth.json gives categories but no sources: they stay unknown.
    auto categories = withTotals(defaultCategories(env.text), {{"media", 77}});
    ASSERT_TRUE(writeRecord(env.reports, growthFile(), makeGrowthReport(categories, {}, clock.now())));
    {
        StorageGrowthViewModel vm(env);
        auto refresh = vm.refresh();
        ASSERT_TRUE(test::pumpUntil([&] { return refresh.isDone(); }));
        EXPECT_FALSE(vm.growthSourcesKnown());
        EXPECT_TRUE(vm.topGrowthSources().empty());
        vm.startCategoryScan();
        ASSERT_TRUE(test::pumpUntil([&] { return !vm.isLoading(); }, 20000));
        EXPECT_TRUE(vm.growthSourcesKnown());
        ASSERT_EQ(vm.topGrowthSources().size(), 2u);
    }
    // The next screen within the week runs no scan but shows the same sources at once.
    StorageGrowthViewModel next(env);
    EXPECT_TRUE(next.growthSourcesKnown());
    EXPECT_EQ(next.topGrowthSources(), env.cache.topGrowthSources);
    EXPECT_EQ(next.topGrowthSources().size(), 2u);
}

TEST_F(GrowthFixture, GrowthReportIsLoadedOnceAndOnlyWhileNothingIsKnown)
{
    auto categories = withTotals(defaultCategories(env.text), {{"media", 77}});
    ASSERT_TRUE(writeRecord(env.reports, growthFile(), makeGrowthReport(categories, {}, clock.now())));
    StorageGrowthViewModel vm(env);
    auto refresh = vm.refresh();
    ASSERT_TRUE(test::pumpUntil([&] { return refresh.isDone(); }));
    EXPECT_EQ(vm.categories()[3].size, 77u);
    EXPECT_FALSE(vm.isLoading());  // the loaded scan is fresh
    EXPECT_EQ(growthJobs(), 0);
    EXPECT_TRUE(env.cache.didLoadGrowthReport);

    GrowthEnvironment fresh;
    fresh.reports = env.reports;
    fresh.cache.didLoadGrowthReport = true;  // already tried once in this process
    auto load = StorageGrowthViewModel::loadGrowthReport(&fresh);
    auto handle = spawn(std::move(load));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_TRUE(fresh.cache.categories.empty());
}

TEST_F(GrowthFixture, ScheduledScanFillsTheCacheOnly)
{
    StorageGrowthViewModel open(env);
    ScheduledTaskRunning* none = nullptr;
    StorageGrowthTaskRunner tasks(env, none);
    EXPECT_FALSE(tasks.lastScanDate(ScheduledTaskKind::storageGrowth));
    tasks.startTaskWork(ScheduledTaskKind::storageGrowth);
    ASSERT_TRUE(test::pumpUntil([&] { return env.cache.lastCategoryScanAt.has_value(); }, 20000));
    EXPECT_EQ(tasks.lastScanDate(ScheduledTaskKind::storageGrowth), clock.now());
    EXPECT_EQ(env.cache.categories.size(), 6u);
    EXPECT_TRUE(open.categories().empty());  // an open screen keeps its list until it refreshes
    EXPECT_TRUE(open.topGrowthSources().empty());
    EXPECT_TRUE(gate.reasons.isEmpty());  // never prompts
    EXPECT_FALSE(jobs->jobs().front().detail.has_value());
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(growthFile()); }));
}

TEST_F(GrowthFixture, CleanupTrashesTheSuggestionFolderAndClearsTheReceiptLater)
{
    env.cache.categories = withTotals(defaultCategories(env.text), {});
    env.cache.lastCategoryScanAt = clock.now();
    StorageGrowthViewModel vm(env);
    const QString caches = home + "/.cache";
    CleanupSuggestion suggestion{"caches", "folder.badge.gearshape", "Clear Caches", "", 1, true, caches, std::nullopt};
    vm.setShowingCleanupPreflight(suggestion);
    vm.confirmCleanup(suggestion);
    EXPECT_TRUE(vm.isExecutingCleanup());
    EXPECT_FALSE(vm.showingCleanupPreflight());
    ASSERT_TRUE(test::pumpUntil([&] { return vm.recentReceipt().has_value(); }));
    EXPECT_FALSE(vm.isExecutingCleanup());
    const ActionReceipt receipt = *vm.recentReceipt();
    EXPECT_EQ(receipt.status, ActionReceiptStatus::success);
    EXPECT_EQ(receipt.actionTitle, QStringLiteral("Clear Caches"));
    ASSERT_EQ(receipt.itemsAffected.size(), 1u);
    EXPECT_EQ(receipt.itemsAffected[0].name, QStringLiteral("app"));
    EXPECT_EQ(receipt.totalImpact.bytesFreed, 16384);
    EXPECT_TRUE(QDir(caches).isEmpty());
    ASSERT_TRUE(test::pumpUntil([&] { return vm.isLoading(); }));  // a category scan follows
    ASSERT_TRUE(test::pumpUntil([&] { return !vm.isLoading(); }, 20000));

    clock.advance(std::chrono::seconds(4));
    EXPECT_TRUE(vm.recentReceipt());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(vm.recentReceipt());

    // A suggestion whose path is not its row's folder is refused.
    test::writeBytes(home + "/Documents/keep", 10);
    CleanupSuggestion forged{"caches", "", "Forged", "", 1, true, home + "/Documents", std::nullopt};
    auto done = vm.performCleanup(forged);
    ASSERT_TRUE(test::pumpUntil([&] { return done.isDone(); }));
    EXPECT_EQ(vm.recentReceipt()->status, ActionReceiptStatus::failed);
    EXPECT_TRUE(QFile::exists(home + "/Documents/keep"));
}

// With the data home set below the cache folder, "Clear Caches" is not offered and, asked all the same, moves
// nothing: the data home is never emptied with the caches.
TEST_F(GrowthFixture, CleanupNeverEmptiesACacheFolderThatHoldsTheDataHome)
{
    PathEnvironment xdg;
    xdg.home = home;
    xdg.xdgDataHome = home + "/.cache/share";
    env.tools = ToolEnvironment(Paths(xdg));
    test::writeBytes(home + "/.cache/share/evolution/mail/inbox", 8192);
    env.cache.categories = withTotals(defaultCategories(env.text), {});
    env.cache.lastCategoryScanAt = clock.now();
    StorageGrowthViewModel vm(env);
    EXPECT_FALSE(suggestionFolder(QStringLiteral("caches"), env.places()));

    CleanupSuggestion suggestion{"caches", "folder.badge.gearshape", "Clear Caches", "", 1,
                                 true,     home + "/.cache",         std::nullopt};
    auto done = vm.performCleanup(suggestion);
    ASSERT_TRUE(test::pumpUntil([&] { return done.isDone(); }));
    EXPECT_EQ(vm.recentReceipt()->status, ActionReceiptStatus::failed);
    EXPECT_TRUE(QFile::exists(home + "/.cache/share/evolution/mail/inbox"));
    EXPECT_TRUE(QFile::exists(home + "/.cache/app/blob"));
    ASSERT_TRUE(test::pumpUntil([&] { return !vm.isLoading(); }, 20000));
}

TEST_F(GrowthFixture, SourceGrowthIsMeasuredAgainstTheSizesOfAWeekAgo)
{
    StorageGrowthViewModel vm(env);
    vm.startCategoryScan();
    ASSERT_TRUE(test::pumpUntil([&] { return !vm.isLoading(); }, 20000));
    const qint64 before = test::allocated(home + "/.cache/app/blob");
    EXPECT_FALSE(vm.topGrowthSources()[0].growth);
    EXPECT_FALSE(defaults.contains(StorageGrowthTracker::kHistoryKey));  // a history of its own
    EXPECT_TRUE(defaults.contains(GrowthEnvironment::kSourceHistoryKey));

    clock.advance(std::chrono::hours(24 * 7));
    test::writeBytes(home + "/.cache/app/more", 65536);
    vm.startCategoryScan();
    ASSERT_TRUE(test::pumpUntil([&] { return !vm.isLoading(); }, 20000));
    const auto& top = vm.topGrowthSources();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].id, QStringLiteral("~/.cache"));
    EXPECT_EQ(top[0].growth, test::allocated(home + "/.cache/app/more"));
    EXPECT_EQ(top[0].currentSize, quint64(before + test::allocated(home + "/.cache/app/more")));
    EXPECT_EQ(top[1].growth, 0);
}

TEST_F(GrowthFixture, RunningDetailAndRemovingAListedFile)
{
    EXPECT_FALSE(StorageGrowthViewModel::runningScanDetail(*jobs));
    env.cache.categories = withTotals(defaultCategories(env.text), {{"apps", 100}});
    env.cache.topFiles = {{"apps",
                           {StorageCategoryFile{QUuid::createUuid(), "/a", 40, false},
                            StorageCategoryFile{QUuid::createUuid(), "/b", 30, false}}}};
    StorageGrowthViewModel vm(env);
    vm.removeTopFile(env.cache.topFiles.at("apps")[0], "apps");
    EXPECT_EQ(vm.categories()[0].size, 60u);
    EXPECT_EQ(env.cache.categories[0].size, 60u);
    ASSERT_EQ(env.cache.topFiles.at("apps").size(), 1u);
    EXPECT_EQ(env.cache.topFiles.at("apps")[0].path, QStringLiteral("/b"));
}

}  // namespace
}  // namespace tc
