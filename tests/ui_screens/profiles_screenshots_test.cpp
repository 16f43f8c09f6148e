// Renders the profiles screen, the editor and both pickers in both appearances when TC_SCREENSHOT_DIR names a
// folder (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "tests/support/screenshots.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/profiles/profile_pickers.h"
#include "ui/screens/profiles/profiles_view.h"

#include "diagnosis/profiles/profile_manager.h"
#include "tests/ui_screens/screen_fixture_data.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(ProfilesScreenshots, Render)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::ScreenWorld world;
        {
            ProfilesView view(world.environment());
            view.resize(900, 1250);
            view.show();
            test::pumpFor(50);
            saveShot(&view, dir, "profiles-empty" + suffix);
        }
        world.data.setSnapshots(test::busySnapshots(world.clock.now()));
        UserProfile mine = world.profiles->createCustomProfile(*UserProfile::builtIn("developer"));
        mine.ignoredFolders = {"DerivedData", "node_modules", ".gradle", "Media Cache", "Logs", "logs"};
        mine.expectedProcesses = {"code", "terminal", "docker"};
        world.profiles->updateCustomProfile(mine);
        {
            QWidget window;
            window.resize(900, 1500);
            auto* view = new ProfilesView(world.environment(), &window);
            view->resize(900, 1500);
            window.show();
            test::pumpFor(50);
            saveShot(view, dir, "profiles-custom" + suffix);

            CustomProfileEditor fresh(QStringLiteral("custom-none"), world.environment());
            fresh.resize(560, 1500);
            fresh.show();
            test::pumpFor(50);
            saveShot(&fresh, dir, "editor-fresh" + suffix);

            CustomProfileEditor editor(mine.id, world.environment());
            editor.resize(560, 1500);
            editor.show();
            test::pumpFor(50);
            saveShot(&editor, dir, "editor-chips" + suffix);
            editor.requestReset();
            test::pumpFor(50);
            if (editor.resetAlert()) saveShot(editor.resetAlert(), dir, "editor-reset-alert" + suffix);
            editor.resetAlert()->close();

            editor.openFolderPicker();
            editor.folderPicker()->resize(480, 1100);
            test::pumpFor(50);
            saveShot(editor.folderPicker(), dir, "folder-picker" + suffix);
            editor.folderPicker()->close();

            editor.openProcessPicker();
            ProcessPickerView* picker = editor.processPicker();
            test::pumpFor(300);  // the machine's own lists arrive first; the fixtures replace them
            picker->setRunningApps(
                {{"Files", {}, {}}, {"Mail", {}, {}}, {"Terminal", {}, {}}, {"Text Editor", {}, {}}});
            picker->setInstalledApps(
                {{"Calculator", {}, {}}, {"Calendar", {}, {}}, {"Maps", {}, {}}, {"Terminal", {}, {}}});
            picker->resize(480, 800);
            test::pumpFor(50);
            saveShot(picker, dir, "process-picker" + suffix);
            picker->setSearchText(QStringLiteral("ca"));
            test::pumpFor(50);
            saveShot(picker, dir, "process-picker-search" + suffix);
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
