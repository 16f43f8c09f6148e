// In German, whose words run long, and in Japanese, written without spaces, the main screens show their texts
// whole in the smallest window (900 x 600 less the sidebar): wrapped, or elided with the whole text as a tooltip,
// nothing past the page's edge, and no text so wide that the page cannot take that size.

#include "core/l10n.h"
#include "core/language_manager.h"
#include "tests/support/network_screen_fakes.h"
#include "tests/support/text_fit.h"
#include "tests/ui_screens/screen_fixture_data.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "tests/ui_screens/storage_fixtures.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/network/network_view.h"
#include "ui/screens/storage/storage_view.h"

#include <QScopeGuard>

#include <functional>
#include <string>
#include <vector>
#include <memory>

#include <gtest/gtest.h>

namespace tc {
namespace {

constexpr QSize kSmallestPage(900 - 230 - 1, 600 - 40);

struct ScreenCase {
    const char* name;
    // Builds the screen (and what it reads) and hands it to `check` while both live.
    std::function<void(const std::function<void(QWidget&)>& check)> run;
};

const ScreenCase kScreens[] = {
    {"overview",
     [](const auto& check) {
         test::ScreenWorld world;
         world.data.setReports(test::problemReports());
         ComputerDashboardView view(world.environment());
         check(view);
     }},
    {"storage",
     [](const auto& check) {
         test::StorageWorld world;
         world.publishDisk();
         StorageView view(world.environment(), world.services());
         check(view);
     }},
    {"network",
     [](const auto& check) {
         test::ScreenWorld world;
         FixedNetworkSource source;
         NetworkScreenServices services;
         services.source = &source;
         NetworkView view(world.environment(), services);
         check(view);
     }},
};

struct LanguageScreen {
    const char* language;
    ScreenCase screen;
};

std::vector<LanguageScreen> languageScreens()
{
    std::vector<LanguageScreen> cases;
    for (const char* language : {"de", "ja"})
        for (const ScreenCase& screen : kScreens) cases.push_back({language, screen});
    return cases;
}

class LongLanguage : public ::testing::TestWithParam<LanguageScreen> {};

TEST_P(LongLanguage, TheSmallestWindowShowsEveryTextWhole)
{
    LanguageManager& language = LanguageManager::shared();
    const QString before = language.selectedLanguage();
    language.setSelectedLanguage(QString::fromLatin1(GetParam().language));
    const auto restore = qScopeGuard([&] { language.setSelectedLanguage(before); });
    ASSERT_NE(L10n::string(QStringLiteral("storage.title")), QStringLiteral("Storage")) << "no table";

    GetParam().screen.run([](QWidget& page) {
        page.resize(kSmallestPage);
        page.show();
        test::pumpFor(300);
        EXPECT_EQ(page.width(), kSmallestPage.width()) << "the page is wider than the smallest window leaves";
        for (const QString& cut : test::cutTexts(&page, kSmallestPage.width())) ADD_FAILURE() << cut.toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, LongLanguage, ::testing::ValuesIn(languageScreens()),
                         [](const ::testing::TestParamInfo<LanguageScreen>& info) {
                             return std::string(info.param.language) + "_" + info.param.screen.name;
                         });

}  // namespace
}  // namespace tc
