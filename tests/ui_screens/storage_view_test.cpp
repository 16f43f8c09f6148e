#include "ui/screens/storage/storage_view.h"

#include "core/l10n.h"
#include "platform/error_text.h"
#include "ui/design/button.h"
#include "ui/design/receipt_toast.h"

#include "tests/support/interface_language.h"
#include "tests/ui_screens/storage_fixtures.h"
#include "ui/screens/common/height_slide.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tc {
namespace {

QAbstractButton* buttonWithRole(QMessageBox* box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == role) return b;
    return nullptr;
}

class StorageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.publishDisk();
        window.resize(1000, 1200);
        view = new StorageView(world.environment(), world.services(), &window);
        view->resize(1000, 1200);
        window.show();
        ASSERT_TRUE(test::pumpUntil([&] { return !view->derivationPending(); }));
    }

    std::optional<ActionReceipt> waitForReceipt()
    {
        test::pumpUntil([&] { return view->receipts().current().has_value(); });
        return view->receipts().current();
    }

    const CleanableGroup& group(CleanableCategory category)
    {
        for (const CleanableGroup& g : view->cleanableGroups())
            if (g.category == category) return g;
        throw std::runtime_error("no group");
    }

    test::StorageWorld world;
    QWidget window;
    StorageView* view = nullptr;
};

TEST_F(StorageViewTest, SafeGroupGoesToTheTrashThroughACleanupJob)
{
    const CleanableGroup caches = group(CleanableCategory::caches);
    ASSERT_EQ(caches.items.size(), 2u);
    ASSERT_TRUE(view->groupRow(CleanableCategory::caches));
    view->groupRow(CleanableCategory::caches)->trashButton()->click();
    EXPECT_FALSE(view->groupDialog());  // safe: no confirmation
    const auto receipt = waitForReceipt();
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->actionTitle, QStringLiteral("Cleaning ") + label(CleanableCategory::caches));
    EXPECT_EQ(receipt->status, ActionReceiptStatus::success);
    EXPECT_EQ(receipt->totalImpact.itemsProcessed, 2);
    EXPECT_TRUE(receipt->undoAvailable);
    for (const CleanableItem& item : caches.items)
        EXPECT_FALSE(QFileInfo::exists(item.path)) << item.path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(world.dir.path() + QStringLiteral("/Trash/files/thumbnails")));
    // The job was listed as a cleanup job and completed.
    ASSERT_FALSE(world.jobs->jobs().empty());
    EXPECT_EQ(world.jobs->jobs().front().kind, JobKind::cleanup);
    EXPECT_EQ(world.jobs->jobs().front().title, receipt->actionTitle);
    EXPECT_EQ(world.jobs->jobs().front().state, JobState::completed);
    ASSERT_TRUE(test::pumpUntil([&] { return view->toast() != nullptr; }));

    // What moved leaves the list at once (no second clean of it can report "failed"), and a scan is asked for.
    ASSERT_TRUE(
        test::pumpUntil([&] { return !view->derivationPending() && !view->groupRow(CleanableCategory::caches); }));
    for (const CleanableGroup& g : view->cleanableGroups()) EXPECT_NE(g.category, CleanableCategory::caches);
    EXPECT_EQ(world.data.scanRequests, std::vector<bool>{true});
    // Publications of the old measurement keep it off the list, until a scan that began after the move ends.
    world.publishDisk();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending() && !view->derivationPending(); }));
    EXPECT_FALSE(view->groupRow(CleanableCategory::caches));
    world.data.setScanState(StorageScanState::scanning(QStringLiteral("s"), ScanPhase::fast, world.clock.now(), true));
    world.data.setScanState(StorageScanState::completed(QStringLiteral("s"), world.clock.now()));
    world.publishDisk();  // the folders were made again: the new measurement lists them
    ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending() && !view->derivationPending(); }));
    EXPECT_TRUE(view->groupRow(CleanableCategory::caches));
}

// The receipt's Undo puts the group's folders back, and the screen lists them again and asks for a new measure.
TEST_F(StorageViewTest, WhatTheUndoPutsBackIsListedAgain)
{
    const CleanableGroup caches = group(CleanableCategory::caches);
    view->groupRow(CleanableCategory::caches)->trashButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->toast() != nullptr && view->toast()->undoButton() != nullptr; }));
    ASSERT_TRUE(
        test::pumpUntil([&] { return !view->derivationPending() && !view->groupRow(CleanableCategory::caches); }));
    DSReceiptToast* toast = view->toast();
    toast->undoButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->toast() && view->toast() != toast; }));
    for (const CleanableItem& item : caches.items) EXPECT_TRUE(QFileInfo::exists(item.path)) << item.path.toStdString();
    ASSERT_TRUE(
        test::pumpUntil([&] { return !view->derivationPending() && view->groupRow(CleanableCategory::caches); }));
    EXPECT_EQ(world.data.scanRequests, (std::vector<bool>{true, true}));
}

// A clean whose folders could not be moved ends its job failed with the reason, never "Completed".
TEST_F(StorageViewTest, ACleanThatFailedEndsItsJobFailed)
{
    CleanableGroup caches = group(CleanableCategory::caches);
    for (const CleanableItem& item : caches.items) ASSERT_TRUE(QDir(item.path).removeRecursively());
    view->cleanGroup(caches);
    const auto receipt = waitForReceipt();
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->status, ActionReceiptStatus::failed);
    ASSERT_FALSE(world.jobs->jobs().empty());
    const Job& job = world.jobs->jobs().front();
    EXPECT_EQ(job.state, JobState::failed);
    ASSERT_TRUE(job.error);
    EXPECT_TRUE(job.error->startsWith(QStringLiteral("Nothing done: all 2 items failed"))) << job.error->toStdString();
    EXPECT_TRUE(job.error->contains(caches.items[0].name));
    // The toast names what was not done and why.
    ASSERT_TRUE(test::pumpUntil([&] { return view->toast() && view->toast()->failureLabel(); }));
    const QString failure = view->toast()->failureLabel()->text();
    EXPECT_TRUE(failure.contains(caches.items.front().name)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("no longer there"))) << failure.toStdString();
    // Nothing moved: the list keeps what it has.
    EXPECT_TRUE(view->groupRow(CleanableCategory::caches));
}

// A cache folder that became a link to a folder elsewhere goes as the link: the receipt counts what moved (the
// link's own size), not the size measured through it, and the folder it pointed to stays.
TEST_F(StorageViewTest, AReceiptCountsALinkedFolderAsTheLinkThatMoved)
{
    const CleanableGroup caches = group(CleanableCategory::caches);
    ASSERT_EQ(caches.items.size(), 2u);
    const CleanableItem& linked = caches.items[1];
    const QString elsewhere = world.dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir(linked.path).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, linked.path));

    view->cleanGroup(caches);
    const auto receipt = waitForReceipt();
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->totalImpact.itemsProcessed, 2);
    QFileInfo link(linked.path);
    EXPECT_FALSE(link.exists() || link.isSymLink());
    EXPECT_TRUE(QFileInfo(elsewhere).isDir());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(world.dir.path() + QStringLiteral("/Trash/files/") +
                                        QFileInfo(linked.path).fileName())
                          .constData(),
                      &st),
              0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const qint64 linkBytes = qint64(st.st_blocks) * 512;
    ASSERT_EQ(receipt->itemsAffected.size(), 2u);
    // Each item counts what its move measured: the plain folder its files, the link its own size.
    ASSERT_TRUE(receipt->itemsAffected[0].sizeBytes);
    EXPECT_LT(*receipt->itemsAffected[0].sizeBytes, caches.items[0].sizeBytes);  // not the scan's old figure
    EXPECT_EQ(receipt->itemsAffected[1].sizeBytes, std::optional<qint64>(linkBytes));
    EXPECT_EQ(receipt->totalImpact.bytesFreed, *receipt->itemsAffected[0].sizeBytes + linkBytes);
}

TEST_F(StorageViewTest, ReviewGroupAsksFirstAndCancelMovesNothing)
{
    const CleanableGroup dev = group(CleanableCategory::devTools);
    view->groupRow(CleanableCategory::devTools)->trashButton()->click();
    QMessageBox* box = view->groupDialog();
    ASSERT_TRUE(box);
    ASSERT_TRUE(view->pendingCleanGroup());
    EXPECT_EQ(box->text(), L10n::format(QStringLiteral("storage.clean.confirmGroupTitle"),
                                        {L10n::arg(label(CleanableCategory::devTools))}));
    // The destructive button is shown before Cancel.
    ASSERT_EQ(box->buttons().size(), 2);
    QAbstractButton* destructive = buttonWithRole(box, QMessageBox::DestructiveRole);
    QAbstractButton* cancel = buttonWithRole(box, QMessageBox::RejectRole);
    ASSERT_TRUE(destructive && cancel);
    test::pumpFor(20);
    EXPECT_LT(destructive->mapTo(box, QPoint(0, 0)).x(), cancel->mapTo(box, QPoint(0, 0)).x());
    EXPECT_EQ(destructive->text(),
              L10n::format(QStringLiteral("storage.clean.moveToTrash"), {L10n::arg(dev.formattedSize())}));
    buttonWithRole(box, QMessageBox::RejectRole)->click();
    test::pumpFor(50);
    EXPECT_FALSE(view->pendingCleanGroup());
    EXPECT_TRUE(world.jobs->jobs().empty());
    for (const CleanableItem& item : dev.items) EXPECT_TRUE(QFileInfo::exists(item.path));

    view->groupRow(CleanableCategory::devTools)->trashButton()->click();
    ASSERT_TRUE(view->groupDialog());
    buttonWithRole(view->groupDialog(), QMessageBox::DestructiveRole)->click();
    const auto receipt = waitForReceipt();
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->totalImpact.itemsProcessed, qint64(dev.items.size()));
    for (const CleanableItem& item : dev.items) EXPECT_FALSE(QFileInfo::exists(item.path));
}

TEST_F(StorageViewTest, AReviewItemAsksFirstAndADialogCloseWithItsSection)
{
    const CleanableGroup dev = group(CleanableCategory::devTools);
    auto* row = view->groupRow(CleanableCategory::devTools);
    row->header()->click();
    ASSERT_TRUE(row->isExpanded());
    ASSERT_EQ(row->itemRows().size(), dev.items.size());
    row->itemRows().front()->trashButton()->click();
    ASSERT_TRUE(view->itemDialog());
    ASSERT_TRUE(view->pendingDeleteItem());
    EXPECT_EQ(view->pendingDeleteItem()->path, dev.items.front().path);
    // The disk entry goes away: the section goes, and its dialog with it.
    world.data.setSnapshots({});
    test::pumpUntil([&] { return !view->refreshPending() && !view->derivationPending(); });
    test::pumpFor(20);
    EXPECT_FALSE(view->itemDialog());
    EXPECT_FALSE(view->pendingDeleteItem());
    EXPECT_TRUE(world.jobs->jobs().empty());
    EXPECT_TRUE(QFileInfo::exists(dev.items.front().path));
}

TEST_F(StorageViewTest, CleanAllMovesOnlySafeGroupsIntoOneReceipt)
{
    ASSERT_TRUE(view->cleanAllBanner()->isVisible());
    view->cleanAllBanner()->click();
    ASSERT_TRUE(view->cleanAllSheet());
    EXPECT_EQ(view->cleanAllSheet()->width(), 550);
    auto* confirm = view->cleanAllSheet()->findChild<DSButton*>(QStringLiteral("cleanAllConfirm"));
    ASSERT_TRUE(confirm);
    confirm->click();
    EXPECT_TRUE(view->isCleaningAllSafe());
    EXPECT_FALSE(view->cleanAllBanner()->isClickEnabled());
    const auto receipt = waitForReceipt();
    ASSERT_TRUE(receipt);
    EXPECT_FALSE(view->isCleaningAllSafe());
    EXPECT_EQ(receipt->actionTitle, L10n::string(QStringLiteral("storage.cleanAllSafe")));
    EXPECT_EQ(receipt->itemsAffected.size(), 2u);
    EXPECT_EQ(world.jobs->jobs().size(), 1u);  // one cleanup job, with its progress and Cancel
    for (const CleanableItem& item : group(CleanableCategory::devTools).items)
        EXPECT_TRUE(QFileInfo::exists(item.path));  // review tier untouched
}

TEST_F(StorageViewTest, HomeAndFoldersAboveItAreNeverMoved)
{
    // A snapshot that lists the home folder itself and its parent as cache folders. The engine offers only folders
    // strictly inside its home folder (here the fixture's folder, which holds the screen's home): the parent is
    // not offered, the home folder is refused when the group is cleaned, and the two real cache folders go.
    DiskTelemetry disk = world.disk();
    for (const QString& path : {world.home, QFileInfo(world.home).path()}) {
        FolderSize f;
        f.path = path;
        f.sizeBytes = 900'000'000;
        f.category = FolderCategory::cache;
        disk.largestFolders.push_back(f);
    }
    dashboard::SnapshotMap snapshots;
    snapshots.emplace(Domain::disk, disk);
    world.data.setSnapshots(std::move(snapshots));
    test::pumpUntil([&] { return !view->refreshPending() && !view->derivationPending(); });
    const CleanableGroup caches = group(CleanableCategory::caches);
    ASSERT_EQ(caches.items.size(), 3u);
    for (const CleanableItem& item : caches.items) EXPECT_NE(item.path, QFileInfo(world.home).path());
    view->cleanGroup(caches);
    const auto receipt = waitForReceipt();
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->status, ActionReceiptStatus::partialSuccess);
    EXPECT_EQ(receipt->totalImpact.itemsFailed, 1);
    EXPECT_TRUE(QFileInfo(world.home).isDir());
    EXPECT_EQ(world.trash->moves.load(), 2);  // the two real cache folders only
}

TEST_F(StorageViewTest, ChipsScanOpenSettingsAndReviewTheFocusWorkflow)
{
    const std::optional<QString> focus = view->mostRelevantWorkflowId();
    ASSERT_TRUE(focus);
    ASSERT_TRUE(view->chip(QStringLiteral("review-") + *focus));
    EXPECT_TRUE(view->chip(QStringLiteral("review-") + *focus)->isPrimaryStyle());
    EXPECT_FALSE(view->chip(QStringLiteral("scan-now"))->isPrimaryStyle());
    view->chip(QStringLiteral("scan-now"))->click();
    EXPECT_EQ(world.scan.scansStarted, 1);
    // While the scan runs the same chip cancels it.
    QuickActionChipView* scanChip = view->chip(QStringLiteral("scan-now"));
    const auto chipText = [&] { return view->chip(QStringLiteral("scan-now"))->findChild<DSText*>()->text(); };
    EXPECT_EQ(chipText(), L10n::string(QStringLiteral("actions.scan")));
    world.scan.scanning = true;
    world.scan.publish();
    test::pumpUntil([&] { return !view->refreshPending() && !view->derivationPending(); });
    EXPECT_EQ(view->chip(QStringLiteral("scan-now")), scanChip);
    EXPECT_EQ(chipText(), L10n::string(QStringLiteral("actions.cancel")));
    scanChip->click();
    EXPECT_EQ(world.scan.scansCancelled, 1);
    EXPECT_EQ(world.scan.scansStarted, 1);
    world.scan.scanning = false;
    world.scan.publish();
    test::pumpUntil([&] { return !view->refreshPending() && !view->derivationPending(); });
    EXPECT_EQ(chipText(), L10n::string(QStringLiteral("actions.scan")));
    view->chip(QStringLiteral("review-") + *focus)->click();
    EXPECT_EQ(view->expandedWorkflow(), focus);
    view->chip(QStringLiteral("review-") + *focus)->click();  // does not toggle
    EXPECT_EQ(view->expandedWorkflow(), focus);
    view->chip(QStringLiteral("storage-settings"))->click();
    EXPECT_TRUE(view->showingSettings());
    ASSERT_TRUE(view->settingsSheet());
    view->settingsSheet()->reject();
    EXPECT_FALSE(view->showingSettings());
}

TEST_F(StorageViewTest, PeriodPickerFadesToTheLastClickedPeriod)
{
    const auto button = [&](const char* period) {
        auto* box = view->findChild<ScreenBox*>(QStringLiteral("period-") + QLatin1String(period));
        EXPECT_NE(box, nullptr) << period;
        return box;
    };
    const auto label = [&](const char* period) { return button(period)->findChild<DSText*>(); };
    const DSColors colors = DSAppearance::shared().colors();
    SelectionFade* fade = view->periodFade();
    EXPECT_FALSE(fade->isRunning());
    EXPECT_EQ(label("7d")->color(), colors.textPrimary());

    button("30d")->click();
    EXPECT_EQ(view->selectedPeriod(), TimePeriod::thirtyDays);  // the figures follow at once
    ASSERT_TRUE(fade->isRunning());
    EXPECT_EQ(fade->animation()->duration(), 150);
    fade->animation()->setCurrentTime(75);
    EXPECT_NE(label("30d")->color(), colors.textPrimary());
    EXPECT_NE(label("30d")->color(), colors.textTertiary());
    button("1y")->click();
    EXPECT_EQ(view->selectedPeriod(), TimePeriod::oneYear);
    fade->finish();
    for (const char* period : {"7d", "30d", "6m", "1y"}) {
        const bool on = QLatin1String(period) == QLatin1String("1y");
        EXPECT_EQ(label(period)->color(), on ? colors.textPrimary() : colors.textTertiary()) << period;
        const std::optional<FrameSpec> look = button(period)->currentFrame();
        ASSERT_TRUE(look) << period;
        EXPECT_EQ(look->fill.alpha(), on ? colors.surfaceSecondary().alpha() : 0) << period;
    }
    view->setSelectedPeriod(TimePeriod::sevenDays);  // not a click: at once
    EXPECT_FALSE(fade->isRunning());
    EXPECT_EQ(label("7d")->color(), colors.textPrimary());
}

// In another interface language the picker shows that language's abbreviations, while the buttons keep their English
// names and the fade its English keys.
TEST_F(StorageViewTest, PeriodPickerShowsTheInterfaceLanguagesAbbreviations)
{
    const test::InterfaceLanguage german("de");
    QWidget germanWindow;
    auto* germanView = new StorageView(world.environment(), world.services(), &germanWindow);
    ASSERT_TRUE(test::pumpUntil([&] { return !germanView->derivationPending(); }));
    const DSColors colors = DSAppearance::shared().colors();
    const struct {
        const char* name;
        QString shown;
    } periods[] = {{"7d", QStringLiteral("7 T")},
                   {"30d", QStringLiteral("30 T")},
                   {"6m", QStringLiteral("6 Mon.")},
                   {"1y", QStringLiteral("1 J.")}};
    for (const auto& p : periods) {
        auto* box = germanView->findChild<ScreenBox*>(QStringLiteral("period-") + QLatin1String(p.name));
        ASSERT_NE(box, nullptr) << p.name;
        ASSERT_NE(box->findChild<DSText*>(), nullptr) << p.name;
        EXPECT_EQ(box->findChild<DSText*>()->text(), p.shown);
    }
    germanView->findChild<ScreenBox*>(QStringLiteral("period-1y"))->click();
    germanView->periodFade()->finish();
    EXPECT_EQ(germanView->selectedPeriod(), TimePeriod::oneYear);
    EXPECT_EQ(germanView->findChild<ScreenBox*>(QStringLiteral("period-1y"))->findChild<DSText*>()->color(),
              colors.textPrimary());
}

// One workflow open at a time: opening another slides the first closed and the new one open over 0.2 s; a
// cleanable group's item list slides the same way.
TEST_F(StorageViewTest, WorkflowAndGroupRowsSlideOpenAndClosed)
{
    view->toggleWorkflow(QStringLiteral("docker"));
    DetectedWorkflowRowView* docker = view->workflowRow(QStringLiteral("docker"));
    DetectedWorkflowRowView* xcode = view->workflowRow(QStringLiteral("xcode"));
    ASSERT_TRUE(docker && xcode);
    HeightSlide* dockerSlide = docker->detailSlide();
    EXPECT_EQ(dockerSlide->animation()->duration(), 200);
    ASSERT_TRUE(dockerSlide->isMoving());
    dockerSlide->animation()->setCurrentTime(100);

    view->toggleWorkflow(QStringLiteral("xcode"));
    EXPECT_EQ(view->expandedWorkflow(), QStringLiteral("xcode"));
    EXPECT_FALSE(dockerSlide->isOpen());
    EXPECT_TRUE(dockerSlide->isMoving());  // closing from halfway
    EXPECT_TRUE(xcode->detailSlide()->isMoving());
    dockerSlide->finish();
    xcode->detailSlide()->finish();
    QWidget* dockerDetail = docker->findChild<QWidget*>(QStringLiteral("workflowDetail"));
    QWidget* xcodeDetail = xcode->findChild<QWidget*>(QStringLiteral("workflowDetail"));
    ASSERT_TRUE(dockerDetail && xcodeDetail);
    EXPECT_TRUE(dockerDetail->isHidden());
    EXPECT_FALSE(xcodeDetail->isHidden());
    EXPECT_EQ(xcodeDetail->maximumHeight(), QWIDGETSIZE_MAX);

    // A redraw that toggles nothing (a new period) does not slide.
    view->setSelectedPeriod(TimePeriod::thirtyDays);
    EXPECT_FALSE(xcode->detailSlide()->isMoving());
    EXPECT_FALSE(xcodeDetail->isHidden());

    ASSERT_FALSE(view->cleanableGroups().empty());
    CleanableGroupRowView* group = view->groupRow(view->cleanableGroups().front().category);
    ASSERT_TRUE(group);
    auto* items = group->findChild<QWidget*>(QStringLiteral("groupItems"));
    EXPECT_TRUE(items->isHidden());
    group->toggle();
    EXPECT_TRUE(group->itemsSlide()->isMoving());
    EXPECT_FALSE(items->isHidden());
    group->toggle();
    group->itemsSlide()->finish();
    EXPECT_TRUE(items->isHidden());
}

TEST_F(StorageViewTest, CommandRowsRunCopyAndConfirm)
{
    view->toggleWorkflow(QStringLiteral("docker"));
    auto* docker = view->workflowRow(QStringLiteral("docker"));
    ASSERT_TRUE(docker);
    auto* prune = docker->commandRow(QStringLiteral("docker-system-prune"));
    auto* builder = docker->commandRow(QStringLiteral("docker-builder-prune"));
    ASSERT_TRUE(prune && builder);
    prune->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("docker system prune -f"));

    // The system prune asks first: Cancel runs nothing.
    prune->runButton()->click();
    ASSERT_TRUE(prune->confirmation());
    EXPECT_EQ(prune->state(), CommandRowState::confirming);
    buttonWithRole(prune->confirmation(), QMessageBox::RejectRole)->click();
    test::pumpFor(20);
    EXPECT_TRUE(world.commandsRun.empty());
    prune->runButton()->click();
    const int scansBefore = world.scan.scansStarted;
    buttonWithRole(prune->confirmation(), QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(test::pumpUntil([&] { return prune->state() == CommandRowState::finished; }));
    ASSERT_EQ(world.commandsRun.size(), 1u);
    EXPECT_EQ(world.commandsRun.front().id, QStringLiteral("docker-system-prune"));
    EXPECT_EQ(builder->state(), CommandRowState::idle);
    // What the command freed shows in the rows: the workflows are measured again.
    EXPECT_EQ(world.scan.scansStarted, scansBefore + 1);
}

TEST_F(StorageViewTest, DerivedDataAsksWithTheExactFolderAndDeletesOnlyAfterConfirming)
{
    view->toggleWorkflow(QStringLiteral("xcode"));
    auto* xcode = view->workflowRow(QStringLiteral("xcode"));
    ASSERT_TRUE(xcode && xcode->derivedDataBlock()->isVisible());
    xcode->derivedDataButton()->click();
    QMessageBox* box = view->derivedDataAlert();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("~/Library/Developer/Xcode/DerivedData")));
    buttonWithRole(box, QMessageBox::RejectRole)->click();
    test::pumpFor(20);
    EXPECT_TRUE(world.deletedDirectories.empty());
    xcode->derivedDataButton()->click();
    const int scansBefore = world.scan.scansStarted;
    buttonWithRole(view->derivedDataAlert(), QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->derivedDataAlert() != nullptr; }));
    ASSERT_EQ(world.deletedDirectories.size(), 1u);
    EXPECT_EQ(world.deletedDirectories.front(), world.home + QStringLiteral("/Library/Developer/Xcode/DerivedData"));
    EXPECT_EQ(view->derivedDataAlert()->objectName(), QStringLiteral("derivedDataResult"));
    EXPECT_EQ(world.scan.scansStarted, scansBefore + 1) << "the freed space shows after a new measure";
    view->derivedDataAlert()->reject();
}

TEST_F(StorageViewTest, DerivedDataThatCannotBeDeletedSaysWhy)
{
    world.deleteFailure = QStringLiteral("Permission denied: DerivedData/Build");
    view->toggleWorkflow(QStringLiteral("xcode"));
    view->workflowRow(QStringLiteral("xcode"))->derivedDataButton()->click();
    buttonWithRole(view->derivedDataAlert(), QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->derivedDataAlert() != nullptr; }));
    QMessageBox* result = view->derivedDataAlert();
    EXPECT_EQ(result->objectName(), QStringLiteral("derivedDataResult"));
    EXPECT_EQ(result->text(), L10n::string(QStringLiteral("storage.derivedDataCleanFailed")));
    EXPECT_EQ(result->informativeText(), world.deleteFailure);
    result->reject();
}

// What kept the removal reads in the interface language, while the recorded result keeps its English sentence.
TEST_F(StorageViewTest, DerivedDataThatIsRefusedSaysWhyInTheInterfaceLanguage)
{
    const test::InterfaceLanguage german("de");
    const QString folder = world.home + QStringLiteral("/Library/Developer/Xcode/DerivedData/Mounted");
    const struct {
        DeletionProblem problem;
        QString shown;
    } cases[] = {
        {{DeletionProblemKind::notABuildFolder, {}, 0},
         QStringLiteral("Nur ein bekannter Build-Ordner in Ihrem persönlichen Ordner kann gelöscht werden, und dies "
                        "ist keiner")},
        {{DeletionProblemKind::notAFolder, folder, 0}, QStringLiteral("Der Ordner ist nicht mehr da oder ist kein Ordner")},
        {{DeletionProblemKind::mountLeftInPlace, folder, 0},
         folder + QStringLiteral(" bleibt an seinem Ort: Dort ist etwas eingehängt, und dessen Inhalt gehört nicht "
                                 "zum Build-Ordner")},
    };
    view->toggleWorkflow(QStringLiteral("xcode"));
    for (const auto& c : cases) {
        world.deleteProblem = c.problem;
        view->workflowRow(QStringLiteral("xcode"))->derivedDataButton()->click();
        buttonWithRole(view->derivedDataAlert(), QMessageBox::DestructiveRole)->click();
        ASSERT_TRUE(test::pumpUntil([&] {
            return view->derivedDataAlert() && view->derivedDataAlert()->objectName() == "derivedDataResult";
        }));
        QMessageBox* result = view->derivedDataAlert();
        EXPECT_EQ(result->text(), QStringLiteral("Derived Data konnte nicht gelöscht werden"));
        EXPECT_EQ(result->informativeText(), c.shown);
        EXPECT_NE(c.problem.text(), c.shown);
        result->reject();
        test::pumpFor(10);
    }
}

TEST_F(StorageViewTest, ToastTapHidesTheReceipt)
{
    ActionReceipt receipt;
    receipt.actionTitle = QStringLiteral("Cleaning");
    view->showReceipt(receipt);
    ASSERT_TRUE(test::pumpUntil([&] { return view->toast() != nullptr; }));
    view->toast()->click();
    EXPECT_FALSE(view->receipts().current());
}

// A cache that a tool's variable put on one of the user's own places is listed with the reason, and never offered:
// no group, no quick win, nothing counted as safe.
TEST(StorageViewUserPlaces, ACacheThatIsAUserFolderIsListedWithTheReasonAndNeverOffered)
{
    test::StorageWorld world;
    DiskTelemetry disk = world.disk();
    auto npm = std::make_shared<DetectedWorkflow>(*disk.detectedWorkflows.front());
    ASSERT_EQ(npm->id, QStringLiteral("nodejs"));
    const QString npmPath = npm->sources.front().path;
    npm->sources.front().userPlace = UserPlace{UserPlaceKind::userFolder, world.home + QStringLiteral("/Documents")};
    disk.detectedWorkflows.front() = npm;
    dashboard::SnapshotMap snapshots;
    snapshots.emplace(Domain::disk, disk);
    world.data.setSnapshots(std::move(snapshots));
    QWidget window;
    window.resize(1000, 1200);
    auto* view = new StorageView(world.environment(), world.services(), &window);
    view->resize(1000, 1200);
    window.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->derivationPending(); }));

    for (const CleanableGroup& g : view->cleanableGroups())
        for (const CleanableItem& item : g.items) EXPECT_NE(item.path, npmPath);
    for (const QuickWin& win : view->storageQuickWins())
        for (const AffectedItem& item : win.affectedItems) EXPECT_NE(item.path, std::optional<QString>(npmPath));

    view->toggleWorkflow(QStringLiteral("nodejs"));
    DetectedWorkflowRowView* row = view->workflowRow(QStringLiteral("nodejs"));
    ASSERT_TRUE(row);
    WorkflowSourceRowView* source = row->sourceRow(npm->sources.front().id);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->userPlaceText(),
              L10n::format(QStringLiteral("storage.userPlace.userFolder"), {L10n::arg(QStringLiteral("~/Documents"))}));
}

}  // namespace
}  // namespace tc
