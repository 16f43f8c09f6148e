// In the long languages (German, Finnish, Greek, Japanese) every settings pane shows its texts whole in the smallest
// window: wrapped, or elided with the whole text as a tooltip, and nothing past the screen's edge.

#include "ui/screens/settings/settings_model.h"
#include "ui/screens/settings/settings_view.h"

#include "core/l10n.h"
#include "core/language_manager.h"
#include "tests/support/interface_language.h"
#include "tests/support/long_languages.h"
#include "tests/support/text_fit.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "tests/ui_settings/settings_fakes.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

class SettingsLongLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(SettingsLongLanguage, EveryPaneShowsItsTextsWholeInTheSmallestWindow)
{
    const test::InterfaceLanguage chosen(GetParam());
    LanguageManager& shared = LanguageManager::shared();
    ASSERT_NE(L10n::string(QStringLiteral("storage.title")), QStringLiteral("Storage")) << "no table";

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
        EXPECT_EQ(view.width(), 900) << int(category) << ": wider than the smallest window";
        for (const QString& cut : test::cutTexts(&view, 900))
            ADD_FAILURE() << int(category) << ": " << cut.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsLongLanguage, ::testing::ValuesIn(test::kLongLanguages));

}  // namespace
}  // namespace tc
