#include "core/l10n.h"
#include "core/logger.h"
#include "tests/support/storage_screen_fakes.h"
#include "platform/trash_restore.h"
#include "ui/design/controls.h"
#include "ui/design/receipt_toast.h"
#include "ui/screens/storage/storage_growth_chart.h"
#include "platform/paths.h"
#include "ui/screens/common/failure_note.h"
#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/storage/storage_history_sheet.h"
#include "ui/screens/storage/storage_hub_view.h"
#include "ui/screens/storage/storage_view.h"
#include "ui/screens/storage/volumes_view.h"

#include "tests/ui_screens/growth_fixtures.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::GrowthWorld;

StorageCategoryFile categoryFile(const QString& path, qint64 size)
{
    StorageCategoryFile f;
    f.path = path;
    f.sizeBytes = size;
    f.isDirectory = true;
    return f;
}

// Shown as far as the widget and its parents up to the window decide (a hidden row hides its buttons).
bool shown(QWidget* w) { return w && !w->isHidden() && w->isVisibleTo(w->window()); }

TEST(GrowthChartLabels, MonthDayOrderFollowsTheLocale)
{
    EXPECT_EQ(monthDayFormat(QLocale(QLocale::English, QLocale::UnitedStates)), "MMM d");
    EXPECT_EQ(monthDayFormat(QLocale(QLocale::German, QLocale::Germany)), "d MMM");
}

TEST(StorageHistoryTexts, MediumDateFollowsTheLocaleAndUsedSpaceGuards)
{
    const QDateTime t = QDateTime(QDate(2025, 3, 4), QTime(15, 7)).toUTC();  // local 15:07
    const QString us = history::mediumDateTime(t, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(us.startsWith("Mar 4, 2025 ")) << us.toStdString();
    EXPECT_TRUE(us.endsWith("3:07\u202fPM") || us.endsWith("3:07 PM")) << us.toStdString();
    const QString de = history::mediumDateTime(t, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(de.startsWith("4 Mär")) << de.toStdString();
    EXPECT_TRUE(de.endsWith("15:07")) << de.toStdString();
    EXPECT_TRUE(history::mediumDateTime(t, QLocale(QLocale::Japanese, QLocale::Japan)).startsWith("2025"));

    EXPECT_EQ(history::usedSpaceText(0, 10), "—");
    EXPECT_EQ(history::usedSpaceText(100, 100), "—");
    EXPECT_EQ(history::usedSpaceText(100, 200), "—");
    EXPECT_EQ(history::usedSpaceText(2'000'000'000, 1'000'000'000), "1 GB");
    EXPECT_EQ(history::usedSpaceText(std::numeric_limits<qint64>::max(), -5), "—");
}

struct GrowthViewFixture : ::testing::Test {
    GrowthWorld world;
    std::unique_ptr<StorageGrowthView> view;

    void makeView()
    {
        view = std::make_unique<StorageGrowthView>(world.growthEnvironment());
        view->resize(900, 1400);
    }
    void refresh()
    {
        auto r = view->viewModel().refresh();
        ASSERT_TRUE(test::pumpUntil([&] { return r.isDone(); }));
        view->refreshNow();
    }
    ~GrowthViewFixture() override
    {
        test::pumpUntil([&] { return !world.jobs->hasActiveJobs(); }, 20000);
    }
};

TEST_F(GrowthViewFixture, FewerThanTwoPointsShowThePlaceholderAndSourcesWaitForAScan)
{
    makeView();
    refresh();
    EXPECT_TRUE(view->viewModel().isLoading());  // nothing known: a scan started
    EXPECT_TRUE(shown(view->chartPlaceholder()));
    EXPECT_FALSE(shown(view->chart()));
    EXPECT_EQ(view->findChild<DSText*>("growthText")->text(), "0 GB");
    EXPECT_FALSE(shown(view->findChild<DSText*>("fullIn")));
    // No scan has ended yet: the sources section does not claim that nothing grew.
    EXPECT_TRUE(shown(view->sourcesCollecting()));
    EXPECT_FALSE(shown(view->sourcesEmpty()));
    EXPECT_TRUE(shown(view->scanBanner()));
    ASSERT_TRUE(test::pumpUntil([&] { return !view->viewModel().isLoading(); }, 20000));
    view->refreshNow();
    EXPECT_FALSE(shown(view->sourcesCollecting()));
    EXPECT_FALSE(shown(view->scanBanner()));
}

TEST_F(GrowthViewFixture, RecordedPointsDrawTheChartAndARangeRebuildsAtOnce)
{
    world.recordHistory(20, 380, 0.5);
    world.seedCategories({{"media", 40 * GrowthWorld::GiB}}, {});
    makeView();
    refresh();
    ASSERT_TRUE(shown(view->chart()));
    EXPECT_FALSE(shown(view->chartPlaceholder()));
    EXPECT_EQ(view->chart()->pointCount(), 7);  // six recorded days and today
    EXPECT_EQ(view->chart()->trendPointCount(), 2);
    EXPECT_EQ(view->findChild<DSText*>("growthText")->text(), "+3.0 GB");

    // Choosing a range rebuilds the history without waiting for the next showing.
    view->findChild<DSSegmentedControl*>("rangePicker")->select(1);
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewModel().growthData().size() == 21; }));
    view->refreshNow();
    EXPECT_EQ(view->chart()->pointCount(), 21);
    EXPECT_EQ(view->findChild<DSText*>("growthText")->text(), "+10.0 GB");
    EXPECT_FALSE(view->viewModel().isLoading());  // the seeded scan is fresh
}

TEST_F(GrowthViewFixture, CategoryFilesOpenAndGoToTheTrashOnlyWhenSafe)
{
    const QString folder = world.makeFolder("Movies/Old");
    const QString home = world.home;
    world.seedCategories({{"media", 10'000'000'000}},
                         {{"media", {categoryFile(folder, 3'000'000'000), categoryFile(home, 4'000'000'000)}}});
    makeView();
    view->refreshNow();
    QWidget* media = view->categoryRow("media");
    ASSERT_NE(media, nullptr);
    // A tap on a row that cannot open still changes which one is expanded.
    view->toggleCategory("apps");
    EXPECT_EQ(view->viewModel().expandedCategoryId(), QString("apps"));
    media->findChild<ScreenBox*>("categoryHeader")->click();
    EXPECT_EQ(view->viewModel().expandedCategoryId(), QString("media"));
    view->refreshNow();
    QList<QPushButton*> trash = media->findChildren<QPushButton*>("trash");
    ASSERT_EQ(trash.size(), 2);

    // Cancel keeps everything.
    trash[0]->click();
    ASSERT_NE(view->trashDialog(), nullptr);
    EXPECT_EQ(view->trashDialog()->text(), "Move \"Old\" to Trash?");
    view->trashDialog()->findChild<QPushButton*>("cancel")->click();
    EXPECT_TRUE(QFileInfo::exists(folder));

    trash[0]->click();
    view->trashDialog()->findChild<QPushButton*>("confirm")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->pendingMoves() == 0; }));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(view->viewModel().categoryTopFiles().at("media").size(), 1u);
    EXPECT_EQ(view->viewModel().categories()[3].size, 7'000'000'000u);
    EXPECT_EQ(world.growth.cache.topFiles.at("media").size(), 1u);

    // The home folder itself is refused, logged and kept.
    view->refreshNow();
    view->requestTrash(view->viewModel().categoryTopFiles().at("media")[0], "media");
    view->confirmTrash();
    ASSERT_TRUE(test::pumpUntil([&] { return view->pendingMoves() == 0; }));
    EXPECT_TRUE(QFileInfo::exists(home));
    EXPECT_EQ(view->viewModel().categoryTopFiles().at("media").size(), 1u);
    bool logged = false;
    for (const LogEntry& e : TesmirLogger::shared().recentLogs(50))
        logged = logged || (e.message == "Failed to trash item" && e.category == LogCategory::disk);
    EXPECT_TRUE(logged);
}

TEST_F(GrowthViewFixture, FailedMoveShowsWhatFailedAndWhyAndKeepsTheFile)
{
    const QString folder = world.makeFolder("Movies/Old");
    world.seedCategories({{"media", 10'000'000'000}}, {{"media", {categoryFile(folder, 3'000'000'000)}}});
    static_cast<test::FixtureTrash&>(*world.growth.trash).refuse = true;
    makeView();
    view->refreshNow();
    EXPECT_TRUE(view->failureNote()->isHidden());
    view->requestTrash(view->viewModel().categoryTopFiles().at("media")[0], "media");
    view->trashDialog()->findChild<QPushButton*>("confirm")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->pendingMoves() == 0; }));
    EXPECT_FALSE(view->failureNote()->isHidden());
    EXPECT_EQ(view->failureNote()->what(), L10n::format("storage.trashFailed.title", {L10n::arg("Old")}));
    EXPECT_EQ(view->failureNote()->why(), L10n::string("storage.trashFailed.TrashMoveError"));
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_EQ(view->viewModel().categoryTopFiles().at("media").size(), 1u);
    view->failureNote()->closeButton()->click();
    EXPECT_TRUE(view->failureNote()->isHidden());
}

TEST_F(GrowthViewFixture, ScanFillsSourcesSuggestionsAndCleaningShowsTheReceipt)
{
    world.answerSizes({{".cache", 6'200'000'000},
                       {"Downloads", 4'500'000'000},
                       {"Library/Application Support/MobileSync/Backup", 12'000'000'000}});
    world.makeFolder(".cache/app");
    world.makeFolder("Library/Application Support/MobileSync/Backup/device");
    makeView();
    view->show();
    refresh();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->viewModel().isLoading(); }, 20000));
    view->refreshNow();
    EXPECT_TRUE(shown(view->sourcesList()));
    EXPECT_TRUE(shown(view->suggestionsSection()));
    // iOS device backups have no Linux folder: a macOS-shaped folder in a Linux home is never suggested.
    EXPECT_EQ(view->suggestionCard("ios-backups"), nullptr);
    QWidget* caches = view->suggestionCard("caches");
    ASSERT_NE(caches, nullptr);
    ASSERT_TRUE(caches->findChild<QPushButton*>("clean")->isEnabled());
    caches->findChild<QPushButton*>("clean")->click();
    EXPECT_TRUE(view->viewModel().isExecutingCleanup());
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewModel().recentReceipt().has_value(); }, 20000));
    ASSERT_TRUE(test::pumpUntil([&] { return view->receiptToast() != nullptr; }));
    EXPECT_FALSE(QFileInfo::exists(world.home + "/.cache/app"));
    // A tap takes the receipt away.
    static_cast<DSClickable*>(view->receiptToast())->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->viewModel().recentReceipt().has_value(); }));
}

// The receipt's Undo puts back what the clean moved to the Trash, from the Trash's own records, and its toast says
// what came back and names what could not: here one original place was made again meanwhile, so that one stays in
// the Trash and the other two come back byte for byte.
TEST_F(GrowthViewFixture, TheReceiptsUndoPutsBackWhatTheCleanMovedAndNamesWhatCouldNot)
{
    world.answerSizes({{".cache", 6'200'000'000}});
    world.makeFolder(".cache/app");
    world.makeFolder(".cache/other");
    QFile third(world.home + "/.cache/third.db");
    ASSERT_TRUE(third.open(QIODevice::WriteOnly));
    third.write(QByteArray("\0third\xff", 7));
    third.close();
    makeView();
    view->show();
    refresh();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->viewModel().isLoading(); }, 20000));
    view->refreshNow();
    QWidget* caches = view->suggestionCard("caches");
    ASSERT_NE(caches, nullptr);
    caches->findChild<QPushButton*>("clean")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewModel().recentReceipt().has_value(); }, 20000));
    ASSERT_TRUE(test::pumpUntil([&] { return view->receiptToast() != nullptr; }));
    ASSERT_FALSE(QFileInfo::exists(world.home + "/.cache/app"));
    ASSERT_FALSE(QFileInfo::exists(world.home + "/.cache/third.db"));
    QDir().mkpath(world.home + "/.cache/other");  // made again by some program meanwhile
    auto* toast = static_cast<DSReceiptToast*>(view->receiptToast());
    EXPECT_TRUE(toast->accessibleName().contains(" moved to the Trash")) << toast->accessibleName().toStdString();
    ASSERT_NE(toast->undoButton(), nullptr);
    toast->undoButton()->click();
    DSReceiptToast* result = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] {
        result = static_cast<DSReceiptToast*>(view->receiptToast());
        return result && result != toast;
    }, 20000));
    EXPECT_TRUE(result->accessibleName().startsWith("Undo ")) << result->accessibleName().toStdString();
    EXPECT_TRUE(result->accessibleName().contains("2 items put back, 1 failed")) << result->accessibleName().toStdString();
    ASSERT_NE(result->failureLabel(), nullptr);
    EXPECT_EQ(result->failureLabel()->text(),
              L10n::format("ds.receipt.failed", {L10n::arg("other"),
                                                 L10n::arg(restoreRefusalText(RestoreRefusal::occupied))}));
    EXPECT_EQ(result->undoButton(), nullptr);  // an Undo is not undone
    QFile app(world.home + "/.cache/app/data.bin");
    ASSERT_TRUE(app.open(QIODevice::ReadOnly));
    EXPECT_EQ(app.readAll(), "x");
    QFile back(world.home + "/.cache/third.db");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("\0third\xff", 7));
    EXPECT_TRUE(QDir(world.home + "/.cache/other").isEmpty());  // what was made again is left as it is
}

// XDG_CACHE_HOME set to Documents: "Clear Caches" is shown with the reason it is not offered, cannot be pressed and
// counts for nothing.
TEST_F(GrowthViewFixture, ACacheFolderThatIsAUserFolderIsShownWithTheReasonAndNotOffered)
{
    PathEnvironment xdg;
    xdg.home = world.home;
    xdg.xdgCacheHome = world.home + "/Documents";
    world.growth.tools = ToolEnvironment(Paths(xdg));
    world.answerSizes({{"Documents", 6'200'000'000}});
    world.makeFolder("Documents/letters");
    makeView();
    view->show();
    refresh();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->viewModel().isLoading(); }, 20000));
    view->refreshNow();
    QWidget* caches = view->suggestionCard("caches");
    ASSERT_NE(caches, nullptr);
    EXPECT_FALSE(caches->findChild<QPushButton*>("clean")->isEnabled());
    auto* description = caches->findChild<DSText*>("suggestionDescription");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(),
              L10n::format(QStringLiteral("storage.userPlace.userFolder"), {L10n::arg(QStringLiteral("~/Documents"))}));
    for (const CleanupSuggestion& s : view->viewModel().cleanupSuggestions()) {
        if (s.id == QLatin1String("caches")) {
            EXPECT_EQ(s.savings, 0u);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(world.home + "/Documents/letters"));
}

TEST_F(GrowthViewFixture, HistorySheetFiltersSelectsAndDeletesAfterConfirming)
{
    world.recordHistory(3, 380, 1);
    makeView();
    view->showHistory();
    auto* sheet = qobject_cast<StorageHistorySheet*>(view->historySheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(680, 520));
    ASSERT_TRUE(test::pumpUntil([&] { return sheet->viewModel().allEntries().size() == 3; }));
    EXPECT_EQ(sheet->table()->model()->rowCount(), 3);
    EXPECT_TRUE(shown(sheet->table()));
    EXPECT_FALSE(shown(sheet->deleteButton()));

    // A filter that leaves nothing shows the empty state; the selection bar goes with the rows.
    sheet->filterSwitch()->toggle();
    sheet->viewModel().setFilterStartDate(world.clock.now().addDays(1));
    EXPECT_TRUE(shown(sheet->emptyState()));
    EXPECT_FALSE(shown(sheet->selectionBar()));
    sheet->filterSwitch()->toggle();
    EXPECT_EQ(sheet->table()->model()->rowCount(), 3);

    sheet->selectAll()->click();
    EXPECT_EQ(sheet->viewModel().selectedTimestamps().size(), 3u);
    EXPECT_TRUE(shown(sheet->deleteButton()));
    sheet->deleteButton()->click();
    ASSERT_NE(sheet->confirmation(), nullptr);
    sheet->confirmation()->findChild<QPushButton*>("cancel")->click();
    EXPECT_EQ(sheet->viewModel().selectedTimestamps().size(), 3u);
    EXPECT_EQ(world.volumeHistory->loadHistory().size(), 3u);

    // One row off, then delete the other two.
    const QModelIndex first = sheet->table()->model()->index(0, StorageHistoryTableModel::selection);
    sheet->table()->model()->setData(first, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(sheet->viewModel().selectedTimestamps().size(), 2u);
    sheet->deleteButton()->click();
    sheet->confirmation()->findChild<QPushButton*>("confirm")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return sheet->viewModel().allEntries().size() == 1; }));
    EXPECT_EQ(sheet->table()->model()->rowCount(), 1);
    EXPECT_EQ(world.volumeHistory->loadHistory().size(), 1u);
    sheet->close();
}

struct VolumesViewFixture : ::testing::Test {
    GrowthWorld world;
    ~VolumesViewFixture() override
    {
        test::pumpUntil([&] { return !world.jobs->hasActiveJobs(); }, 20000);
    }
};

TEST_F(VolumesViewFixture, CardsFollowTheStoreAndTheScans)
{
    world.volumeSystem->withExternal = false;
    world.startVolumes();
    ASSERT_TRUE(test::pumpUntil([&] { return world.volumes->hasRefreshed(); }));
    VolumesView view(world.growthEnvironment());
    view.show();  // a page that is not shown defers its refreshes
    EXPECT_TRUE(shown(view.noneText()));
    world.volumeSystem->withExternal = true;
    world.volumes->refresh();
    ASSERT_TRUE(test::pumpUntil([&] { return view.card("BACKUP-UUID") != nullptr; }));
    EXPECT_FALSE(shown(view.noneText()));
    VolumeCard* card = view.card("BACKUP-UUID");
    EXPECT_EQ(card->scanButton()->text().contains(L10n::string("volumes.scan")), true);
    EXPECT_FALSE(shown(card->largestSection()));
    card->scanButton()->click();
    view.refreshNow();
    EXPECT_TRUE(shown(card->cancelButton()));
    EXPECT_FALSE(shown(card->scanButton()));
    card->cancelButton()->click();
    view.refreshNow();
    EXPECT_TRUE(shown(card->scanButton()));
    EXPECT_FALSE(shown(card->cancelButton()));
}

TEST(StorageHubTabs, GrowthAndVolumesTabsShowTheirScreens)
{
    GrowthWorld world;
    world.startVolumes();
    ASSERT_TRUE(test::pumpUntil([&] { return world.volumes->hasRefreshed(); }));
    world.seedCategories({}, {});
    FixedExternalVolumes external;
    external.setExternal(true);
    StorageHubView hub(world.growthEnvironment(), world.services(), &external);
    hub.selectTab(StorageTab::growth);
    EXPECT_NE(hub.findChild<StorageGrowthView*>(), nullptr);
    hub.selectTab(StorageTab::volumes);
    EXPECT_NE(hub.findChild<VolumesView*>(), nullptr);
    test::pumpUntil([&] { return !world.jobs->hasActiveJobs(); }, 20000);
}

// Given no volume source of its own, the hub reads the volume store of the environment it was built with (one
// external volume here), so the volumes tab follows that store and not any other.
TEST(StorageHubTabs, WithoutAVolumeSourceTheHubFollowsTheEnvironmentsVolumeStore)
{
    GrowthWorld world;
    world.startVolumes();
    ASSERT_TRUE(test::pumpUntil([&] { return world.volumes->hasRefreshed(); }));
    ASSERT_FALSE(world.volumes->externalVolumes().empty());
    world.seedCategories({}, {});
    StorageHubView hub(world.growthEnvironment(), world.services(), nullptr);
    const std::vector<StorageTab> tabs = hub.visibleTabs();
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), StorageTab::volumes), tabs.end());

    // With no store at all there is no volumes tab and nothing else is read.
    ScreenEnvironment bare = world.growthEnvironment();
    bare.volumes = nullptr;
    StorageHubView noVolumes(bare, world.services(), nullptr);
    const std::vector<StorageTab> bareTabs = noVolumes.visibleTabs();
    EXPECT_EQ(std::find(bareTabs.begin(), bareTabs.end(), StorageTab::volumes), bareTabs.end());
    test::pumpUntil([&] { return !world.jobs->hasActiveJobs(); }, 20000);
}

// A storage overview whose services name no job centre cleans through the job centre of the environment it was
// given: the job is listed there.
TEST(StorageOverviewJobs, WithoutAJobCentreOfItsOwnTheOverviewUsesTheEnvironments)
{
    GrowthWorld world;
    world.publishDisk();
    StorageServices services = world.services();
    services.jobs = nullptr;
    QWidget window;
    auto* view = new StorageView(world.growthEnvironment(), services, &window);
    ASSERT_TRUE(test::pumpUntil([&] { return !view->derivationPending(); }));
    const std::vector<CleanableGroup> groups = view->cleanableGroups();
    const auto caches = std::find_if(groups.begin(), groups.end(),
                                     [](const CleanableGroup& g) { return g.category == CleanableCategory::caches; });
    ASSERT_NE(caches, groups.end());
    view->cleanGroup(*caches);
    ASSERT_TRUE(test::pumpUntil([&] { return view->receipts().current().has_value(); }));
    ASSERT_FALSE(world.jobs->jobs().empty());
    EXPECT_EQ(world.jobs->jobs().front().kind, JobKind::cleanup);
    EXPECT_EQ(world.jobs->jobs().front().state, JobState::completed);
}

}  // namespace
}  // namespace tc
