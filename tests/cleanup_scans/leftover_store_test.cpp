#include "cleanup/leftovers/leftover_store.h"
#include "cleanup/leftovers/orphan_scanner.h"
#include "core/logger.h"
#include "core/reports.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/interface_language.h"
#include "tests/support/fake_command_runner.h"
#include "tests/support/fake_workspace.h"
#include "tests/cleanup_scans/scan_test_util.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tc {
namespace {

using test::pumpUntil;
using test::writeBytes;
constexpr qint64 MiB = 1048576;

class LeftoverStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    TesmirLogger logger{QString(), clock};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    ReportsFolder reports{dir.file("reports")};
    UserDefaults defaults{dir.file("defaults.json")};
    FakeCommandRunner runner;
    FakeWorkspace workspace;
    test::RecordingTrash trash{dir.file("trash")};
    std::unique_ptr<OrphanScanner> scanner;
    QStringList fdaReasons;

    QString home() const { return dir.file("home"); }
    QString at(const QString& relative) const { return home() + "/" + relative; }

    // A Linux home: dpkg records "gone", "oldtool" and "editor" as removed, while "editor-core" is installed and
    // every other package system readable. Left behind: gone's cache (safe), oldtool's data (to review) and
    // editor's cache (a part of editor is still installed: never offered as safe).
    void SetUp() override
    {
        OrphanScannerEnvironment env;
        test::useLinuxFixtureHome(env, home(), dir.file("root"));
        env.workspace = &workspace;
        env.runner = &runner;
        env.trash = &trash;
        env.logger = &logger;
        test::writeDpkgRecords(env, "Package: editor-core\nStatus: install ok installed\n",
                               "2024-01-02 10:00:01 remove gone:amd64 1.0 <none>\n"
                               "2024-01-02 10:00:02 purge oldtool:all 2.1 <none>\n"
                               "2024-01-02 10:00:03 remove editor:amd64 3.0 <none>\n");
        test::makePackageSystemsReadable(env);
        scanner = std::make_unique<OrphanScanner>(env);
        const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-60);
        writeBytes(at(".cache/gone/thumbnails.db"), QByteArray(3 * MiB, 'g'), longAgo);
        test::setModified(at(".cache/gone"), longAgo);
        writeBytes(at(".local/share/oldtool/history"), QByteArray(2 * MiB, 'o'), longAgo);
        test::setModified(at(".local/share/oldtool"), longAgo);
        writeBytes(at(".cache/editor/index"), QByteArray(8 * MiB, 'h'));
    }

    std::unique_ptr<LeftoverStore> makeStore()
    {
        LeftoverStoreEnvironment env;
        env.jobs = jobs.get();
        env.reports = &reports;
        env.scanner = scanner.get();
        env.logger = &logger;
        env.clock = &clock;
        env.defaults = &defaults;
        env.requestFullDiskAccess = [this](const QString& reason) { fdaReasons << reason; };
        auto store = std::make_unique<LeftoverStore>(env);
        LeftoverStore* s = store.get();
        EXPECT_TRUE(pumpUntil([s] { return s->reportLoadFinished(); }));
        return store;
    }

    void scan(LeftoverStore& store)
    {
        store.startScan();
        ASSERT_TRUE(test::waitDone(store.scanTask()));
    }

    // Moves to the Trash, after a scan, the first safe leftover with a copy of it whose folder is gone; both items
    // (an empty first one when the scan offered nothing safe).
    std::pair<OrphanLeftover, OrphanLeftover> moveSafeLeftoverAndOneGone(LeftoverStore& store)
    {
        std::vector<OrphanLeftover> safe;
        for (const auto& g : store.scanResult()->groups())
            if (g.classification.kind == OrphanClassification::Kind::confirmedOrphan)
                safe.insert(safe.end(), g.items.begin(), g.items.end());
        if (safe.empty()) return {};
        OrphanLeftover gone = safe[0];
        gone.id = gone.path = gone.path + QStringLiteral("-gone");
        store.toggleSelection(safe[0]);
        store.toggleSelection(gone);
        store.requestDeletion();
        EXPECT_TRUE(test::waitDone(store.deletionTask()));
        return {safe[0], gone};
    }
};

TEST_F(LeftoverStoreTest, FirstLaunchAndFilterMirroring)
{
    auto store = makeStore();
    EXPECT_EQ(store->settings(), LeftoverScanSettings::defaults());
    EXPECT_EQ(store->minimumSizeFilter(), MinimumSizeFilter::mb10);
    EXPECT_EQ(store->recencyFilter(), RecencyFilter::anyTime);
    EXPECT_FALSE(store->scanResult().has_value());
    EXPECT_TRUE(store->visibleLeftovers().empty());
    EXPECT_EQ(store->visibleTotalSize(), 0);
    EXPECT_FALSE(store->hasVisibleLeftovers());
    EXPECT_FALSE(store->lastScanText().has_value());

    store->setMinimumSizeFilter(MinimumSizeFilter::mb10);  // the value it holds: nothing is saved
    EXPECT_FALSE(defaults.contains("LeftoverScanSettings"));
    store->setMinimumSizeFilter(MinimumSizeFilter::mb50);
    store->setRecencyFilter(RecencyFilter::days90);
    EXPECT_EQ(store->settings().minimumSizeFilter, MinimumSizeFilter::mb50);
    store.reset();
    store = makeStore();
    EXPECT_EQ(store->minimumSizeFilter(), MinimumSizeFilter::mb50);
    EXPECT_EQ(store->recencyFilter(), RecencyFilter::days90);
    EXPECT_EQ(store->settings().statusSummary(), "size: \u226550 MB, recency: >90 days");

    LeftoverScanSettings edited = store->settings();
    edited.minimumSizeFilter = MinimumSizeFilter::mb1;
    store->setSettings(edited);
    EXPECT_EQ(store->minimumSizeFilter(), MinimumSizeFilter::mb1);
}

TEST_F(LeftoverStoreTest, SettingsEditing)
{
    auto store = makeStore();
    store->addExcludedPrefix("");
    store->addExcludedPrefix("org.freedesktop.");
    EXPECT_EQ(store->settings(), LeftoverScanSettings::defaults());
    store->addExcludedPrefix("org.mine.");
    EXPECT_EQ(store->settings().excludedPrefixes.last(), "org.mine.");
    LeftoverScanSettings twice = store->settings();
    twice.helperSuffixes << ".Twin"
                         << ".Twin";
    store->setSettings(twice);
    store->removeHelperSuffix(".Twin");
    EXPECT_FALSE(store->settings().helperSuffixes.contains(".Twin"));
    store->resetSettingsToDefaults();
    EXPECT_EQ(store->settings(), LeftoverScanSettings::defaults());
    EXPECT_EQ(LeftoverScanSettings::load(defaults, logger), LeftoverScanSettings::defaults());
}

TEST_F(LeftoverStoreTest, ScanAppliesWritesAndOpensTheFirstSafeGroup)
{
    auto store = makeStore();
    store->setMinimumSizeFilter(MinimumSizeFilter::mb1);
    store->startScan();
    ASSERT_EQ(fdaReasons.size(), 1);
    EXPECT_FALSE(fdaReasons[0].isEmpty());
    EXPECT_NE(fdaReasons[0], "permissions.fda.reason.leftovers");
    ASSERT_EQ(jobs->jobs().size(), 1u);
    const Job job = jobs->jobs().front();
    EXPECT_EQ(job.kind, JobKind::orphans);
    EXPECT_EQ(job.title, "Scanning for leftover app data");
    ASSERT_TRUE(test::waitDone(store->scanTask()));

    EXPECT_EQ(jobs->job(job.id)->state, JobState::completed);
    EXPECT_EQ(jobs->job(job.id)->detail, std::optional<QString>("Checked 4 of 4 locations"));
    EXPECT_FALSE(store->isScanning());
    ASSERT_TRUE(store->scanResult().has_value());
    EXPECT_EQ(store->scanResult()->allLeftovers.size(), 3u);
    EXPECT_EQ(store->expandedBundleIds(), QSet<QString>({"gone"}));
    EXPECT_EQ(store->lastScanDate(), clock.now());
    EXPECT_EQ(store->lastScanText(), "just now");

    // Only the removed program's caches are safe; its other data is listed apart, to review, and never counted.
    QStringList visible;
    for (const auto& g : store->visibleLeftovers()) visible << g.bundleId;
    EXPECT_EQ(visible, QStringList({"gone"}));
    EXPECT_EQ(store->visibleTotalSize(), 3 * MiB);
    QStringList review;
    for (const auto& g : store->visibleProgramData()) review << g.bundleId;
    EXPECT_EQ(review, QStringList({"oldtool"}));
    store->setMinimumSizeFilter(MinimumSizeFilter::mb5);
    EXPECT_FALSE(store->hasVisibleLeftovers());  // the 8 MiB helper group is never visible

    ASSERT_TRUE(pumpUntil([&] {
        auto r = readRecord<OrphanScanResult>(reports, reports.fileURL("leftovers"));
        return r && r->allLeftovers.size() == 3;
    }));

    // The user's extra excluded prefix reaches the scanner.
    store->addExcludedPrefix("oldtool");
    scan(*store);
    EXPECT_EQ(store->scanResult()->allLeftovers.size(), 2u);
}

// An application's settings ("Manual": review carefully and act by hand) are never selected with the application:
// its select button takes the rest, and the settings only one by one.
TEST_F(LeftoverStoreTest, ManualItemsAreNeverSelectedWithTheirApplication)
{
    auto store = makeStore();
    const auto item = [](const char* id, LeftoverLocationType type) {
        OrphanLeftover l;
        l.id = l.path = QString::fromLatin1(id);
        l.bundleId = QStringLiteral("com.gone.app");
        l.locationType = type;
        return l;
    };
    const OrphanLeftover cache = item("/h/.cache/app", LeftoverLocationType::caches);
    const OrphanLeftover data = item("/h/.local/share/app", LeftoverLocationType::applicationSupport);
    const OrphanLeftover settings = item("/h/.config/app", LeftoverLocationType::preferences);
    EXPECT_TRUE(needsManualReview(LeftoverLocationType::preferences));
    EXPECT_FALSE(needsManualReview(LeftoverLocationType::caches));

    store->toggleSelectAll({cache, settings, data});
    EXPECT_EQ(store->selectedOrphans().size(), 2u);
    EXPECT_EQ(store->selectedOrphans().count(settings), 0u);
    store->toggleSelectAll({cache, settings, data});  // everything it takes is selected: clears them
    EXPECT_TRUE(store->selectedOrphans().empty());
    store->toggleSelectAll({settings});  // nothing to take along
    EXPECT_TRUE(store->selectedOrphans().empty());
    store->toggleSelection(settings);  // one by one, by the user's own hand
    EXPECT_EQ(store->selectedOrphans().count(settings), 1u);
}

TEST_F(LeftoverStoreTest, SelectionAndRiskyDeletion)
{
    auto store = makeStore();
    scan(*store);
    const auto groups = store->scanResult()->groups();
    std::vector<OrphanLeftover> safe, helper;
    for (const auto& g : groups)
        for (const auto& l : g.items)
            (g.classification.kind == OrphanClassification::Kind::confirmedOrphan ? safe : helper).push_back(l);
    ASSERT_EQ(safe.size(), 2u);
    ASSERT_EQ(helper.size(), 1u);

    store->toggleSelection(safe[0]);
    store->toggleSelectAll(safe);  // some selected: selects the rest
    EXPECT_EQ(store->selectedOrphans().size(), 2u);
    store->toggleSelectAll(safe);  // all selected: deselects them
    EXPECT_TRUE(store->selectedOrphans().empty());
    store->toggleSelectAll({});

    store->toggleSelection(helper[0]);
    store->toggleSelection(safe[0]);
    EXPECT_TRUE(store->selectionNeedsRiskConfirmation());
    EXPECT_EQ(store->selectedHelperLeftovers().size(), 1u);
    const size_t jobsBefore = jobs->jobs().size();
    store->requestDeletion();
    EXPECT_TRUE(store->showRiskyDeletionConfirmation());
    EXPECT_TRUE(trash.moved().isEmpty());
    EXPECT_EQ(jobs->jobs().size(), jobsBefore);

    // A removed program's data that is not a cache is asked about as well.
    store->setShowRiskyDeletionConfirmation(false);
    store->toggleSelection(helper[0]);
    ASSERT_FALSE(safe[1].isCache());
    store->toggleSelection(safe[1]);
    EXPECT_TRUE(store->selectionNeedsRiskConfirmation());
    EXPECT_EQ(store->selectedProgramData().size(), 1u);
    store->requestDeletion();
    EXPECT_TRUE(store->showRiskyDeletionConfirmation());
    EXPECT_TRUE(trash.moved().isEmpty());
    store->setShowRiskyDeletionConfirmation(false);
    store->toggleSelection(safe[1]);
    store->requestDeletion();  // only confirmed orphans' caches: trashed at once, then a rescan
    ASSERT_TRUE(test::waitDone(store->deletionTask()));
    EXPECT_EQ(trash.moved(), QStringList({safe[0].path}));
    EXPECT_TRUE(store->selectedOrphans().empty());
    EXPECT_EQ(jobs->jobs().size(), jobsBefore + 2);  // the Move to Trash's cleanup job, and the rescan
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    EXPECT_EQ(store->scanResult()->allLeftovers.size(), 2u);
}

TEST_F(LeftoverStoreTest, PartlyFailedDeletionKeepsItsFailureCountUntilTheNextScan)
{
    auto store = makeStore();
    scan(*store);
    const auto [moved, gone] = moveSafeLeftoverAndOneGone(*store);
    ASSERT_FALSE(moved.path.isEmpty());
    EXPECT_EQ(trash.moved(), QStringList({moved.path}));
    ASSERT_EQ(store->lastTrashFailures().size(), 1u);  // shown through the rescan it started
    EXPECT_EQ(store->lastTrashFailures()[0].name, gone.path);
    ASSERT_TRUE(test::waitDone(store->scanTask()));
    ASSERT_EQ(store->lastTrashFailures().size(), 1u);
    EXPECT_FALSE(store->lastTrashFailures()[0].reason.isEmpty());

    scan(*store);
    EXPECT_TRUE(store->lastTrashFailures().empty());
}

// The scan's and the move's jobs, and how the move ended, read in the interface language (German here).
TEST_F(LeftoverStoreTest, JobsAndTheirOutcomeAreShownInTheInterfaceLanguage)
{
    const test::InterfaceLanguage german("de");
    auto store = makeStore();
    scan(*store);
    EXPECT_EQ(jobs->jobs().front().title, "Überreste von Anwendungen werden gescannt");
    ASSERT_FALSE(moveSafeLeftoverAndOneGone(*store).first.path.isEmpty());
    std::optional<Job> move;
    for (const Job& j : jobs->jobs())
        if (j.kind == JobKind::cleanup) move = j;
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->title, "Überreste werden in den Papierkorb verschoben");
    EXPECT_TRUE(move->error && move->error->startsWith("Teilweise erledigt: 1 von 2 Objekten fehlgeschlagen: "))
        << move->error.value_or(QString()).toStdString();
    ASSERT_TRUE(test::waitDone(store->scanTask()));

    ASSERT_TRUE(scanner->tryBeginScan());
    scan(*store);
    scanner->endScan();
    EXPECT_EQ(jobs->jobs().front().error,
              std::optional<QString>("Ein anderer Überreste-Scan läuft bereits – versuchen Sie es erneut, wenn er "
                                     "beendet ist."));
}

TEST_F(LeftoverStoreTest, BusyScannerFailsTheJobAndKeepsTheResult)
{
    auto store = makeStore();
    scan(*store);
    const QDateTime scanned = store->scanResult()->scanDate;
    ASSERT_TRUE(scanner->tryBeginScan());
    scan(*store);
    scanner->endScan();
    EXPECT_EQ(jobs->jobs().front().state, JobState::failed);
    EXPECT_EQ(jobs->jobs().front().error, std::optional<QString>(LeftoverStore::busyError()));
    EXPECT_EQ(store->scanResult()->scanDate, scanned);
    EXPECT_EQ(store->scanResult()->allLeftovers.size(), 3u);
    EXPECT_FALSE(store->isScanning());
}

// A leftover whose name is not UTF-8 goes through the scan, the report, a reload at the next start and the Move to
// Trash by its own bytes. Decoded with U+FFFD and encoded again it would name its neighbour.
TEST_F(LeftoverStoreTest, ANameThatIsNotTextIsTrashedByItsOwnBytesAfterAReload)
{
    const QByteArray folder = QFile::encodeName(at(".var/app"));
    const QByteArray odd = folder + "/com.removed.pl\xff"
                                    "ayer";
    const QByteArray neighbour = folder + "/com.removed.pl\xef\xbf\xbd"
                                          "ayer";  // "com.removed.pl\uFFFDayer"
    test::writeBytesAt(odd + "/data.bin", QByteArray(12 * MiB, 'p'));
    test::writeBytesAt(neighbour + "/data.bin", QByteArray(11 * MiB, 'n'));
    {
        auto scanning = makeStore();
        scan(*scanning);
        ASSERT_TRUE(pumpUntil([&] { return QFile::exists(scanning->reportPath()); }));  // written atomically
    }
    auto store = makeStore();  // the next start: the result comes from leftovers.json
    ASSERT_TRUE(store->scanResult().has_value());
    std::optional<OrphanLeftover> chosen;
    int found = 0;
    for (const OrphanLeftover& l : store->scanResult()->allLeftovers) {
        if (pathBytes(l.path) == odd) chosen = l;
        found += pathBytes(l.path) == odd || pathBytes(l.path) == neighbour;
    }
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(found, 2);
    EXPECT_EQ(chosen->sizeBytes, 12 * MiB);  // measured by its own bytes, not its neighbour's
    store->toggleSelection(*chosen);
    store->requestDeletion();  // a removed program's data: the stronger question first, answered yes
    ASSERT_TRUE(store->showRiskyDeletionConfirmation());
    store->setShowRiskyDeletionConfirmation(false);
    auto deletion = spawn(store->deleteSelected());
    ASSERT_TRUE(test::waitDone(deletion));
    EXPECT_EQ(trash.moved(), QStringList({pathText(odd)}));
    struct stat st {};
    EXPECT_NE(::lstat(odd.constData(), &st), 0);
    EXPECT_EQ(::lstat((neighbour + "/data.bin").constData(), &st), 0);
    ASSERT_TRUE(test::waitDone(store->scanTask()));
}

}  // namespace
}  // namespace tc
