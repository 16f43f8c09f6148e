// Every question the screens ask before removing, moving to the Trash, resetting or quitting something: each is
// opened as a user would open it, then answered from the keyboard. Enter (on either key) and Escape must leave
// everything as it was.

#include "ui/design/button.h"
#include "ui/design/confirmation.h"
#include "ui/design/keyboard_focus.h"
#include "ui/design/preflight_view.h"
#include "ui/screens/cleanup/duplicates_view.h"
#include "ui/screens/cleanup/leftovers_view.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/profiles/profiles_view.h"
#include "ui/screens/storage/storage_breakdown_view.h"
#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/storage/storage_history_sheet.h"
#include "ui/screens/storage/storage_rows.h"
#include "ui/screens/storage/storage_view.h"
#include "ui/screens/system/performance_view.h"

#include "diagnosis/profiles/profile_manager.h"
#include "storage/stores/disk_usage_store.h"
#include "storage/stores/full_disk_access_gate.h"
#include "tests/ui_screens/cleanup_fixtures.h"
#include "tests/ui_screens/growth_fixtures.h"
#include "tests/ui_screens/screen_fixture_data.h"
#include "tests/ui_screens/storage_fixtures.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tc {
namespace {

constexpr qint64 MiB = 1048576;

// One open question and a look at what it guards.
struct Scene {
    virtual ~Scene() = default;
    // Builds the screen and opens its question (fatal failures stop the case).
    virtual void open() = 0;
    // The question as it is open now.
    virtual QDialog* dialog() const = 0;
    // True while nothing the question guards has happened.
    virtual bool untouched() const = 0;
};

// ---- Cleanup ----

struct CleanupScene : Scene {
    test::ScreenWorld world;
    test::CleanupWorld cleanup;
    ScreenEnvironment env()
    {
        ScreenEnvironment e = world.environment();
        cleanup.fill(e);
        return e;
    }
    // One stored leftover (an orphan, or data of an installed application) in the temporary home.
    OrphanLeftover storeLeftover(OrphanClassification classification,
                                 LeftoverLocationType location = LeftoverLocationType::caches)
    {
        OrphanLeftover l;
        l.bundleId = QStringLiteral("com.gone.viewer");
        l.path = l.id = test::leftoverFolder(location, cleanup.home()) + "/com.gone.viewer";
        l.sizeBytes = 20 * MiB;
        l.locationType = location;
        l.lastModified = cleanup.clock.now().addDays(-100);
        l.classification = std::move(classification);
        test::writeBytes(l.path, QByteArray(16, 'x'));
        OrphanScanResult result;
        result.allLeftovers = {l};
        result.totalSize = l.sizeBytes;
        result.scanDate = cleanup.clock.now().addSecs(-3600);
        cleanup.storeLeftoverReport(result);
        cleanup.makeStores();
        return l;
    }
    bool nothingMoved() const
    {
        test::pumpFor(20);
        return cleanup.trash.moved().isEmpty();
    }
};

struct DuplicateDeletion : CleanupScene {
    std::unique_ptr<DuplicateFinderView> view;
    void open() override
    {
        const QString home = cleanup.home();
        test::writeBytes(home + "/Documents/report.pdf", test::patterned(9000, 1), cleanup.clock.now().addDays(-5));
        test::writeBytes(home + "/Downloads/report.pdf", test::patterned(9000, 1), cleanup.clock.now().addDays(-1));
        cleanup.makeStores();
        view = std::make_unique<DuplicateFinderView>(env());
        view->show();
        ASSERT_TRUE(test::waitDone(cleanup.duplicates->scanTask()));
        cleanup.duplicates->selectAllButKept();
        ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
        view->removeButton()->click();
        ASSERT_TRUE(view->deleteConfirmation());
    }
    QDialog* dialog() const override { return view->deleteConfirmation(); }
    bool untouched() const override { return nothingMoved() && cleanup.duplicates->selectedFiles().size() == 1; }
};

// The leftovers screen, shown with one stored leftover selected.
struct LeftoverScene : CleanupScene {
    std::unique_ptr<AppLeftoversView> view;
    void showSelected(const OrphanLeftover& item)
    {
        view = std::make_unique<AppLeftoversView>(env());
        view->show();
        cleanup.leftovers->toggleSelection(item);
    }
    bool untouched() const override { return nothingMoved(); }
};

struct LeftoverDeletion : LeftoverScene {
    void open() override
    {
        showSelected(storeLeftover(OrphanClassification::confirmedOrphan()));
        ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
        view->deleteButton()->click();
        ASSERT_TRUE(view->deleteConfirmation());
    }
    QDialog* dialog() const override { return view->deleteConfirmation(); }
};

// A removed program's settings (not its caches): always the stronger question.
struct LeftoverProgramData : LeftoverScene {
    void open() override
    {
        showSelected(storeLeftover(OrphanClassification::confirmedOrphan(), LeftoverLocationType::preferences));
        ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
        view->deleteButton()->click();
        ASSERT_TRUE(test::pumpUntil([&] { return view->riskyAlert() != nullptr; }));
    }
    QDialog* dialog() const override { return view->riskyAlert(); }
};

struct LeftoverOfInstalledApp : LeftoverScene {
    void open() override
    {
        showSelected(storeLeftover(OrphanClassification::helperOfInstalledApp(QStringLiteral("com.app"))));
        cleanup.leftovers->requestDeletion();  // asks the screen for the stronger question
        ASSERT_TRUE(test::pumpUntil([&] { return view->riskyAlert() != nullptr; }));
    }
    QDialog* dialog() const override { return view->riskyAlert(); }
};

struct LeftoverSettingsReset : CleanupScene {
    std::unique_ptr<LeftoverSettingsView> sheet;
    void open() override
    {
        cleanup.makeStores();
        cleanup.leftovers->addExcludedPrefix(QStringLiteral("org.mine."));
        sheet = std::make_unique<LeftoverSettingsView>(*cleanup.leftovers);
        sheet->show();
        sheet->resetButton()->click();
        ASSERT_TRUE(sheet->resetConfirmation());
    }
    QDialog* dialog() const override { return sheet->resetConfirmation(); }
    bool untouched() const override
    {
        return cleanup.leftovers->settings().excludedPrefixes.contains(QStringLiteral("org.mine."));
    }
};

// ---- Storage ----

class GrantedAccess final : public FullDiskAccessGate {
public:
    std::optional<bool> cached() const override { return true; }
    std::function<bool()> prober() const override
    {
        return [] { return true; };
    }
    void remember(bool) override {}
    bool ensure(const QString&) override { return true; }
};

struct BreakdownTrash : Scene {
    test::TempDir dir;
    QString home = dir.path() + "/home";
    QString folder = home + "/Movies";
    ReportsFolder reports{dir.path() + "/reports"};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(Clock::system());
    GrantedAccess gate;
    test::FixtureTrash trash{dir.path() + "/Trash"};
    std::unique_ptr<DiskUsageStore> store;
    std::unique_ptr<StorageBreakdownView> view;
    void open() override
    {
        QDir().mkpath(folder);
        DiskUsageReport r;
        r.totalBytes = 10'000'000'000;
        r.freeBytes = 2'000'000'000;
        r.scannedBytes = 6'000'000'000;
        r.categories = {{DiskCategory::media, 4'000'000'000}};
        r.topFolders = {{folder, "Movies", 4'000'000'000, true, DiskCategory::media}};
        r.finishedAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(reports.write(reports.fileURL("storage"), r.toJson()));
        store = std::make_unique<DiskUsageStore>(DiskUsageStore::Dependencies{jobs.get(),
                                                                              &gate,
                                                                              reports,
                                                                              home,
                                                                              [](const QString&) {
                                                                                  return VolumeSpace{1000, 0, 1000};
                                                                              },
                                                                              {},
                                                                              [](const QString& k) { return k; }});
        ASSERT_TRUE(test::pumpUntil([&] { return store->isLoaded(); }));
        view = std::make_unique<StorageBreakdownView>(BreakdownServices{store.get(), &gate, &trash, nullptr, home});
        view->show();
        ASSERT_TRUE(view->folderRow(folder));
        view->folderRow(folder)->trashButton()->click();
        ASSERT_TRUE(view->trashDialog());
    }
    QDialog* dialog() const override { return view->trashDialog(); }
    bool untouched() const override
    {
        test::pumpFor(20);
        return trash.moves.load() == 0 && QFileInfo::exists(folder) && view->pendingMoves() == 0;
    }
};

struct GrowthScene : Scene {
    test::GrowthWorld world;
    std::unique_ptr<StorageGrowthView> view;
    ~GrowthScene() override
    {
        test::pumpUntil([&] { return !world.jobs->hasActiveJobs(); }, 20000);
    }
};

struct GrowthTrash : GrowthScene {
    QString folder;
    void open() override
    {
        folder = world.makeFolder("Movies/Old");
        StorageCategoryFile file;
        file.path = folder;
        file.sizeBytes = 3'000'000'000;
        file.isDirectory = true;
        world.seedCategories({{"media", 10'000'000'000}}, {{"media", {file}}});
        view = std::make_unique<StorageGrowthView>(world.growthEnvironment());
        view->show();
        view->requestTrash(file, QStringLiteral("media"));
        ASSERT_TRUE(view->trashDialog());
    }
    QDialog* dialog() const override { return view->trashDialog(); }
    bool untouched() const override
    {
        test::pumpFor(20);
        return QFileInfo::exists(folder) && view->pendingMoves() == 0;
    }
};

struct HistoryDeletion : GrowthScene {
    QPointer<StorageHistorySheet> sheet;
    ~HistoryDeletion() override
    {
        if (sheet) sheet->close();
    }
    void open() override
    {
        world.recordHistory(3, 380, 1);
        view = std::make_unique<StorageGrowthView>(world.growthEnvironment());
        view->showHistory();
        sheet = qobject_cast<StorageHistorySheet*>(view->historySheet());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test::pumpUntil([&] { return sheet->viewModel().allEntries().size() == 3; }));
        sheet->selectAll()->click();
        sheet->deleteButton()->click();
        ASSERT_TRUE(sheet->confirmation());
    }
    QDialog* dialog() const override { return sheet ? sheet->confirmation() : nullptr; }
    bool untouched() const override
    {
        test::pumpFor(20);
        return world.volumeHistory->loadHistory().size() == 3u;
    }
};

struct StorageScene : Scene {
    test::StorageWorld world;
    QWidget window;
    StorageView* view = nullptr;
    std::vector<QString> guarded;  // folders that must still exist
    void makeView()
    {
        world.publishDisk();
        window.resize(1000, 1200);
        view = new StorageView(world.environment(), world.services(), &window);
        view->resize(1000, 1200);
        window.show();
        ASSERT_TRUE(test::pumpUntil([&] { return !view->derivationPending(); }));
    }
    const CleanableGroup* group(CleanableCategory category) const
    {
        for (const CleanableGroup& g : view->cleanableGroups())
            if (g.category == category) return &g;
        return nullptr;
    }
    bool untouched() const override
    {
        test::pumpFor(20);
        for (const QString& path : guarded)
            if (!QFileInfo::exists(path)) return false;
        return world.jobs->jobs().empty() && world.commandsRun.empty() && world.deletedDirectories.empty() &&
               !view->receipts().current() && !view->isCleaningAllSafe();
    }
};

struct StorageGroupTrash : StorageScene {
    void open() override
    {
        makeView();
        const CleanableGroup* dev = group(CleanableCategory::devTools);
        ASSERT_TRUE(dev);
        for (const CleanableItem& item : dev->items) guarded.push_back(item.path);
        view->groupRow(CleanableCategory::devTools)->trashButton()->click();
        ASSERT_TRUE(view->groupDialog());
    }
    QDialog* dialog() const override { return view->groupDialog(); }
};

struct StorageQuickWin : StorageScene {
    void open() override
    {
        makeView();
        ASSERT_FALSE(view->storageQuickWins().empty());
        const QuickWin win = view->storageQuickWins().front();
        for (const AffectedItem& item : win.affectedItems)
            if (item.path) guarded.push_back(*item.path);
        view->showPreflight(win);
        ASSERT_TRUE(test::pumpUntil([&] { return view->preflightSheet() != nullptr; }));
    }
    QDialog* dialog() const override { return view->preflightSheet(); }
};

struct StorageItemTrash : StorageScene {
    void open() override
    {
        makeView();
        const CleanableGroup* dev = group(CleanableCategory::devTools);
        ASSERT_TRUE(dev && !dev->items.empty());
        guarded.push_back(dev->items.front().path);
        view->requestDeleteItem(dev->items.front());
        ASSERT_TRUE(view->itemDialog());
    }
    QDialog* dialog() const override { return view->itemDialog(); }
};

struct StorageCleanAll : StorageScene {
    void open() override
    {
        makeView();
        const CleanableGroup* caches = group(CleanableCategory::caches);
        ASSERT_TRUE(caches);
        for (const CleanableItem& item : caches->items) guarded.push_back(item.path);
        view->openCleanAllSheet();
        ASSERT_TRUE(view->cleanAllSheet());
    }
    QDialog* dialog() const override { return view->cleanAllSheet(); }
};

struct StorageDerivedData : StorageScene {
    void open() override
    {
        makeView();
        view->toggleWorkflow(QStringLiteral("xcode"));
        auto* xcode = view->workflowRow(QStringLiteral("xcode"));
        ASSERT_TRUE(xcode);
        xcode->derivedDataButton()->click();
        ASSERT_TRUE(view->derivedDataAlert());
    }
    QDialog* dialog() const override { return view->derivedDataAlert(); }
};

struct StorageCommand : StorageScene {
    ApprovedCommandRowView* prune = nullptr;
    void open() override
    {
        makeView();
        view->toggleWorkflow(QStringLiteral("docker"));
        auto* docker = view->workflowRow(QStringLiteral("docker"));
        ASSERT_TRUE(docker);
        prune = docker->commandRow(QStringLiteral("docker-system-prune"));
        ASSERT_TRUE(prune);
        prune->runButton()->click();
        ASSERT_TRUE(prune->confirmation());
    }
    QDialog* dialog() const override { return prune->confirmation(); }
};

// ---- Quits and resets ----

struct ApplicationQuit : Scene {
    test::ScreenWorld world;
    QWidget window;
    ApplicationsView* view = nullptr;
    bool quitAsked = false;
    void open() override
    {
        world.data.setSnapshots(test::busySnapshots(world.clock.now()));
        window.resize(1000, 900);
        view = new ApplicationsView(world.environment(), &window);
        view->resize(1000, 900);
        window.show();
        QObject::connect(view, &ApplicationsView::quitRequested, [this] { quitAsked = true; });
        const auto heavy = view->findChildren<ScreenBox*>("heavyAppRow");
        ASSERT_FALSE(heavy.isEmpty());
        ScreenBox* quit = heavy.front()->findChild<ScreenBox*>("quitButton");
        ASSERT_TRUE(quit);
        quit->click();
        ASSERT_TRUE(view->sheet());
    }
    QDialog* dialog() const override { return view->sheet(); }
    bool untouched() const override
    {
        test::pumpFor(50);
        return !quitAsked && world.terminator.requested().empty();
    }
};

struct ProcessQuit : Scene {
    test::ScreenWorld world;
    QWidget window;
    PerformanceView* view = nullptr;
    void open() override
    {
        world.workspace.setRunningApplications({WorkspaceApplication{101, "Browser", "org.example.Browser", {}}});
        world.data.setSnapshots(test::busySnapshots(world.clock.now()));
        window.resize(1000, 1200);
        view = new PerformanceView(world.environment(), &window);
        view->resize(1000, 1200);
        window.show();
        view->expandTopConsumers();
        test::pumpFor(20);
        const auto cpu = std::get<CPUTelemetry>(world.data.snapshots().at(Domain::cpu));
        TopProcessRowView* row = view->processRow(QStringLiteral("cpu"), cpu.topProcesses.front().pid);
        ASSERT_TRUE(row);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(row, &enter);
        ASSERT_TRUE(row->quitButton());
        static_cast<ScreenBox*>(row->quitButton())->click();
        ASSERT_TRUE(test::pumpUntil([&] { return view->sheet() != nullptr; }));
    }
    QDialog* dialog() const override { return view->sheet(); }
    bool untouched() const override
    {
        test::pumpFor(50);
        return world.terminator.requested().empty();
    }
};

struct ProfileReset : Scene {
    test::ScreenWorld world;
    QWidget window;
    ProfilesView* view = nullptr;
    void open() override
    {
        UserProfile mine = UserProfile::customTemplate();
        mine.id = "custom-A";
        mine.name = "Mine";
        mine.expectedCacheSizeGB = 80;
        world.profiles->updateCustomProfile(mine);
        view = new ProfilesView(world.environment(), &window);
        window.show();
        view->openEditor("custom-A");
        ASSERT_TRUE(view->editor());
        view->editor()->requestReset();
        ASSERT_TRUE(view->editor()->resetAlert());
    }
    QDialog* dialog() const override { return view->editor() ? view->editor()->resetAlert() : nullptr; }
    bool untouched() const override { return world.profiles->customProfile("custom-A")->expectedCacheSizeGB == 80; }
};

struct Case {
    const char* name;
    const char* shot;  // the screenshot's file name
    std::function<std::unique_ptr<Scene>()> make;
};

template <class S> Case scene(const char* name, const char* shot)
{
    return {name, shot, [] { return std::unique_ptr<Scene>(std::make_unique<S>()); }};
}

const std::vector<Case>& everyConfirmation()
{
    static const std::vector<Case> cases{
        scene<DuplicateDeletion>("duplicates: move the selection to the Trash", "duplicates-delete"),
        scene<LeftoverDeletion>("leftovers: move the selection to the Trash", "leftovers-delete"),
        scene<LeftoverOfInstalledApp>("leftovers: data of an installed application", "leftovers-installed-app"),
        scene<LeftoverProgramData>("leftovers: settings of a removed application", "leftovers-program-data"),
        scene<LeftoverSettingsReset>("leftover settings: reset to defaults", "leftover-settings-reset"),
        scene<BreakdownTrash>("storage breakdown: move a listed folder to the Trash", "breakdown-trash"),
        scene<GrowthTrash>("storage growth: move a category's file to the Trash", "growth-trash"),
        scene<HistoryDeletion>("storage history: delete entries", "history-delete"),
        scene<StorageGroupTrash>("storage: move a review group to the Trash", "storage-group"),
        scene<StorageItemTrash>("storage: move one item to the Trash", "storage-item"),
        scene<StorageQuickWin>("storage: a quick win's pre-flight", "storage-quick-win"),
        scene<StorageCleanAll>("storage: clean all safe", "storage-clean-all"),
        scene<StorageDerivedData>("storage: delete the build cache folder", "storage-derived-data"),
        scene<StorageCommand>("storage: run a clean-up command", "storage-command"),
        scene<ApplicationQuit>("applications: quit", "applications-quit"),
        scene<ProcessQuit>("performance: quit", "performance-quit"),
        scene<ProfileReset>("profile editor: reset", "profile-reset"),
    };
    return cases;
}

void press(QDialog* dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    if (!target->isVisible()) return;
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &up);
}

struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
};

TEST(DestructiveConfirmations, EnterAndEscapeLeaveEverythingAsItWas)
{
    const Key keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                        {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    for (const Case& c : everyConfirmation()) {
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(c.name) + ", " + k.name);
            std::unique_ptr<Scene> s = c.make();
            s->open();
            if (::testing::Test::HasFatalFailure()) return;
            QPointer<QDialog> dialog = s->dialog();
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->property(kConfirmationProperty).toBool()) << "not made by the shared confirmation";
            ASSERT_TRUE(dialog->isVisible());
            press(dialog, k.key, k.modifiers);
            EXPECT_TRUE(test::pumpUntil([&] { return !dialog || !dialog->isVisible(); })) << "the question stayed open";
            EXPECT_TRUE(s->untouched());
        }
    }
}

// The confirming button of a question (named "confirm") or of a sheet (marked by guardConfirmationSheet).
QWidget* confirmButton(QDialog* dialog)
{
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->property(kConfirmButtonProperty).toBool()) return w;
    return dialog->findChild<QAbstractButton*>(QStringLiteral("confirm"));
}

// Every key a hand can slip onto: Return, Enter and Space with every mix of Shift, Ctrl, Alt, Meta and the keypad,
// on every question, with the focus where the question puts it and on the confirming button. None goes ahead;
// none but the plain keys does anything at all. Then the plain key closes the question without going ahead:
// Space presses Cancel where the question put the focus, Return is Cancel even on the confirming button.
TEST(DestructiveConfirmations, NoKeyWithAModifierConfirms)
{
    const Qt::KeyboardModifier modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier,
                                              Qt::KeypadModifier};
    for (const Case& c : everyConfirmation()) {
        for (const bool onConfirm : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (onConfirm ? ", focus on the confirming button" : ", focus as opened"));
            std::unique_ptr<Scene> s = c.make();
            s->open();
            if (::testing::Test::HasFatalFailure()) return;
            QPointer<QDialog> dialog = s->dialog();
            ASSERT_TRUE(dialog && dialog->isVisible());
            QWidget* confirm = confirmButton(dialog);
            ASSERT_TRUE(confirm) << "no confirming button found";
            if (onConfirm) {
                confirm->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(dialog->focusWidget(), confirm);
            }
            for (int mask = 1; mask < 32; ++mask) {
                Qt::KeyboardModifiers held;
                for (int bit = 0; bit < 5; ++bit)
                    if (mask & (1 << bit)) held |= modifiers[bit];
                for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space)}) {
                    // The keypad's own Enter key is plain Enter (the test above).
                    if (key != Qt::Key_Space && held == Qt::KeypadModifier) continue;
                    press(dialog, key, held);
                    ASSERT_TRUE(dialog && dialog->isVisible())
                        << "key " << key << " with modifiers " << mask << " closed the question";
                }
            }
            EXPECT_TRUE(s->untouched());
            press(dialog, onConfirm ? Qt::Key_Return : Qt::Key_Space);
            EXPECT_TRUE(test::pumpUntil([&] { return !dialog || !dialog->isVisible(); })) << "the question stayed open";
            EXPECT_TRUE(s->untouched());
        }
    }
}

// Every question in both appearances, and what a failed move to the Trash shows, for a person to look at when
// TC_SCREENSHOT_DIR names a folder.
TEST(DestructiveConfirmations, Screenshots)
{
    const QString dir = screenshotFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    inBothAppearances([&](const QString& suffix) {
        for (const Case& c : everyConfirmation()) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<Scene> s = c.make();
            s->open();
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            test::pumpFor(30);
            saveShot(s->dialog(), dir, QStringLiteral("confirm-") + QLatin1String(c.shot) + suffix);
            s->dialog()->reject();
        }

        BreakdownTrash failed;
        failed.trash.refuse = true;
        failed.open();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        failed.view->trashDialog()->findChild<QPushButton*>("confirm")->click();
        ASSERT_TRUE(test::pumpUntil([&] { return failed.view->pendingMoves() == 0; }));
        // The section as it sits on its page: at the top of a column on the page's background.
        QWidget page;
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
        page.setPalette(palette);
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        failed.view->setParent(&page);
        column->addWidget(failed.view.get());
        column->addStretch(1);
        page.resize(800, 900);
        page.show();
        test::pumpFor(30);
        saveShot(&page, dir, QStringLiteral("breakdown-trash-failed") + suffix);
        failed.view->setParent(nullptr);
    });
}

// Every question is drawn in the appearance in force, with the palette the application puts in force with it: dark
// in the dark appearance, light in the light one (its top-left corner, clear of text and buttons).
TEST(DestructiveConfirmations, EveryQuestionIsDrawnInTheAppearanceInForce)
{
    inBothAppearances([&](const QString& suffix) {
        const bool dark = suffix == QLatin1String("-dark");
        for (const Case& c : everyConfirmation()) {
            SCOPED_TRACE(std::string(c.name) + suffix.toStdString());
            std::unique_ptr<Scene> s = c.make();
            s->open();
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            const QColor corner = s->dialog()->grab().toImage().pixelColor(3, 3);
            if (dark)
                EXPECT_LT(corner.lightness(), 90) << corner.name().toStdString();
            else
                EXPECT_GT(corner.lightness(), 200) << corner.name().toStdString();
            s->dialog()->reject();
        }
    });
}

// A question made any other way would escape the walk above: only the shared confirmation adds a destructive
// button or picks a default button.
// Every question shows the names in it as plain text: a file called "<a href=x>y</a>" or "<b>z</b>" shows its
// brackets, and no link in a question is live.
TEST(DestructiveConfirmations, EveryQuestionShowsItsTextsAsPlainText)
{
    for (const Case& c : everyConfirmation()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Scene> s = c.make();
        s->open();
        if (::testing::Test::HasFatalFailure()) return;
        QPointer<QDialog> dialog = s->dialog();
        ASSERT_TRUE(dialog);
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            if (!qobject_cast<QMessageBox*>(dialog.data())) continue;  // a sheet draws its own texts
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            EXPECT_FALSE(label->openExternalLinks()) << label->text().toStdString();
        }
    }
}

// Every message box of the program shows outside text as it stands: each source file that makes one also makes its
// texts plain (showTextsAsPlain, or the shared confirmation, which does).
TEST(DestructiveConfirmations, EveryMessageBoxMakesItsTextsPlain)
{
    QStringList offenders;
    for (const char* area : {"/ui", "/app"}) {
        QDirIterator it(QStringLiteral(TC_SOURCE_DIR) + QLatin1String(area), {"*.cpp"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray text = file.readAll();
            if (text.contains("new QMessageBox") && !text.contains("showTextsAsPlain(")) offenders << path;
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

TEST(DestructiveConfirmations, OnlyTheSharedConfirmationMakesThem)
{
    QStringList offenders;
    for (const char* area : {"/ui", "/app"}) {
        QDirIterator it(QStringLiteral(TC_SOURCE_DIR) + QLatin1String(area), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("/ui/design/confirmation.cpp"))) continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray text = file.readAll();
            if (text.contains("QMessageBox::DestructiveRole")) offenders << path;
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

// Every question takes the keyboard focus when it is shown, on Cancel, also where the window manager leaves the focus
// on the window below (a sheet opened again under a window manager that prevents focus stealing did not take it):
// here the window below is made active again at once, as such a manager does.
TEST(DestructiveConfirmations, EveryQuestionTakesTheFocusWhenShown)
{
    DSKeyboardFocus::install();
    for (const Case& c : everyConfirmation()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Scene> s = c.make();
        s->open();
        if (::testing::Test::HasFatalFailure()) return;
        QPointer<QDialog> dialog = s->dialog();
        ASSERT_TRUE(dialog);
        QWidget* below = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        ASSERT_TRUE(below);
        QApplication::setActiveWindow(below);
        EXPECT_TRUE(test::pumpUntil([&] { return dialog && QApplication::activeWindow() == dialog; }, 2000))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
        ASSERT_TRUE(dialog);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused && dialog->isAncestorOf(focused)) << (focused ? focused->objectName().toStdString() : "");
        dialog->close();
        test::pumpFor(20);
    }
}

}  // namespace
}  // namespace tc
