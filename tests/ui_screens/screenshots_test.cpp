// Renders the three screens with fixture data in both appearances when TC_SCREENSHOT_DIR names a folder
// (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "tests/support/screenshots.h"
#include "tests/support/storage_screen_fakes.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"
#include "ui/screens/common/height_slide.h"
#include "ui/screens/common/tab_bar.h"
#include "ui/screens/storage/storage_hub_view.h"
#include "ui/screens/storage/storage_settings_view.h"
#include "ui/screens/storage/storage_view.h"

#include "core/logger.h"
#include "core/permissions/permission_platform.h"
#include "storage/scan_persistence.h"
#include "storage/source_registry.h"

#include "tests/ui_screens/screen_fixture_data.h"
#include "tests/ui_screens/storage_fixtures.h"

#include "ui/design/button.h"
#include "ui/design/preflight_view.h"

#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(ScreenshotsTest, RenderScreens)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::ScreenWorld world;
        {
            ComputerDashboardView empty(world.environment());
            empty.resize(1000, 1100);
            empty.show();
            test::pumpFor(50);
            saveShot(&empty, dir, "dashboard-empty" + suffix);
        }
        world.data.setReports(test::problemReports());
        {
            ComputerDashboardView view(world.environment());
            view.resize(1000, 1100);
            view.show();
            test::pumpFor(50);
            saveShot(&view, dir, "dashboard-reports" + suffix);
        }
        {
            InsightsState state;
            dismissInsight(state, test::report(Domain::network, DomainStatus::yellow),
                           world.clock.now().addSecs(-7200));
            state.store(*world.defaults);
            InsightsView view(world.environment());
            view.resize(1000, 1900);
            view.show();
            test::pumpFor(50);
            saveShot(&view, dir, "insights" + suffix);
        }
        world.data.setSnapshots(test::busySnapshots(world.clock.now()));
        {
            QWidget window;
            window.resize(1000, 1500);
            auto* view = new ApplicationsView(world.environment(), &window);
            view->resize(1000, 1500);
            view->toggleBackgroundServices();
            view->refreshNow();
            window.show();
            test::pumpFor(50);
            saveShot(view, dir, "applications" + suffix);
            ActionReceipt receipt;
            receipt.actionTitle = QStringLiteral("Quit Browser");
            receipt.totalImpact.itemsProcessed = 1;
            view->showQuickWinReceipt(receipt);
            test::pumpFor(400);
            saveShot(view, dir, "applications-toast" + suffix);
            const auto rows = view->model().heavyAppRows;
            view->confirmQuit(rows);
            test::pumpFor(50);
            ASSERT_TRUE(view->sheet());
            saveShot(view->sheet(), dir, "applications-sheet" + suffix);
            view->sheetView()->cancelButton()->click();
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

TEST(ScreenshotsTest, RenderStorage)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            // Before the first telemetry: no disk, no workflows, no scan yet.
            test::StorageWorld world;
            world.scan.needsScan = true;
            world.scan.ageText.reset();
            QWidget window;
            window.resize(1000, 1300);
            auto* view = new StorageView(world.environment(), world.services(), &window);
            view->resize(1000, 1300);
            window.show();
            ASSERT_TRUE(test::pumpUntil([&] { return !view->derivationPending(); }));
            test::pumpFor(50);
            saveShot(view, dir, "storage-empty" + suffix);
        }
        test::StorageWorld world;
        world.scan.scanning = true;
        world.scan.refining = true;
        world.scan.statusText = L10n::string(QStringLiteral("status.refining"));
        world.slowCommands << QStringLiteral("yarn-cache-clean");
        world.publishDisk();
        QWidget window;
        window.resize(1000, 2600);
        auto* view = new StorageView(world.environment(), world.services(), &window);
        view->resize(1000, 2600);
        window.show();
        ASSERT_TRUE(test::pumpUntil([&] { return !view->derivationPending(); }));
        ASSERT_TRUE(view->groupRow(CleanableCategory::devTools));
        view->groupRow(CleanableCategory::devTools)->toggle();
        view->groupRow(CleanableCategory::devTools)->itemsSlide()->finish();
        test::pumpFor(50);
        saveShot(view, dir, "storage-full" + suffix);

        // The Node.js workflow expanded: sources with the subfolder list, guidance, commands idle.
        view->toggleWorkflow(QStringLiteral("nodejs"));
        auto* node = view->workflowRow(QStringLiteral("nodejs"));
        ASSERT_TRUE(node);
        node->detailSlide()->finish();
        node->sourceRow(QStringLiteral("npm-cache"))->toggleSubfolders();
        test::pumpUntil([&] { return !node->sourceRow(QStringLiteral("npm-cache"))->subfolders().loading; });
        test::pumpFor(50);
        view->verticalScrollBar()->setValue(node->mapTo(view->content(), QPoint(0, 0)).y() - 40);
        test::pumpFor(50);
        saveShot(view, dir, "storage-workflow-idle" + suffix);
        // npm finishes at once, yarn keeps running for a while.
        node->commandRow(QStringLiteral("npm-cache-clean"))->runButton()->click();
        node->commandRow(QStringLiteral("yarn-cache-clean"))->runButton()->click();
        test::pumpFor(200);
        saveShot(view, dir, "storage-workflow-commands" + suffix);
        // Xcode with its Derived Data block.
        view->toggleWorkflow(QStringLiteral("xcode"));
        auto* xcode = view->workflowRow(QStringLiteral("xcode"));
        for (const char* id : {"nodejs", "xcode"}) view->workflowRow(QLatin1String(id))->detailSlide()->finish();
        test::pumpFor(50);
        view->verticalScrollBar()->setValue(xcode->mapTo(view->content(), QPoint(0, 0)).y() - 40);
        test::pumpFor(50);
        saveShot(view, dir, "storage-workflow-xcode" + suffix);

        view->verticalScrollBar()->setValue(0);
        view->requestCleanGroup(view->cleanableGroups().front().category == CleanableCategory::devTools
                                    ? view->cleanableGroups().front()
                                    : view->cleanableGroups().back());
        test::pumpFor(50);
        if (view->groupDialog()) saveShot(view->groupDialog(), dir, "storage-group-dialog" + suffix);
        if (view->groupDialog()) view->groupDialog()->reject();
        view->openCleanAllSheet();
        test::pumpFor(50);
        ASSERT_TRUE(view->cleanAllSheet());
        saveShot(view->cleanAllSheet(), dir, "storage-clean-all" + suffix);
        view->cleanAllSheet()->reject();
        // One item of a group, then the Derived Data removal of the open Xcode workflow.
        view->requestDeleteItem(view->cleanableGroups().front().items.front());
        test::pumpFor(50);
        ASSERT_TRUE(view->itemDialog());
        saveShot(view->itemDialog(), dir, "storage-item-dialog" + suffix);
        view->itemDialog()->reject();
        ASSERT_TRUE(xcode->derivedDataButton());
        xcode->derivedDataButton()->click();
        test::pumpFor(50);
        ASSERT_TRUE(view->derivedDataAlert());
        saveShot(view->derivedDataAlert(), dir, "storage-derived-data-alert" + suffix);
        view->derivedDataAlert()->reject();
        ActionReceipt receipt =
            trashReceipt(QStringLiteral("Cleaning ") + label(CleanableCategory::caches),
                         {{CleanableItem{QUuid::createUuid(), QStringLiteral("thumbnails"), QStringLiteral("/x"),
                                         820'000'000, CleanableCategory::caches, std::nullopt, std::nullopt},
                           true}},
                         world.clock.now());
        view->showReceipt(receipt);
        test::pumpFor(400);
        view->resize(1000, 900);
        test::pumpFor(50);
        saveShot(view, dir, "storage-toast" + suffix);
        test::pumpFor(3200);  // let the slow command end before the world goes
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

class ScreenshotFolderPicker final : public FolderPicker {
public:
    void pickFolder(const Request&, std::function<void(std::optional<QString>)> completion) override
    {
        completion(answer);
    }
    std::optional<QString> answer;
};

void settleSheet(StorageSettingsView* view)
{
    test::pumpUntil([&] { return !view->isBusy(); });
    test::pumpFor(50);
}

TEST(ScreenshotsTest, RenderStorageHubAndSettings)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::StorageWorld world;
        world.publishDisk();
        {
            // The hub with four tabs, then five (an external volume), the growth tab selected.
            FixedExternalVolumes volumes;
            QWidget window;
            window.resize(1000, 700);
            auto* hub = new StorageHubView(world.environment(), world.services(), &volumes, &window);
            hub->resize(1000, 700);
            window.show();
            test::pumpFor(300);
            saveShot(hub, dir, "storage-hub-four" + suffix);
            volumes.setExternal(true);
            hub->selectTab(StorageTab::growth);
            hub->tabBar()->fade()->finish();
            test::pumpFor(100);
            saveShot(hub, dir, "storage-hub-five" + suffix);
        }
        SourceRegistry registry(*world.defaults, world.clock);
        ScanPersistence persistence(*world.defaults, world.clock);
        TesmirLogger logger(QString(), world.clock);
        FixedCachedSnapshot snapshot;
        ScreenshotFolderPicker picker;
        StorageSettingsServices services;
        services.registry = &registry;
        services.persistence = &persistence;
        services.logger = &logger;
        services.snapshot = &snapshot;
        services.picker = &picker;
        services.home = world.home;
        QWidget window;
        {
            // Nothing stored: empty custom sources, no history, no snapshot (rows disabled).
            auto* view = new StorageSettingsView(world.environment(), services, &window);
            view->show();
            settleSheet(view);
            saveShot(view, dir, "storage-settings-empty" + suffix);
            delete view;
        }
        // Several custom sources, an override, history and a snapshot.
        for (int i = 0; i < 3; ++i) {
            CustomSource s;
            s.id = QStringLiteral("ID-%1").arg(i);
            s.name =
                QStringList{QStringLiteral("Game assets"), QStringLiteral("Renders"), QStringLiteral("Datasets")}.at(i);
            s.path = i == 2 ? QStringLiteral("/mnt/data/sets") : world.home + QStringLiteral("/Work/") + s.name;
            s.groupName = i == 2 ? QStringLiteral("Data") : QStringLiteral("Media");
            s.isEnabled = i != 1;
            s.dateAdded = world.clock.now();
            registry.addCustomSource(s);
        }
        world.makeFolder(QStringLiteral(".npm"));
        registry.setOverride(QStringLiteral("npm-cache"), world.dir.path() + QStringLiteral("/cache/npm"));
        ScanRun run;
        run.id = QStringLiteral("R");
        run.timestamp = world.clock.now();
        persistence.recordRun(run);
        persistence.recordRun(run);
        WorkflowSnapshot snap;
        snap.timestamp = world.clock.now().addSecs(-3 * 3600);
        snapshot.snapshot = snap;
        auto* view = new StorageSettingsView(world.environment(), services, &window);
        view->show();
        settleSheet(view);
        saveShot(view, dir, "storage-settings-sources" + suffix);
        view->toggleExpansion(QStringLiteral("nodejs"));
        if (WorkflowOverrideRowView* node = view->workflowRow(QStringLiteral("nodejs")))
            node->sourceListSlide()->finish();
        test::pumpFor(50);
        if (WorkflowOverrideRowView* node = view->workflowRow(QStringLiteral("nodejs"))) {
            view->scrollArea()->verticalScrollBar()->setValue(
                node->mapTo(view->scrollArea()->widget(), QPoint(0, 0)).y() - 40);
        }
        test::pumpFor(50);
        saveShot(view, dir, "storage-settings-catalogue" + suffix);
        view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
        test::pumpFor(50);
        saveShot(view, dir, "storage-settings-data" + suffix);

        // The add sheet in both group modes.
        view->showAddCustomSource();
        AddCustomSourceSheet* sheet = view->addSheet();
        ASSERT_TRUE(sheet);
        settleSheet(view);
        saveShot(sheet, dir, "storage-add-source-picker" + suffix);
        sheet->groupModeButton()->click();
        test::pumpFor(50);
        saveShot(sheet, dir, "storage-add-source-new-group" + suffix);
        sheet->reject();
        delete view;
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
