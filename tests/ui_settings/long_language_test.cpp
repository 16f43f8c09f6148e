// In German, whose words run long, every settings pane shows its texts whole in the smallest window: wrapped,
// or elided with the whole text as a tooltip, and nothing past the screen's edge.

#include "ui/screens/settings/settings_model.h"
#include "ui/screens/settings/settings_view.h"

#include "core/l10n.h"
#include "core/language_manager.h"
#include "tests/support/text_fit.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "tests/ui_settings/settings_fakes.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(SettingsLongLanguage, EveryPaneShowsItsTextsWholeInGermanInTheSmallestWindow)
{
    LanguageManager& shared = LanguageManager::shared();
    const QString before = shared.selectedLanguage();
    shared.setSelectedLanguage(QStringLiteral("de"));
    const auto restore = qScopeGuard([&] { shared.setSelectedLanguage(before); });
    ASSERT_NE(L10n::string(QStringLiteral("storage.title")), QStringLiteral("Storage")) << "no German table";

    test::ScreenWorld world;
    test::FakeSettingsNotifications notifications;
    test::FakeSettingsFirewall firewall;
    SettingsInputs in;
    in.language = &shared;
    in.notifications = &notifications;
    in.firewall = &firewall;
    SettingsView view(world.environment(), in);
    view.resize(900, 600 - 40);
    view.show();
    for (SettingsCategory category : allSettingsCategories()) {
        view.select(category);
        test::pumpFor(200);
        for (const QString& cut : test::cutTexts(&view, view.width()))
            ADD_FAILURE() << int(category) << ": " << cut.toStdString();
    }
}

}  // namespace
}  // namespace tc
