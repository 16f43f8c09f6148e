#include "ui/screens/storage/storage_hub_view.h"
#include "ui/screens/storage/storage_settings_view.h"
#include "ui/screens/storage/storage_view.h"

#include "core/logger.h"
#include "core/permissions/permission_platform.h"
#include "platform/defaults.h"
#include "storage/scan_persistence.h"
#include "storage/source_registry.h"
#include "tests/support/storage_screen_fakes.h"
#include "ui/design/controls.h"

#include "tests/ui_screens/storage_fixtures.h"
#include "tests/ui_screens/tab_switch_checks.h"
#include "ui/screens/common/height_slide.h"
#include "ui/screens/storage/storage_hub_model.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tc {
namespace {

// Answers every pick at once with `answer` and keeps the requests.
class FakeFolderPicker final : public FolderPicker {
public:
    void pickFolder(const Request& request, std::function<void(std::optional<QString>)> completion) override
    {
        requests.push_back(request);
        completion(answer);
    }
    std::vector<Request> requests;
    std::optional<QString> answer;
};

std::vector<QString> messages(const TesmirLogger& logger)
{
    std::vector<QString> out;
    for (const LogEntry& e : logger.recentLogs(TesmirLogger::maxLogs))
        if (e.category == LogCategory::userAction) out.push_back(e.message);
    return out;
}

class StorageSettingsViewTest : public ::testing::Test {
protected:
    StorageSettingsViewTest()
        : registry(*world.defaults, world.clock), persistence(*world.defaults, world.clock),
          logger(QString(), world.clock)
    {
        snapshot.logger = &logger;
    }

    StorageSettingsServices services()
    {
        StorageSettingsServices s;
        s.registry = &registry;
        s.persistence = &persistence;
        s.logger = &logger;
        s.snapshot = &snapshot;
        s.picker = &picker;
        s.home = world.home;
        return s;
    }

    StorageSettingsView* open()
    {
        auto* view = new StorageSettingsView(world.environment(), services(), &window);
        view->show();
        settle(view);
        return view;
    }

    static void settle(StorageSettingsView* view)
    {
        ASSERT_TRUE(test::pumpUntil([&] { return !view->isBusy(); }));
    }

    CustomSource custom(const QString& id, const QString& name, bool enabled = true)
    {
        CustomSource s;
        s.id = id;
        s.name = name;
        s.path = world.home + QStringLiteral("/") + name;
        s.groupName = QStringLiteral("G");
        s.tags = {QStringLiteral("t")};
        s.notes = QStringLiteral("n");
        s.isEnabled = enabled;
        s.dateAdded = QDateTime(QDate(2024, 1, 2), QTime(3, 4), Qt::UTC);
        return s;
    }

    void recordRun()
    {
        ScanRun run;
        run.id = QStringLiteral("R");
        run.timestamp = world.clock.now();
        persistence.recordRun(run);
    }

    test::StorageWorld world;
    SourceRegistry registry;
    ScanPersistence persistence;
    TesmirLogger logger;
    FixedCachedSnapshot snapshot;
    FakeFolderPicker picker;
    QWidget window;
};

TEST_F(StorageSettingsViewTest, AutoScanIsOnUntilTurnedOffAndStaysOffOnReopening)
{
    StorageSettingsView* view = open();
    EXPECT_EQ(view->size(), QSize(550, 600));
    EXPECT_TRUE(view->autoScanOnLaunch());
    EXPECT_TRUE(view->autoScanSwitch()->isOn());
    view->autoScanSwitch()->toggle();
    world.writer.flush();
    EXPECT_EQ(world.defaults->boolValue(QStringLiteral("storage.autoScanOnLaunch")), false);
    delete view;
    StorageSettingsView* again = open();
    EXPECT_FALSE(again->autoScanSwitch()->isOn());
    EXPECT_TRUE(world.data.scanRequests.empty());  // nothing started a scan
    EXPECT_EQ(world.scan.scansStarted, 0);
}

TEST_F(StorageSettingsViewTest, CustomSourcesAreListedToggledAndDeletedInPlace)
{
    registry.addCustomSource(custom(QStringLiteral("A"), QStringLiteral("one"), false));
    registry.addCustomSource(custom(QStringLiteral("B"), QStringLiteral("two")));
    registry.addCustomSource(custom(QStringLiteral("C"), QStringLiteral("three")));
    StorageSettingsView* view = open();
    ASSERT_EQ(view->customSources().size(), 3u);
    EXPECT_TRUE(view->customSourcesEmptyState()->isHidden());
    // Dividers after the first and second only; the stored order kept; home shown as "~".
    CustomSourceRowView* a = view->customSourceRow(QStringLiteral("A"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->showsDivider());
    EXPECT_TRUE(view->customSourceRow(QStringLiteral("B"))->showsDivider());
    EXPECT_FALSE(view->customSourceRow(QStringLiteral("C"))->showsDivider());
    EXPECT_FALSE(a->toggle()->isOn());
    EXPECT_EQ(a->nameLabel()->color(), DSAppearance::shared().colors().textSecondary());

    // Enabling stores only isEnabled; the row keeps its own switch state across the reload.
    a->toggle()->toggle();
    EXPECT_EQ(a->nameLabel()->color(), DSAppearance::shared().colors().textPrimary());
    settle(view);
    CustomSource expected = custom(QStringLiteral("A"), QStringLiteral("one"), true);
    EXPECT_EQ(registry.loadCustomSources().front(), expected);
    EXPECT_EQ(view->customSourceRow(QStringLiteral("A")), a);
    EXPECT_TRUE(a->isEnabled());

    // Delete at once, without a dialog.
    static_cast<ScreenBox*>(view->customSourceRow(QStringLiteral("C"))->deleteButton())->click();
    settle(view);
    ASSERT_EQ(registry.loadCustomSources().size(), 2u);
    EXPECT_FALSE(view->customSourceRow(QStringLiteral("C")));
    EXPECT_FALSE(view->customSourceRow(QStringLiteral("B"))->showsDivider());
    EXPECT_TRUE(view->findChildren<QMessageBox*>().isEmpty());
}

TEST_F(StorageSettingsViewTest, WritesRunInCallOrderAndEachReloadSeesItsWrite)
{
    StorageSettingsView* view = open();
    EXPECT_FALSE(view->customSourcesEmptyState()->isHidden());
    std::vector<std::size_t> seen;
    QObject::connect(view, &StorageSettingsView::reloaded, view, [&] { seen.push_back(view->customSources().size()); });
    view->addCustomSource(custom(QStringLiteral("A"), QStringLiteral("a")));
    view->addCustomSource(custom(QStringLiteral("B"), QStringLiteral("b")));
    view->deleteCustomSource(custom(QStringLiteral("A"), QStringLiteral("a")));
    view->addCustomSource(custom(QStringLiteral("C"), QStringLiteral("c")));
    settle(view);
    // Every reload was applied in order and saw the write just before it.
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 1, 2}));
    ASSERT_EQ(view->customSources().size(), 2u);
    EXPECT_EQ(view->customSources()[0].id, QStringLiteral("B"));
    EXPECT_EQ(view->customSources()[1].id, QStringLiteral("C"));
}

TEST_F(StorageSettingsViewTest, AddSheetStoresATildePathInTheExistingGroup)
{
    registry.addCustomSource(custom(QStringLiteral("A"), QStringLiteral("a")));
    StorageSettingsView* view = open();
    view->addButton()->click();
    AddCustomSourceSheet* sheet = view->addSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(450, 400));
    // The stored group is preselected in the picker.
    ASSERT_TRUE(test::pumpUntil([&] { return sheet->groupPicker()->isVisible(); }));
    EXPECT_EQ(sheet->form().groupName, QStringLiteral("G"));
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    sheet->nameField()->setText(QStringLiteral("Assets"));
    emit sheet->nameField()->textEdited(sheet->nameField()->text());
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    sheet->pathField()->setText(QStringLiteral("~/Assets"));
    emit sheet->pathField()->textEdited(sheet->pathField()->text());
    ASSERT_TRUE(sheet->addButton()->isEnabled());
    sheet->addButton()->click();
    settle(view);
    EXPECT_FALSE(view->addSheet());
    const auto stored = registry.loadCustomSources();
    ASSERT_EQ(stored.size(), 2u);
    const CustomSource& s = stored.back();
    EXPECT_EQ(s.path, world.home + QStringLiteral("/Assets"));
    EXPECT_EQ(s.groupName, QStringLiteral("G"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(s.id)
                    .hasMatch())
        << s.id.toStdString();
    EXPECT_TRUE(s.isEnabled);
    EXPECT_TRUE(view->customSourceRow(s.id));
}

TEST_F(StorageSettingsViewTest, AddSheetWithoutGroupsUsesTheDefaultAndBrowseFillsAnEmptyName)
{
    StorageSettingsView* view = open();
    view->addButton()->click();
    AddCustomSourceSheet* sheet = view->addSheet();
    ASSERT_TRUE(sheet);
    settle(view);
    EXPECT_TRUE(sheet->groupField()->isVisible());
    EXPECT_FALSE(sheet->groupPicker()->isVisible());
    EXPECT_EQ(sheet->groupField()->text(), L10n::string(QStringLiteral("storageSettings.custom")));
    // New group, then back to existing with nothing stored: the field stays empty; Add stores the default.
    sheet->groupModeButton()->click();
    sheet->groupModeButton()->click();
    settle(view);
    EXPECT_EQ(sheet->groupField()->text(), QString());
    picker.answer = world.home + QStringLiteral("/Projects");
    sheet->browseButton()->click();
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Projects"));
    EXPECT_EQ(sheet->pathField()->text(), world.home + QStringLiteral("/Projects"));
    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_TRUE(picker.requests[0].message.isEmpty());
    EXPECT_TRUE(picker.requests[0].startFolder.isEmpty());
    sheet->addButton()->click();
    settle(view);
    ASSERT_EQ(registry.loadCustomSources().size(), 1u);
    EXPECT_EQ(registry.loadCustomSources()[0].groupName, L10n::string(QStringLiteral("storageSettings.custom")));
}

TEST_F(StorageSettingsViewTest, OverridesAreChosenShownAndReset)
{
    world.makeFolder(QStringLiteral(".npm"));
    const QString chosen = world.dir.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(chosen);
    StorageSettingsView* view = open();
    EXPECT_TRUE(view->resetOverridesButton()->isHidden());
    WorkflowOverrideRowView* node = view->workflowRow(QStringLiteral("nodejs"));
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->isExpanded());
    node->header()->click();
    ASSERT_TRUE(node->isExpanded());
    SourcePathRowView* npm = node->sourceRow(QStringLiteral("npm-cache"));
    ASSERT_TRUE(npm);
    EXPECT_TRUE(npm->overriddenPill()->isHidden());
    EXPECT_TRUE(npm->resetButton()->isHidden());

    picker.answer = chosen;
    npm->changeButton()->click();
    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_EQ(picker.requests[0].prompt, L10n::string(QStringLiteral("actions.select")));
    EXPECT_TRUE(picker.requests[0].message.contains(QStringLiteral("npm")));
    settle(view);
    EXPECT_EQ(registry.loadOverrides().at(QStringLiteral("npm-cache")), chosen);
    EXPECT_FALSE(npm->overriddenPill()->isHidden());
    EXPECT_FALSE(npm->resetButton()->isHidden());
    EXPECT_TRUE(npm->notFoundPill()->isHidden());
    EXPECT_TRUE(npm->defaultPathLabel()->text().startsWith(QStringLiteral("~/")));
    EXPECT_FALSE(node->overridePill()->isHidden());
    EXPECT_FALSE(view->resetOverridesButton()->isHidden());

    // The chooser starts in the current path when it exists.
    npm->changeButton()->click();
    ASSERT_EQ(picker.requests.size(), 2u);
    EXPECT_EQ(picker.requests[1].startFolder, chosen);
    settle(view);

    // A deleted override folder shows the not-found pill.
    QDir(chosen).removeRecursively();
    view->setSourceOverride(QStringLiteral("npm-cache"), chosen);
    settle(view);
    EXPECT_FALSE(npm->notFoundPill()->isHidden());

    npm->resetButton()->click();
    settle(view);
    EXPECT_TRUE(registry.loadOverrides().empty());
    EXPECT_TRUE(npm->overriddenPill()->isHidden());
    EXPECT_TRUE(view->resetOverridesButton()->isHidden());
    EXPECT_TRUE(node->isExpanded());  // the expansion stays while the sheet is open
}

TEST_F(StorageSettingsViewTest, CatalogueListsSlideOpenAndClosedOverAFifthOfASecond)
{
    world.makeFolder(QStringLiteral(".npm"));
    StorageSettingsView* view = open();
    WorkflowOverrideRowView* node = view->workflowRow(QStringLiteral("nodejs"));
    ASSERT_TRUE(node);
    HeightSlide* slide = node->sourceListSlide();
    EXPECT_EQ(slide->animation()->duration(), 200);
    EXPECT_TRUE(node->sourceList()->isHidden());

    node->header()->click();
    EXPECT_TRUE(node->isExpanded());
    EXPECT_FALSE(node->sourceList()->isHidden());
    ASSERT_TRUE(slide->isMoving());
    EXPECT_NE(node->sourceRow(QStringLiteral("npm-cache")), nullptr);  // the rows are there while it opens
    slide->animation()->setCurrentTime(100);
    EXPECT_LT(node->sourceList()->maximumHeight(), QWIDGETSIZE_MAX);

    // Closed again midway: it turns back and stays shown (with its rows) until it is closed.
    node->header()->click();
    EXPECT_FALSE(node->isExpanded());
    EXPECT_FALSE(node->sourceList()->isHidden());
    EXPECT_NE(node->sourceRow(QStringLiteral("npm-cache")), nullptr);
    slide->finish();
    EXPECT_TRUE(node->sourceList()->isHidden());
    EXPECT_EQ(node->sourceList()->maximumHeight(), QWIDGETSIZE_MAX);

    // A redraw that does not toggle (an override reload) never animates.
    node->header()->click();
    slide->finish();
    view->resetAllOverrides();
    settle(view);
    EXPECT_FALSE(slide->isMoving());
    EXPECT_FALSE(node->sourceList()->isHidden());
    EXPECT_EQ(node->sourceList()->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(StorageSettingsViewTest, ResetAllClearsInOrderWithTwoLogEntriesAndKeepsTheRest)
{
    registry.addCustomSource(custom(QStringLiteral("A"), QStringLiteral("a")));
    registry.setOverride(QStringLiteral("npm-cache"), QStringLiteral("/x"));
    world.defaults->setData(QString::fromLatin1(SourceRegistry::kDisabledSourcesKey), R"(["docker-data"])");
    world.defaults->setBool(QStringLiteral("storage.autoScanOnLaunch"), false);
    recordRun();
    WorkflowSnapshot snap;
    snap.timestamp = world.clock.now().addSecs(-90);
    snapshot.snapshot = snap;
    StorageSettingsView* view = open();
    EXPECT_EQ(view->historyCount(), 1);
    EXPECT_TRUE(view->clearHistoryButton()->isClickEnabled());
    EXPECT_TRUE(view->snapshotStatus()->text().contains(QStringLiteral("1m ago")));
    const std::size_t before = messages(logger).size();

    view->resetAllButton()->click();
    settle(view);
    logger.flush();
    const std::vector<QString> logged = messages(logger);
    ASSERT_EQ(logged.size(), before + 2);
    EXPECT_EQ(logged[before], QStringLiteral("Cleared scan history"));
    EXPECT_EQ(logged[before + 1], QStringLiteral("Cleared cached snapshot"));
    EXPECT_TRUE(registry.loadCustomSources().empty());
    EXPECT_TRUE(registry.loadOverrides().empty());
    EXPECT_TRUE(persistence.loadHistory().empty());
    EXPECT_EQ(snapshot.clears, 1);
    EXPECT_TRUE(view->customSources().empty());
    EXPECT_FALSE(view->customSourcesEmptyState()->isHidden());
    EXPECT_EQ(view->historyCount(), 0);
    EXPECT_FALSE(view->clearHistoryButton()->isClickEnabled());
    EXPECT_FALSE(view->clearSnapshotButton()->isClickEnabled());
    EXPECT_EQ(view->snapshotStatus()->text(), L10n::string(QStringLiteral("storageSettings.noCachedData")));
    // Left alone: the disabled sources and the auto-scan setting.
    EXPECT_EQ(registry.loadDisabledSources(), (std::set<QString>{QStringLiteral("docker-data")}));
    EXPECT_EQ(world.defaults->boolValue(QStringLiteral("storage.autoScanOnLaunch")), false);
}

TEST_F(StorageSettingsViewTest, ClearingTheHistoryLogsOnceAndAnUnreadableListIsSetAsideOnTheFirstWrite)
{
    recordRun();
    const QString key = QString::fromLatin1(SourceRegistry::kCustomSourcesKey);
    world.defaults->setData(key, "not json");
    StorageSettingsView* view = open();
    EXPECT_TRUE(view->customSources().empty());
    const std::size_t before = messages(logger).size();
    view->clearHistoryButton()->click();
    settle(view);
    logger.flush();
    ASSERT_EQ(messages(logger).size(), before + 1);
    EXPECT_EQ(messages(logger).back(), QStringLiteral("Cleared scan history"));
    EXPECT_EQ(view->historyCount(), 0);
    EXPECT_FALSE(view->clearHistoryButton()->isClickEnabled());

    view->addCustomSource(custom(QStringLiteral("A"), QStringLiteral("a")));
    settle(view);
    EXPECT_EQ(view->customSources().size(), 1u);
    EXPECT_EQ(world.defaults->dataValue(key + QStringLiteral(".unreadable-") +
                                        QString::number(world.clock.now().toSecsSinceEpoch())),
              QByteArray("not json"));
}

// ---- Hub ----

class StorageHubViewTest : public ::testing::Test {
protected:
    StorageHubView* makeHub()
    {
        auto* hub = new StorageHubView(world.environment(), world.services(), &volumes, &window);
        hub->resize(1000, 800);
        window.show();
        return hub;
    }
    std::vector<StorageTab> shownButtons(StorageHubView* hub)
    {
        std::vector<StorageTab> out;
        for (StorageTab t : {StorageTab::overview, StorageTab::growth, StorageTab::inactive, StorageTab::duplicates,
                             StorageTab::volumes})
            if (!hub->tabButton(t)->isHidden()) out.push_back(t);
        return out;
    }

    test::StorageWorld world;
    FixedExternalVolumes volumes;
    QWidget window;
};

TEST_F(StorageHubViewTest, TabsFollowTheVolumesAndTheStoredTab)
{
    world.shell.navigation.setStorageTab(StorageTab::volumes);
    StorageHubView* hub = makeHub();
    EXPECT_EQ(shownButtons(hub).size(), 4u);
    // Stored volumes without an external volume: the overview shows, the stored tab stays.
    EXPECT_EQ(hub->activeTab(), StorageTab::overview);
    EXPECT_TRUE(qobject_cast<StorageView*>(hub->tabScreen()));
    EXPECT_EQ(world.shell.navigation.storageTab(), StorageTab::volumes);
    volumes.setExternal(true);
    EXPECT_EQ(shownButtons(hub).size(), 5u);
    EXPECT_EQ(hub->shownTab(), StorageTab::volumes);
    volumes.setExternal(false);
    EXPECT_EQ(hub->shownTab(), StorageTab::overview);
    EXPECT_EQ(world.shell.navigation.storageTab(), StorageTab::volumes);
}

TEST_F(StorageHubViewTest, ASwitchDuringTheFadeLandsOnTheLastTabAndNavigationSwitchesAtOnce)
{
    StorageHubView* hub = makeHub();
    EXPECT_FALSE(hub->tabBar()->fade()->isRunning());
    std::vector<int> ids;
    for (StorageTab t : storage::allStorageTabs()) ids.push_back(int(t));
    test::expectSwitchDuringFadeLandsOnSecond(*hub->tabBar(), ids, int(StorageTab::growth), int(StorageTab::duplicates),
                                              [&] { return int(hub->shownTab()); });
    EXPECT_EQ(world.shell.navigation.storageTab(), StorageTab::duplicates);
    // Opened on a tab from elsewhere: drawn at once.
    world.shell.navigation.setStorageTab(StorageTab::inactive);
    EXPECT_FALSE(hub->tabBar()->fade()->isRunning());
    EXPECT_EQ(hub->tabBar()->selectionWeight(int(StorageTab::inactive)), 1.0);
}

TEST_F(StorageHubViewTest, ClickingATabStoresItAndRebuildsTheScreen)
{
    StorageHubView* hub = makeHub();
    QPointer<QWidget> overview = hub->tabScreen();
    hub->tabButton(StorageTab::overview)->click();  // the active tab again: nothing changes
    EXPECT_EQ(hub->tabScreen(), overview.data());
    hub->tabButton(StorageTab::growth)->click();
    EXPECT_EQ(world.shell.navigation.storageTab(), StorageTab::growth);
    EXPECT_EQ(hub->shownTab(), StorageTab::growth);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overview.isNull());  // the old screen is discarded
    // Navigation elsewhere selects the tab too; coming back builds a new overview.
    world.shell.navigation.setStorageTab(StorageTab::overview);
    EXPECT_TRUE(qobject_cast<StorageView*>(hub->tabScreen()));
    // A hidden volumes tab stored, then overview clicked: a later mount lists volumes without selecting it.
    world.shell.navigation.setStorageTab(StorageTab::volumes);
    hub->tabButton(StorageTab::overview)->click();
    volumes.setExternal(true);
    EXPECT_EQ(hub->shownTab(), StorageTab::overview);
}

}  // namespace
}  // namespace tc
