#include "tests/support/screenshots.h"
#include "ui/screens/cleanup/duplicates_view.h"
#include "ui/screens/cleanup/leftovers_view.h"

#include "core/l10n.h"
#include "tests/ui_screens/cleanup_fixtures.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "ui/design/button.h"

#include <QAbstractButton>
#include <cstring>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tc {
namespace {

using L = LeftoverLocationType;
constexpr qint64 MiB = 1048576;

void press(QMessageBox* box, QMessageBox::ButtonRole role)
{
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == role) {
            b->click();
            return;
        }
    FAIL() << "no button of that role";
}

class CleanupScreensTest : public ::testing::Test {
protected:
    test::ScreenWorld world;
    test::CleanupWorld cleanup;

    ScreenEnvironment env()
    {
        ScreenEnvironment e = world.environment();
        cleanup.fill(e);
        return e;
    }

    // A stored leftover result: one orphan group of two cache items in the temporary home's cache folder.
    std::vector<OrphanLeftover> storeLeftovers(bool withSettings = false)
    {
        std::vector<OrphanLeftover> items;
        const struct {
            const char* name;
            qint64 size;
        } files[] = {{"com.gone.viewer", 20 * MiB}, {"com.gone.viewer.cache2", 2 * MiB}};
        for (const auto& f : files) {
            OrphanLeftover l;
            l.bundleId = QStringLiteral("com.gone.viewer");
            l.path = l.id =
                test::leftoverFolder(L::caches, cleanup.home()) + QLatin1Char('/') + QString::fromLatin1(f.name);
            l.sizeBytes = f.size;
            l.locationType = L::caches;
            l.lastModified = cleanup.clock.now().addDays(-100);
            test::writeBytes(l.path, QByteArray(16, 'x'));
            items.push_back(l);
        }
        if (withSettings) {  // the application's own settings, to act on by hand
            OrphanLeftover l;
            l.bundleId = QStringLiteral("com.gone.viewer");
            l.path = l.id = test::leftoverFolder(L::preferences, cleanup.home()) + QStringLiteral("/com.gone.viewer");
            l.sizeBytes = 3 * MiB;
            l.locationType = L::preferences;
            l.lastModified = cleanup.clock.now().addDays(-100);
            test::writeBytes(l.path, QByteArray(16, 'x'));
            items.push_back(l);
        }
        OrphanScanResult result;
        result.allLeftovers = items;
        result.totalSize = 22 * MiB;
        result.scanDate = cleanup.clock.now().addSecs(-3 * 3600);
        cleanup.storeLeftoverReport(result);
        return items;
    }
};

// Every text of a view, in the order its widgets were made.
QStringList textsOf(const QWidget& view)
{
    QStringList texts;
    for (const DSText* t : view.findChildren<DSText*>()) texts << t->text();
    return texts;
}

// Whether `wanted` appears within `texts` in this order (other texts may stand between).
bool inOrder(const QStringList& texts, const QStringList& wanted)
{
    qsizetype at = 0;
    for (const QString& w : wanted) {
        at = texts.indexOf(w, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

// The how-it-works sections of the leftovers and duplicates screens: their texts in their order (numbers, titles,
// descriptions, rules, notes), and what they say is this system's truth: the places, package systems and hash the
// program really uses, nothing of the other system's.
TEST_F(CleanupScreensTest, HowItWorksSectionsSayWhatTheProgramDoesHere)
{
    cleanup.makeStores();
    AppLeftoversView leftovers(env());
    DuplicateFinderView duplicates(env());
    struct Case {
        const char* what;
        const QWidget* view;
        std::vector<const char*> keys;
        std::vector<const char*> says;
    } cases[] = {
        {"leftovers",
         &leftovers,
         {"leftovers.howAlgorithmWorks", "leftovers.stepDetectApps", "leftovers.stepDetectAppsDesc",
          "leftovers.stepScanLibrary", "leftovers.stepScanLibraryDesc", "leftovers.stepExtractBundleIds",
          "leftovers.stepExtractBundleIdsDesc", "leftovers.stepClassify", "leftovers.stepClassifyDesc",
          "leftovers.ruleSystemHidden", "leftovers.ruleSystemHiddenDesc", "leftovers.ruleSizeFilter",
          "leftovers.ruleSizeFilterDesc", "leftovers.ruleRecencyFilter", "leftovers.ruleRecencyFilterDesc",
          "leftovers.ruleOrphanShown", "leftovers.ruleOrphanShownDesc", "leftovers.trashSafetyNote"},
         {"dpkg", "Flatpak", "~/.local/share", "~/.config", "~/.cache", "Trash"}},
        {"duplicates",
         &duplicates,
         {"duplicates.howAlgorithmWorks", "duplicates.stepScanFolders", "duplicates.stepScanFoldersDesc",
          "duplicates.stepGroupBySize", "duplicates.stepGroupBySizeDesc", "duplicates.stepQuickSignature",
          "duplicates.stepQuickSignatureDesc", "duplicates.stepFullVerification", "duplicates.stepFullVerificationDesc",
          "duplicates.stepSmartKeep", "duplicates.stepSmartKeepDesc", "duplicates.performanceOptimization",
          "duplicates.performanceOptimizationDesc", "duplicates.trashSafetyNote"},
         {"SHA-256", "same size", "Trash"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList texts = textsOf(*c.view);
        QStringList wanted;
        for (const char* key : c.keys) wanted << L10n::string(QString::fromLatin1(key));
        EXPECT_TRUE(inOrder(texts, wanted));
        const QString said = wanted.join(QLatin1Char('\n'));
        for (const char* fact : c.says) EXPECT_TRUE(said.contains(QString::fromUtf8(fact))) << fact;
        for (const char* other : {"Library", "Finder", "bundle", "macOS", "Spotlight", ".app"})
            EXPECT_FALSE(said.contains(QString::fromUtf8(other))) << other;
        // The step numbers stand before their titles.
        const int steps = c.keys.size() > 15 ? 4 : 5;
        for (int i = 1; i <= steps; ++i) EXPECT_TRUE(texts.contains(QString::number(i))) << i;
    }
}

TEST_F(CleanupScreensTest, LeftoversAutoScanOnlyWithoutAStoredResult)
{
    cleanup.makeStores();
    AppLeftoversView view(env());
    EXPECT_TRUE(view.sections().scanningCard);
    view.show();
    EXPECT_TRUE(cleanup.leftovers->isScanning());
    ASSERT_TRUE(test::waitDone(cleanup.leftovers->scanTask()));
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    // An empty home: the empty state with the default filter's message.
    EXPECT_TRUE(view.sections().emptyState);
    EXPECT_EQ(view.emptyMessage(), QStringLiteral("No leftovers of ≥10 MB were found."));
    EXPECT_EQ(view.statusText(), QStringLiteral("Updated just now"));
}

// A scan that could not read a package system's records says which folders it did not check.
TEST_F(CleanupScreensTest, LeftoversSayWhatTheScanCouldNotJudge)
{
    OrphanScanResult result;
    result.scanDate = cleanup.clock.now();
    result.unjudgedPackageSystems = {QStringLiteral("snap"), QStringLiteral("flatpak")};
    cleanup.storeLeftoverReport(result);
    cleanup.makeStores();
    AppLeftoversView view(env());
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_EQ(view.unjudgedText(), L10n::string(QStringLiteral("leftovers.unjudged.flatpak")) + QLatin1Char(' ') +
                                       L10n::string(QStringLiteral("leftovers.unjudged.snap")));
    EXPECT_TRUE(view.unjudgedText().contains(QStringLiteral("~/.var/app")));
    EXPECT_EQ(cleanup_screens::unjudgedNote({}), QString());  // everything judged: no note
}

// The information popover is as tall as its wrapped texts at its width, not as their narrowest layout.
TEST_F(CleanupScreensTest, LeftoversInfoPopoverFitsItsTexts)
{
    cleanup.makeStores();
    AppLeftoversView view(env());
    view.resize(900, 700);
    view.show();
    view.toggleInfoPopover();
    auto* pop = view.findChild<InfoPopover*>();
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->width(), 300);
    EXPECT_EQ(pop->height(), pop->layout()->totalHeightForWidth(300));
    view.toggleInfoPopover();
}

// In the smallest window (900 px less the 230 px sidebar and its 1 px handle) the tab shows whole: nothing stands
// out past the page's right edge, the two filter rows and the status line included (the status line was cut).
TEST_F(CleanupScreensTest, TheSmallestWindowShowsTheWholeTab)
{
    storeLeftovers(true);
    cleanup.makeStores();
    AppLeftoversView view(env());
    view.resize(900 - 230 - 1, 560);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    for (const QString& status : {QStringLiteral("Updated just now"), QStringLiteral("Updated 3h ago")}) {
        view.findChild<DSText*>(QStringLiteral("statusLine"))->setText(status);
        test::pumpFor(20);
        const int right = view.viewport()->width();
        EXPECT_LE(view.content()->width(), right) << status.toStdString();
        for (QWidget* w : view.content()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(view.content()) || w->width() <= 0) continue;
            const QPoint at = w->mapTo(view.content(), QPoint(0, 0));
            EXPECT_LE(at.x() + w->width(), right)
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " " << status.toStdString();
        }
    }
}

TEST_F(CleanupScreensTest, LeftoverFiltersSelectionAndConfirmedDeletion)
{
    const auto items = storeLeftovers();
    cleanup.makeStores();
    AppLeftoversView view(env());
    view.show();
    EXPECT_FALSE(cleanup.leftovers->isScanning());  // the stored result prevents the automatic scan
    EXPECT_TRUE(cleanup.jobs->jobs().empty());
    EXPECT_EQ(view.statusText(), QStringLiteral("Updated 3h ago"));
    EXPECT_FALSE(view.settingsChip()->hasBadge());

    // The default filter hides the 2 MB item; "All" shows it and lights the settings badge.
    view.sizeFilter()->segment(0)->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_EQ(cleanup.leftovers->settings().minimumSizeFilter, MinimumSizeFilter::none);
    EXPECT_TRUE(view.settingsChip()->hasBadge());

    LeftoverGroupRow* row = view.groupRow(QStringLiteral("com.gone.viewer"));
    ASSERT_NE(row, nullptr);
    if (!row->isExpanded()) {
        row->chevron()->click();
        ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    }
    ASSERT_TRUE(row->isExpanded());
    row->itemRow(items[0].id)->checkbox()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_EQ(row->selectSymbol(), QStringLiteral("minus.circle.fill"));
    EXPECT_TRUE(view.sections().selectionBar);

    // A selection of confirmed orphans is confirmed first too; cancelling keeps it.
    view.deleteButton()->click();
    ASSERT_NE(view.deleteConfirmation(), nullptr);
    EXPECT_EQ(view.deleteConfirmation()->text(), QStringLiteral("Move 1 item to the Trash?"));
    press(view.deleteConfirmation(), QMessageBox::RejectRole);
    test::pumpFor(20);
    EXPECT_TRUE(cleanup.trash.moved().isEmpty());
    EXPECT_EQ(cleanup.leftovers->selectedOrphans().size(), 1u);

    view.deleteButton()->click();
    press(view.deleteConfirmation(), QMessageBox::DestructiveRole);
    ASSERT_TRUE(test::pumpUntil([&] { return !cleanup.trash.moved().isEmpty(); }));
    EXPECT_EQ(cleanup.trash.moved(), QStringList({items[0].path}));
}

// The application's settings are listed apart from what is safe to remove, and its select button leaves them.
TEST_F(CleanupScreensTest, ManualLeftoversAreListedApartAndNotSelectedWithTheApplication)
{
    const auto items = storeLeftovers(true);
    cleanup.makeStores();
    AppLeftoversView view(env());
    view.show();
    view.sizeFilter()->segment(0)->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    LeftoverGroupRow* row = view.groupRow(QStringLiteral("com.gone.viewer"));
    ASSERT_NE(row, nullptr);
    if (!row->isExpanded()) {
        row->chevron()->click();
        ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    }
    const OrphanLeftover& settings = items.back();
    ASSERT_EQ(settings.locationType, LeftoverLocationType::preferences);
    // The settings are the program's data, reviewed in a section of their own: never in the safe group's row.
    EXPECT_FALSE(row->listsApart(settings.id));
    EXPECT_FALSE(row->listsApart(items[0].id));
    EXPECT_FALSE(row->findChild<QWidget*>(QStringLiteral("leftoverManualItems"))->isVisibleTo(row));

    row->selectButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_EQ(cleanup.leftovers->selectedOrphans().size(), 2u);
    EXPECT_EQ(cleanup.leftovers->selectedOrphans().count(settings), 0u);
    EXPECT_EQ(row->selectSymbol(), QStringLiteral("checkmark.circle.fill"));
}

TEST_F(CleanupScreensTest, LeftoverSettingsSheetEditsThroughTheStore)
{
    cleanup.makeStores();
    LeftoverSettingsView sheet(*cleanup.leftovers);
    EXPECT_EQ(sheet.size(), QSize(600, 700));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Using defaults"));
    EXPECT_TRUE(sheet.resetButton()->isDisabledState());
    EXPECT_EQ(sheet.prefixRowCount(), 10);
    EXPECT_EQ(sheet.suffixChipCount(), 9);
    EXPECT_EQ(sheet.brandKeys(),
              QStringList({"com.adobe", "com.logi", "com.logitech", "com.macromedia", "com.microsoft", "com.ms"}));

    EXPECT_FALSE(sheet.addPrefixButton()->isClickEnabled());
    sheet.prefixField()->setText(QStringLiteral(" com.Apple."));  // kept exactly as typed
    ASSERT_TRUE(sheet.addPrefixButton()->isClickEnabled());
    sheet.addPrefixButton()->click();
    EXPECT_TRUE(sheet.prefixField()->text().isEmpty());
    EXPECT_EQ(cleanup.leftovers->settings().excludedPrefixes.last(), QStringLiteral(" com.Apple."));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Modified: +1 excluded prefixes"));
    EXPECT_FALSE(sheet.resetButton()->isDisabledState());

    sheet.sizePicker()->setCurrentIndex(4);
    emit sheet.sizePicker()->activated(4);
    EXPECT_EQ(cleanup.leftovers->minimumSizeFilter(), MinimumSizeFilter::mb50);

    sheet.resetButton()->click();
    press(sheet.resetConfirmation(), QMessageBox::RejectRole);
    EXPECT_EQ(cleanup.leftovers->settings().excludedPrefixes.size(), 11);
    sheet.resetButton()->click();
    press(sheet.resetConfirmation(), QMessageBox::DestructiveRole);
    EXPECT_EQ(cleanup.leftovers->settings(), LeftoverScanSettings::defaults());
    EXPECT_EQ(sheet.prefixRowCount(), 10);
    EXPECT_TRUE(sheet.resetButton()->isDisabledState());
}

class DuplicateScreenTest : public CleanupScreensTest {
protected:
    void makeTree()
    {
        const QString home = cleanup.home();
        test::writeBytes(home + "/Documents/report.pdf", test::patterned(9000, 1), cleanup.clock.now().addDays(-5));
        test::writeBytes(home + "/Downloads/report.pdf", test::patterned(9000, 1), cleanup.clock.now().addDays(-1));
        test::writeBytes(home + "/Desktop/unique.txt", test::patterned(9000, 2));
    }
};

TEST_F(DuplicateScreenTest, ScanSelectAllSafeRemoveAndRescan)
{
    makeTree();
    cleanup.makeStores();
    DuplicateFinderView view(env());
    view.show();  // no result: scans by itself
    ASSERT_TRUE(cleanup.duplicates->isScanning());
    ASSERT_TRUE(test::waitDone(cleanup.duplicates->scanTask()));
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    ASSERT_EQ(cleanup.duplicates->groups().size(), 1u);
    EXPECT_TRUE(view.sections().groupList);
    EXPECT_FALSE(view.selectAllSafeButton()->isHidden());

    // The mode control sets the next scan's mode only.
    view.modeControl()->segment(1)->click();
    EXPECT_EQ(cleanup.duplicates->scanMode(), DuplicateScanMode::full);
    EXPECT_FALSE(cleanup.duplicates->isScanning());

    const DuplicateGroup group = cleanup.duplicates->groups().front();
    DuplicateGroupCard* card = view.card(group.id);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isExpanded());  // the store opens the first group
    const QString keeper = cleanup.home() + "/Documents/report.pdf";
    EXPECT_TRUE(card->fileRow(keeper)->showsKeepBadge());
    card->fileRow(keeper)->revealButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !cleanup.revealer.revealed().isEmpty(); }));
    EXPECT_EQ(cleanup.revealer.revealed(), QStringList({keeper}));

    view.selectAllSafeButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    ASSERT_EQ(cleanup.duplicates->selectedFiles().size(), 1u);
    EXPECT_EQ(view.removeButton()->title(), QStringLiteral("Remove 1"));

    view.removeButton()->click();
    ASSERT_NE(view.deleteConfirmation(), nullptr);
    press(view.deleteConfirmation(), QMessageBox::RejectRole);
    test::pumpFor(20);
    EXPECT_EQ(cleanup.duplicates->selectedFiles().size(), 1u);

    view.removeButton()->click();
    press(view.deleteConfirmation(), QMessageBox::DestructiveRole);
    ASSERT_TRUE(test::pumpUntil([&] { return cleanup.trash.moved().size() == 1; }));
    EXPECT_EQ(cleanup.trash.moved(), QStringList({cleanup.home() + "/Downloads/report.pdf"}));
    // The move runs as a job of its own, then the rescan finds nothing left to show.
    ASSERT_TRUE(test::pumpUntil([&] { return cleanup.jobs->jobs().size() >= 3u; }));
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending() && view.sections().emptyState; }));
}

// Select All Safe keeps the user's own music and picture over a download and a marked copy, whatever their dates.
TEST_F(DuplicateScreenTest, SelectAllSafeKeepsTheOwnLibraryAndTheUnmarkedName)
{
    const QString home = cleanup.home();
    const QDateTime now = cleanup.clock.now();
    test::writeBytes(home + "/Music/song.flac", test::patterned(9000, 3), now.addDays(-30));
    test::writeBytes(home + "/Downloads/song (1).flac", test::patterned(9000, 3), now.addDays(-1));
    test::writeBytes(home + "/Pictures/holiday-001.jpg", test::patterned(9000, 4), now.addDays(-30));
    test::writeBytes(home + "/Documents/holiday-001 (copy).jpg", test::patterned(9000, 4), now.addDays(-1));
    cleanup.makeStores();
    cleanup.duplicates->setScanMode(DuplicateScanMode::full);
    DuplicateFinderView view(env());
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return cleanup.duplicates->isScanning(); }));
    ASSERT_TRUE(test::waitDone(cleanup.duplicates->scanTask()));
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    ASSERT_EQ(cleanup.duplicates->groups().size(), 2u);
    for (const DuplicateGroup& group : cleanup.duplicates->groups()) {
        const QString kept = group.suggestedKeep()->path;
        EXPECT_TRUE(kept == home + "/Music/song.flac" || kept == home + "/Pictures/holiday-001.jpg")
            << kept.toStdString();
    }

    view.selectAllSafeButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    QStringList selected;
    for (const DuplicateFile& f : cleanup.duplicates->selectedFiles()) selected.append(f.path);
    selected.sort();
    EXPECT_EQ(selected, QStringList({home + "/Documents/holiday-001 (copy).jpg", home + "/Downloads/song (1).flac"}));
}

// While a scan runs, the scan chip of both screens stops it: the job ends cancelled and no result appears.
TEST_F(DuplicateScreenTest, ScanChipsStopARunningScan)
{
    makeTree();
    cleanup.makeStores();
    const auto stateOf = [&](JobKind kind) {
        for (const Job& job : cleanup.jobs->jobs())
            if (job.kind == kind) return std::optional<JobState>(job.state);
        return std::optional<JobState>();
    };
    const auto chipStopsTheScan = [&](auto& view, auto& store, JobKind kind) {
        store.startScan();
        view.refreshNow();
        EXPECT_EQ(view.scanChip()->title(), L10n::string("actions.cancel"));
        view.scanChip()->click();
        EXPECT_FALSE(store.isScanning());
        ASSERT_TRUE(test::waitDone(store.scanTask()));
        EXPECT_FALSE(store.scanResult());
        EXPECT_EQ(stateOf(kind), JobState::cancelled);
        view.refreshNow();
        EXPECT_EQ(view.scanChip()->title(), L10n::string("actions.scan"));
    };
    // The views are not shown: they start no scan of their own.
    DuplicateFinderView duplicates(env());
    chipStopsTheScan(duplicates, *cleanup.duplicates, JobKind::duplicates);
    AppLeftoversView leftovers(env());
    chipStopsTheScan(leftovers, *cleanup.leftovers, JobKind::orphans);
}

TEST_F(DuplicateScreenTest, SpecialFilesCannotBeSelected)
{
    DuplicateFile a, b;
    a.id = a.path = cleanup.home() + "/Documents/a.png";
    b.id = b.path = cleanup.home() + "/Desktop/a.png";
    a.name = b.name = QStringLiteral("a.png");
    a.sizeBytes = b.sizeBytes = 5000;
    b.fileType = DuplicateFileType::hardlink;
    DuplicateGroup group;
    group.id = QStringLiteral("hash-2");
    group.fullHash = QStringLiteral("hash");
    group.files = {a, b};
    DuplicateScanResult result;
    result.groups = {group};
    result.scanDate = cleanup.clock.now();
    cleanup.storeDuplicateReport(result);
    cleanup.makeStores();
    DuplicateFinderView view(env());
    view.show();
    EXPECT_FALSE(cleanup.duplicates->isScanning());
    cleanup.duplicates->toggleExpanded(group.id);
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    DuplicateFileRow* link = view.card(group.id)->fileRow(b.id);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->note(), QStringLiteral("• Possible hard link - may share disk space"));
    link->checkbox()->click();
    EXPECT_TRUE(cleanup.duplicates->selectedFiles().empty());
}

TEST_F(DuplicateScreenTest, BusyFinderAndFailedMovesShowInTheStatusLine)
{
    makeTree();
    test::writeBytes(cleanup.home() + "/Desktop/report.pdf", test::patterned(9000, 1));
    cleanup.makeStores();
    DuplicateFinderView view(env());
    view.show();
    ASSERT_TRUE(test::waitDone(cleanup.duplicates->scanTask()));

    ASSERT_TRUE(cleanup.finder->tryBeginScan());  // another caller holds the finder
    view.scanChip()->click();
    ASSERT_TRUE(test::waitDone(cleanup.duplicates->scanTask()));
    cleanup.finder->endScan();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_EQ(view.statusText(), DuplicateStore::busyError());
    EXPECT_TRUE(view.statusIsWarning());

    // Two selected, one of them already gone: one moves, the failure stays visible through the rescan.
    view.scanChip()->click();
    ASSERT_TRUE(test::waitDone(cleanup.duplicates->scanTask()));
    EXPECT_FALSE(cleanup.duplicates->lastScanError().has_value());
    cleanup.duplicates->selectAllButKept();
    ASSERT_EQ(cleanup.duplicates->selectedFiles().size(), 2u);
    // Desktop and Documents rank alike: the newer Desktop copy is kept, the Documents one is a candidate.
    QFile::remove(cleanup.home() + "/Documents/report.pdf");
    cleanup.duplicates->requestDeletion();
    ASSERT_TRUE(test::waitDone(cleanup.duplicates->deletionTask()));
    ASSERT_TRUE(test::waitDone(cleanup.duplicates->scanTask()));
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    // The tab names the file and why, until the next scan.
    EXPECT_EQ(view.statusText(), QStringLiteral("1 file could not be moved to the Trash"));
    EXPECT_TRUE(view.statusDetailText().endsWith(QStringLiteral("/Documents/report.pdf (") +
                                                 QString::fromLocal8Bit(std::strerror(ENOENT)) + QLatin1Char(')')))
        << view.statusDetailText().toStdString();
    EXPECT_TRUE(view.statusIsWarning());
    if (const QString dir = screenshotFolder(); !dir.isEmpty()) saveShot(&view, dir, "i73-duplicates-failed-move");
}

TEST_F(DuplicateScreenTest, SettingsSheetFollowsTheStore)
{
    cleanup.makeStores();
    DuplicateSettingsView sheet(*cleanup.duplicates);
    EXPECT_EQ(sheet.size(), QSize(500, 450));
    EXPECT_TRUE(sheet.row(DuplicateScanMode::quick)->isSelected());
    sheet.row(DuplicateScanMode::full)->click();
    EXPECT_EQ(cleanup.duplicates->scanMode(), DuplicateScanMode::full);
    EXPECT_TRUE(sheet.row(DuplicateScanMode::full)->isSelected());
    EXPECT_FALSE(sheet.row(DuplicateScanMode::quick)->isSelected());
    cleanup.duplicates->setScanMode(DuplicateScanMode::quick);  // a change made elsewhere shows at once
    EXPECT_TRUE(sheet.row(DuplicateScanMode::quick)->isSelected());
}

// Long results: only the rows near the visible part of the page are built, and scrolling reuses them.
constexpr int kLongResult = 10000;

// Scrolls the page to its end (the end moves while estimated rows are measured) until `reached` holds.
template <class Reached> bool scrollToEndUntil(ScreenPage& page, Reached reached)
{
    return test::pumpUntil([&] {
        page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
        return reached();
    });
}

TEST_F(DuplicateScreenTest, TenThousandGroupsBuildOnlyTheCardsInView)
{
    DuplicateScanResult result;
    for (int i = 0; i < kLongResult; ++i) {
        DuplicateFile a, b;
        a.id = a.path = cleanup.home() + QStringLiteral("/Documents/f%1.bin").arg(i);
        b.id = b.path = cleanup.home() + QStringLiteral("/Downloads/f%1.bin").arg(i);
        a.name = b.name = QStringLiteral("f%1.bin").arg(i);
        a.sizeBytes = b.sizeBytes = 5000 + i;
        DuplicateGroup group;
        group.id = QStringLiteral("g%1").arg(i);
        group.fullHash = QStringLiteral("h%1").arg(i);
        group.files = {a, b};
        result.groups.push_back(group);
    }
    result.scanDate = cleanup.clock.now();
    cleanup.storeDuplicateReport(result);
    cleanup.makeStores();
    ASSERT_EQ(cleanup.duplicates->groups().size(), std::size_t(kLongResult));
    DuplicateFinderView view(env());
    view.resize(900, 800);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending() && view.card(QStringLiteral("g0")); }));
    test::pumpFor(20);
    EXPECT_FALSE(cleanup.duplicates->isScanning());
    VirtualRowsBase* rows = view.groupRows();
    EXPECT_LT(rows->builtRowCount(), 100);
    EXPECT_EQ(view.card(QStringLiteral("g9999")), nullptr);

    // The end of the list: its cards are built from the same few widgets.
    const QString lastId = QStringLiteral("g9999");
    ASSERT_TRUE(scrollToEndUntil(view, [&] { return view.card(lastId) != nullptr; }));
    EXPECT_EQ(view.card(QStringLiteral("g0")), nullptr);
    EXPECT_LT(rows->builtRowCount(), 100);

    // Expansion and selection come from the store and survive scrolling away and back.
    const QString lastFile = cleanup.home() + QStringLiteral("/Downloads/f9999.bin");
    if (!view.card(lastId)->isExpanded()) {
        view.card(lastId)->header()->click();
        ASSERT_TRUE(test::pumpUntil(
            [&] { return !view.refreshPending() && view.card(lastId) && view.card(lastId)->isExpanded(); }));
    }
    ASSERT_TRUE(scrollToEndUntil(view, [&] { return view.card(lastId) && view.card(lastId)->fileRow(lastFile); }));
    const int collapsedHeight = view.card(QStringLiteral("g9998")) ? view.card(QStringLiteral("g9998"))->height() : 0;
    EXPECT_GT(view.card(lastId)->height(), collapsedHeight);  // the open card gets its own height
    view.card(lastId)->fileRow(lastFile)->checkbox()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    ASSERT_EQ(cleanup.duplicates->selectedFiles().size(), 1u);
    EXPECT_EQ(view.removeButton()->title(), QStringLiteral("Remove 1"));

    view.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(test::pumpUntil([&] { return view.card(QStringLiteral("g0")) != nullptr; }));
    EXPECT_EQ(view.card(lastId), nullptr);
    ASSERT_TRUE(scrollToEndUntil(view, [&] { return view.card(lastId) && view.card(lastId)->fileRow(lastFile); }));
    EXPECT_TRUE(view.card(lastId)->isExpanded());
    EXPECT_LT(rows->builtRowCount(), 100);
}

TEST_F(CleanupScreensTest, TenThousandLeftoverGroupsBuildOnlyTheRowsInView)
{
    OrphanScanResult result;
    for (int i = 0; i < kLongResult; ++i) {
        OrphanLeftover l;
        l.bundleId = QStringLiteral("com.gone.app%1").arg(i, 5, 10, QLatin1Char('0'));
        l.path = l.id = test::leftoverFolder(L::caches, cleanup.home()) + QLatin1Char('/') + l.bundleId;
        l.sizeBytes = 20 * MiB;
        l.locationType = L::caches;
        l.lastModified = cleanup.clock.now().addDays(-100);
        result.allLeftovers.push_back(l);
    }
    result.totalSize = kLongResult * 20 * MiB;
    result.scanDate = cleanup.clock.now().addSecs(-3600);
    cleanup.storeLeftoverReport(result);
    cleanup.makeStores();
    AppLeftoversView view(env());
    view.resize(900, 800);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending() && view.sections().groupList; }));
    test::pumpFor(20);
    VirtualRowsBase* rows = view.groupRows();
    EXPECT_GT(rows->boundRowCount(), 0);
    EXPECT_LT(rows->builtRowCount(), 100);

    const QString lastId = QStringLiteral("com.gone.app09999");
    const QString lastPath = test::leftoverFolder(L::caches, cleanup.home()) + QLatin1Char('/') + lastId;
    ASSERT_TRUE(scrollToEndUntil(view, [&] { return view.groupRow(lastId) != nullptr; }));
    EXPECT_LT(rows->builtRowCount(), 100);
    if (!view.groupRow(lastId)->isExpanded()) view.groupRow(lastId)->chevron()->click();
    ASSERT_TRUE(scrollToEndUntil(view, [&] {
        return !view.refreshPending() && view.groupRow(lastId) && view.groupRow(lastId)->itemRow(lastPath);
    }));
    view.groupRow(lastId)->itemRow(lastPath)->checkbox()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    ASSERT_EQ(cleanup.leftovers->selectedOrphans().size(), 1u);

    // Away and back: a row filled from the pool shows the group's selection again.
    view.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(test::pumpUntil([&] { return view.groupRow(lastId) == nullptr; }));
    ASSERT_TRUE(scrollToEndUntil(view, [&] { return view.groupRow(lastId) != nullptr; }));
    EXPECT_TRUE(view.groupRow(lastId)->isExpanded());
    EXPECT_EQ(view.groupRow(lastId)->selectSymbol(), QStringLiteral("checkmark.circle.fill"));
}

}  // namespace
}  // namespace tc
