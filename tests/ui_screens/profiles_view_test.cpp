#include "ui/screens/profiles/profiles_view.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/profiles/profile_pickers.h"
#include "ui/screens/profiles/profile_widgets.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>

#include <gtest/gtest.h>

namespace tc {
namespace {

QAbstractButton* buttonWithRole(QMessageBox* box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == role) return b;
    return nullptr;
}

class ProfilesViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 1200);
        view = new ProfilesView(world.environment(), &window);
        view->resize(900, 1200);
        window.show();
    }
    void settle()
    {
        ASSERT_TRUE(test::pumpUntil([&] { return !view->refreshPending(); }));
    }
    ProfileManager& profiles() { return *world.profiles; }

    test::ScreenWorld world;
    QWidget window;
    ProfilesView* view = nullptr;
};

TEST_F(ProfilesViewTest, BuiltInCurrentShowsCloneAndRowsWithoutBadgesBeforeData)
{
    EXPECT_EQ(view->rowCount(), 4u);
    EXPECT_TRUE(view->row("general")->checkmark()->isVisibleTo(view));
    EXPECT_FALSE(view->row("writer")->divider()->isVisibleTo(view));
    for (const char* id : {"developer", "designer", "general", "writer"}) {
        EXPECT_FALSE(view->row(id)->badge()->isVisibleTo(view)) << id;
        EXPECT_FALSE(view->row(id)->editButton()->isVisibleTo(view)) << id;
    }
    EXPECT_TRUE(view->cloneButton()->isVisibleTo(view));
    EXPECT_FALSE(view->editButton()->isVisibleTo(view));
    EXPECT_FALSE(view->deleteButton()->isVisibleTo(view));

    // Once snapshots arrive every row shows a badge.
    dashboard::SnapshotMap snapshots;
    snapshots.emplace(Domain::disk, TelemetrySnapshot(DiskTelemetry{}));
    world.data.setSnapshots(snapshots);
    settle();
    for (const char* id : {"developer", "designer", "general", "writer"})
        EXPECT_TRUE(view->row(id)->badge()->isVisibleTo(view)) << id;

    view->row("designer")->selectButton()->click();
    settle();
    EXPECT_EQ(profiles().currentProfile().id, "designer");
    EXPECT_TRUE(view->row("designer")->checkmark()->isVisibleTo(view));
    EXPECT_FALSE(view->row("general")->checkmark()->isVisibleTo(view));
}

TEST_F(ProfilesViewTest, CloneEditKeepsTypedTextAcrossPublicationsAndSaves)
{
    view->cloneButton()->click();
    settle();
    ASSERT_EQ(profiles().customProfiles().size(), 1u);
    const UserProfile copy = profiles().customProfiles()[0];
    EXPECT_EQ(profiles().currentProfile().id, copy.id);  // stored and selected before the editor opens
    EXPECT_EQ(view->rowCount(), 5u);
    EXPECT_TRUE(view->row(copy.id)->checkmark()->isVisibleTo(view));
    EXPECT_FALSE(view->row("writer")->divider()->isHidden());
    ASSERT_TRUE(view->editor());
    CustomProfileEditor* editor = view->editor();
    EXPECT_EQ(editor->editingId(), copy.id);
    EXPECT_EQ(editor->nameField()->text(), copy.name);

    // The user types; the dashboard and the manager publish meanwhile.
    editor->nameField()->setFocus();
    editor->nameField()->selectAll();
    editor->nameField()->insert("Studio");
    dashboard::SnapshotMap snapshots;
    snapshots.emplace(Domain::disk, TelemetrySnapshot(DiskTelemetry{}));
    world.data.setSnapshots(snapshots);
    profiles().updateCustomProfile(copy);
    settle();
    EXPECT_EQ(editor->nameField()->text(), "Studio");
    EXPECT_EQ(view->editor(), editor);

    editor->slider(2)->setValue(90);  // memory, as the user moves it
    editor->save();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->editor(); }));
    const auto saved = profiles().customProfile(copy.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Studio");
    EXPECT_DOUBLE_EQ(saved->normalMemoryUsagePercent, 0.9);
    EXPECT_EQ(saved->expectedCacheSizeGB, copy.expectedCacheSizeGB);  // untouched slider: unchanged

    // Found again after a restart, then deleted: general is current.
    ProfileManager restarted(*world.defaults);
    EXPECT_EQ(restarted.currentProfile().id, copy.id);
    EXPECT_EQ(restarted.currentProfile().name, "Studio");
    settle();
    view->deleteButton()->click();
    settle();
    EXPECT_EQ(profiles().currentProfile().id, "general");
    EXPECT_EQ(view->rowCount(), 4u);
    EXPECT_FALSE(view->row(copy.id));
}

TEST_F(ProfilesViewTest, RowPencilEditsWithoutSelecting)
{
    UserProfile mine = UserProfile::customTemplate();
    mine.id = "custom-A";
    mine.name = "Mine";
    profiles().updateCustomProfile(mine);
    settle();
    ASSERT_TRUE(view->row("custom-A")->editButton()->isVisibleTo(view));
    EXPECT_TRUE(view->row("custom-A")->customBadge()->isVisibleTo(view));
    view->row("custom-A")->editButton()->click();
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(view->editor()->editingId(), "custom-A");
    EXPECT_EQ(profiles().currentProfile().id, "general");
    view->editor()->cancel();
}

TEST_F(ProfilesViewTest, ResetIsStoredAtOnceAndCancelKeepsIt)
{
    UserProfile mine = UserProfile::customTemplate();
    mine.id = "custom-A";
    mine.name = "Mine";
    mine.expectedCacheSizeGB = 80;
    mine.ignoredFolders = {"Logs", "logs"};
    profiles().updateCustomProfile(mine);
    view->openEditor("custom-A");
    CustomProfileEditor* editor = view->editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->badge(0)->text(), "80 " + L10n::string("profiles.unitGB"));
    editor->removeIgnoredFolder("Logs");  // the editor's chip removes exact matches only
    EXPECT_EQ(editor->fields().ignoredFolders, QStringList{"logs"});

    editor->requestReset();
    ASSERT_TRUE(editor->resetAlert());
    buttonWithRole(editor->resetAlert(), QMessageBox::DestructiveRole)->click();
    EXPECT_EQ(editor->nameField()->text(), "Custom");
    EXPECT_EQ(profiles().customProfile("custom-A")->expectedCacheSizeGB, 20);
    EXPECT_EQ(profiles().customProfile("custom-A")->name, "Mine");
    editor->cancel();
    EXPECT_EQ(profiles().customProfile("custom-A")->expectedCacheSizeGB, 20);
    EXPECT_TRUE(profiles().customProfile("custom-A")->ignoredFolders.isEmpty());
}

TEST(ProfileEditor, FailedSaveKeepsTheSheetAndEverythingTyped)
{
    test::TempDir dir;
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults broken(dir.file("blocker/defaults.json"));
    broken.setProblemReporter([](const QString&) {});
    ProfileManager manager(broken);
    ScreenEnvironment env;
    env.profiles = &manager;
    CustomProfileEditor editor("custom-X", env);
    editor.show();
    editor.descriptionField()->end(false);
    editor.descriptionField()->insert(" and more");
    editor.save();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(editor.errorText()->isVisibleTo(&editor));
    EXPECT_TRUE(editor.descriptionField()->text().endsWith(" and more"));
    EXPECT_EQ(editor.result(), QDialog::Rejected);  // not closed
}

TEST(ProfilePickers, FolderPickerEditsTheEditorsList)
{
    ScreenEnvironment env;
    CustomProfileEditor editor("custom-X", env);
    editor.openFolderPicker();
    FolderPickerView* picker = editor.folderPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->selectedBox()->isHidden());
    qsizetype shown = 0;
    for (const auto& [key, names] : picker->visibleRows()) shown += names.size();
    EXPECT_EQ(shown, 34);

    picker->rowFor("node_modules")->click();
    EXPECT_EQ(editor.fields().ignoredFolders, QStringList{"node_modules"});
    EXPECT_FALSE(picker->rowFor("node_modules"));
    EXPECT_FALSE(picker->selectedBox()->isHidden());
    EXPECT_EQ(editor.folderChips()->items(), QStringList{"node_modules"});

    for (const char* name : {".mozilla", "chromium", "google-chrome", "microsoft-edge", "BraveSoftware"})
        picker->toggleFolder(name);
    EXPECT_FALSE(picker->visibleRows().count("profiles.catBrowsers"));
    picker->toggleFolder("Google-Chrome");
    EXPECT_EQ(picker->visibleRows().at("profiles.catBrowsers"), QStringList{"google-chrome"});

    picker->addChosenFolders({"/x/Build", "/y/build"});
    EXPECT_EQ(editor.fields().ignoredFolders.last(), "Build");
}

TEST(ProfilePickers, ProcessPickerListsSearchesAndToggles)
{
    ScreenEnvironment env;
    CustomProfileEditor editor("custom-X", env);
    editor.openProcessPicker();
    ProcessPickerView* picker = editor.processPicker();
    ASSERT_TRUE(picker);
    test::pumpFor(300);  // the machine's own lists arrive first; the fixtures replace them
    picker->setRunningApps({{"Safari", {}, {}}, {"Mail", {}, {}}});
    picker->setInstalledApps({{"Editor", {}, "/a/editor.desktop"}, {"safari", {}, "/a/safari.desktop"}});
    EXPECT_EQ(picker->runningRows(), (QStringList{"Safari", "Mail"}));
    EXPECT_EQ(picker->installedRows(), QStringList{"Editor"});

    picker->rowFor("Safari")->click();
    EXPECT_EQ(editor.fields().expectedProcesses, QStringList{"safari"});
    EXPECT_EQ(picker->runningRows(), QStringList{"Mail"});
    EXPECT_TRUE(picker->isProcessSelected("SAFARI"));

    picker->setSearchText("ED");
    EXPECT_TRUE(picker->runningSection()->isHidden());
    EXPECT_EQ(picker->installedRows(), QStringList{"Editor"});
    EXPECT_EQ(picker->chips()->items(), QStringList{"safari"});  // chips ignore the search
    picker->setSearchText("zzz");
    EXPECT_TRUE(picker->installedSection()->isHidden());
    picker->setSearchText(QString());

    picker->toggleProcess("safari");
    EXPECT_TRUE(editor.fields().expectedProcesses.isEmpty());
    EXPECT_EQ(picker->runningRows(), (QStringList{"Safari", "Mail"}));
}

}  // namespace
}  // namespace tc
