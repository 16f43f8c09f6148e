// Every way the screens move things to the Trash ends its job failed when an item did not move, and the job names
// the item and why: never "Completed" with a green tick over files that stayed.

#include "cleanup/engine/quick_win_engine.h"
#include "monitoring/jobs/job_center.h"
#include "storage/stores/disk_usage_store.h"
#include "ui/screens/storage/storage_breakdown_view.h"
#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/storage/storage_view.h"

#include "tests/ui_screens/cleanup_fixtures.h"
#include "tests/ui_screens/growth_fixtures.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

// The newest cleanup job of a centre once none is active; none when there is no such job.
std::optional<Job> finishedCleanupJob(JobCenter& jobs)
{
    const auto finished = [&]() -> std::optional<Job> {
        for (const Job& job : jobs.jobs())
            if (job.kind == JobKind::cleanup && !job.isActive()) return job;
        return std::nullopt;
    };
    test::pumpUntil([&] { return finished().has_value(); }, 20000);
    return finished();
}

// One mover with one item that cannot move: runs it to its end and answers its job, and the item's name and the
// words of its reason the job must hold.
struct MoverRun {
    std::optional<Job> job;
    QString name;
    QString reason;
};

MoverRun duplicates()
{
    test::CleanupWorld world;
    world.makeStores();
    DuplicateFile gone;
    gone.id = gone.path = world.home() + QStringLiteral("/Documents/report-copy.pdf");
    gone.sizeBytes = 4096;
    world.duplicates->setSelectedFiles({gone});
    world.duplicates->requestDeletion();
    EXPECT_TRUE(test::waitDone(world.duplicates->deletionTask()));
    return {finishedCleanupJob(*world.jobs), QStringLiteral("report-copy.pdf"), QStringLiteral("not part of a group")};
}

MoverRun leftovers()
{
    test::CleanupWorld world;
    world.makeStores();
    OrphanLeftover item;
    item.id = item.path = world.home() + QStringLiteral("/.cache/com.gone.app");
    item.bundleId = QStringLiteral("com.gone.app");
    item.locationType = LeftoverLocationType::caches;
    item.classification.kind = OrphanClassification::Kind::confirmedOrphan;
    world.leftovers->toggleSelection(item);
    world.leftovers->requestDeletion();
    EXPECT_TRUE(test::waitDone(world.leftovers->deletionTask()));
    return {finishedCleanupJob(*world.jobs), QStringLiteral("com.gone.app"), QStringLiteral("No such file")};
}

MoverRun quickWin()
{
    test::TempDir dir;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    QuickWinServices services;
    services.home = dir.path();
    services.clock = &clock;
    services.jobs = jobs.get();
    QuickWinEngine engine(services);
    QuickWin win;
    win.title = QStringLiteral("Remove old installers");
    win.action = QuickWinAction::moveToTrash({dir.path() + QStringLiteral("/old-installer.iso")});
    TaskHandle<ActionReceipt> run = spawn(engine.execute(win));
    EXPECT_TRUE(test::pumpUntil([&] { return run.isDone(); }));
    return {finishedCleanupJob(*jobs), QStringLiteral("old-installer.iso"), QStringLiteral("no longer there")};
}

// The storage screen over a published disk, with its measured caches group.
struct StorageListWorld {
    StorageListWorld()
    {
        world.publishDisk();
        window.resize(1000, 1200);
        view = new StorageView(world.environment(), world.services(), &window);
        view->resize(1000, 1200);
        window.show();
        EXPECT_TRUE(test::pumpUntil([&] { return !view->derivationPending(); }));
        for (const CleanableGroup& g : view->cleanableGroups())
            if (g.category == CleanableCategory::caches) caches = g;
        EXPECT_TRUE(caches && !caches->items.empty());
    }

    test::StorageWorld world;
    QWidget window;
    StorageView* view = nullptr;
    std::optional<CleanableGroup> caches;
};

// A storage list's group, or everything safe at once, whose folders were removed after the measurement.
MoverRun storageList(bool all)
{
    StorageListWorld w;
    test::StorageWorld& world = w.world;
    StorageView* view = w.view;
    std::optional<CleanableGroup>& caches = w.caches;
    if (!caches || caches->items.empty()) return {};
    for (const CleanableItem& item : caches->items) EXPECT_TRUE(QDir(item.path).removeRecursively());
    if (all)
        view->cleanAllSafe({*caches});
    else
        view->cleanGroup(*caches);
    return {finishedCleanupJob(*world.jobs), caches->items.front().name, QStringLiteral("no longer there")};
}

// Seeds the growth world with one media folder, `Movies/Old` (3 GB of 10), that the growth view offers; its path.
QString seedOldMovies(test::GrowthWorld& world)
{
    const QString folder = world.makeFolder(QStringLiteral("Movies/Old"));
    StorageCategoryFile file;
    file.path = folder;
    file.sizeBytes = 3'000'000'000;
    file.isDirectory = true;
    world.seedCategories({{QStringLiteral("media"), 10'000'000'000}}, {{QStringLiteral("media"), {file}}});
    return folder;
}

MoverRun growth()
{
    test::GrowthWorld world;
    const QString folder = seedOldMovies(world);
    static_cast<test::FixtureTrash&>(*world.growth.trash).refuse = true;
    StorageGrowthView view(world.growthEnvironment());
    view.refreshNow();
    view.requestTrash(view.viewModel().categoryTopFiles().at(QStringLiteral("media"))[0], QStringLiteral("media"));
    view.confirmTrash();
    EXPECT_TRUE(test::pumpUntil([&] { return view.pendingMoves() == 0; }));
    MoverRun run{finishedCleanupJob(*world.jobs), QStringLiteral("Old"), QStringLiteral("Trash did not take it")};
    test::pumpUntil([&] { return !world.jobs->hasActiveJobs(); }, 20000);
    return run;
}

// A saved storage report whose one top folder (`Projects/old-build`, of `size` bytes) the breakdown offers.
struct BreakdownWorld {
    explicit BreakdownWorld(qint64 size) : saved(savedReport(folder, size))
    {
        EXPECT_TRUE(written);
        EXPECT_TRUE(test::pumpUntil([&] { return store.isLoaded(); }));
        EXPECT_EQ(store.report() ? store.report()->topFolders.size() : 0, size_t(1));
    }
    static DiskUsageReport savedReport(const QString& folder, qint64 size)
    {
        DiskUsageReport r;
        r.totalBytes = 10'000'000'000;
        r.freeBytes = 2'000'000'000;
        r.scannedBytes = 6'000'000'000;
        r.topFolders.push_back({folder, QStringLiteral("old-build"), size, true, DiskCategory::developer});
        r.finishedAt = QDateTime::currentDateTimeUtc();
        return r;
    }

    test::StorageWorld world;
    const QString folder = world.makeFolder(QStringLiteral("Projects/old-build"));
    ReportsFolder reports{world.dir.path() + QStringLiteral("/reports")};
    DiskUsageReport saved;
    // Written before the store below is made, so that it loads this report.
    bool written = reports.write(reports.fileURL(QStringLiteral("storage")), saved.toJson());
    test::GrantedGate gate;
    DiskUsageStore store{DiskUsageStore::Dependencies{world.jobs.get(),
                                                      &gate,
                                                      reports,
                                                      world.home,
                                                      [](const QString&) {
                                                          return VolumeSpace{1000, 0, 1000};
                                                      },
                                                      {},
                                                      [](const QString& k) { return k; }}};
    StorageBreakdownView view{
        BreakdownServices{&store, &gate, world.trash.get(), nullptr, world.home, world.jobs.get()}};
};

MoverRun breakdown()
{
    BreakdownWorld b(1'000'000'000);
    b.world.trash->refuse = true;
    b.view.requestTrash(b.saved.topFolders.front());
    b.view.confirmTrash();
    EXPECT_TRUE(test::pumpUntil([&] { return b.view.pendingMoves() == 0; }));
    return {finishedCleanupJob(*b.world.jobs), QStringLiteral("old-build"), QStringLiteral("Trash did not take it")};
}

TEST(MoverFailures, AnItemThatStaysEndsTheJobFailedNamingItAndWhy)
{
    const struct {
        const char* mover;
        std::function<MoverRun()> run;
    } movers[] = {
        {"duplicates", duplicates},
        {"leftovers", leftovers},
        {"quick win", quickWin},
        {"storage list", [] { return storageList(false); }},
        {"clean all safe", [] { return storageList(true); }},
        {"growth", growth},
        {"breakdown", breakdown},
    };
    for (const auto& m : movers) {
        SCOPED_TRACE(m.mover);
        const MoverRun run = m.run();
        ASSERT_TRUE(run.job.has_value());
        EXPECT_EQ(run.job->state, JobState::failed);
        ASSERT_TRUE(run.job->error.has_value());
        EXPECT_TRUE(run.job->error->contains(run.name)) << run.job->error->toStdString();
        EXPECT_TRUE(run.job->error->contains(run.reason, Qt::CaseInsensitive)) << run.job->error->toStdString();
    }
}

// A list drops what its own move found no longer there: the breakdown's folder (it was still offered with its
// size after "It is no longer there"), the growth view's top file, and a storage list's items, cleaned one group at a
// time or all safe at once. Each answers whether the gone item is still listed once its move has ended.
bool breakdownStillLists()
{
    BreakdownWorld b(14'000'000);
    EXPECT_TRUE(QDir(b.folder).removeRecursively());
    b.view.requestTrash(b.saved.topFolders.front());
    b.view.confirmTrash();
    EXPECT_TRUE(test::pumpUntil([&] { return b.view.pendingMoves() == 0; }));
    test::pumpUntil([&] { return !b.world.jobs->hasActiveJobs(); }, 20000);
    const auto& folders = b.store.report()->topFolders;
    return std::any_of(folders.begin(), folders.end(), [&](const DiskUsageEntry& e) { return e.path == b.folder; });
}

bool growthStillLists()
{
    test::GrowthWorld world;
    const QString folder = seedOldMovies(world);
    StorageGrowthView view(world.growthEnvironment());
    view.refreshNow();
    EXPECT_TRUE(QDir(folder).removeRecursively());
    view.requestTrash(view.viewModel().categoryTopFiles().at(QStringLiteral("media"))[0], QStringLiteral("media"));
    view.confirmTrash();
    EXPECT_TRUE(test::pumpUntil([&] { return view.pendingMoves() == 0; }));
    test::pumpUntil([&] { return !world.jobs->hasActiveJobs(); }, 20000);
    const auto top = view.viewModel().categoryTopFiles();
    const auto media = top.find(QStringLiteral("media"));
    return media != top.end() &&
           std::any_of(media->second.begin(), media->second.end(), [&](const auto& f) { return f.path == folder; });
}

bool storageListStillLists(bool all)
{
    StorageListWorld w;
    test::StorageWorld& world = w.world;
    StorageView* view = w.view;
    std::optional<CleanableGroup>& caches = w.caches;
    if (!caches || caches->items.empty()) return true;
    const QString path = caches->items.front().path;
    EXPECT_TRUE(QDir(path).removeRecursively());
    if (all)
        view->cleanAllSafe({*caches});
    else
        view->cleanGroup(*caches);
    finishedCleanupJob(*world.jobs);
    EXPECT_TRUE(test::pumpUntil([&] { return !view->derivationPending() && !view->refreshPending(); }));
    for (const CleanableGroup& g : view->cleanableGroups())
        for (const CleanableItem& item : g.items)
            if (item.path == path) return true;
    return false;
}

TEST(MoverFailures, AnItemAMoveFoundGoneLeavesItsList)
{
    const struct {
        const char* mover;
        std::function<bool()> stillLists;
    } movers[] = {
        {"breakdown", breakdownStillLists},
        {"growth", growthStillLists},
        {"storage list", [] { return storageListStillLists(false); }},
        {"clean all safe", [] { return storageListStillLists(true); }},
    };
    for (const auto& m : movers) {
        SCOPED_TRACE(m.mover);
        EXPECT_FALSE(m.stillLists());
    }
}

}  // namespace
}  // namespace tc
