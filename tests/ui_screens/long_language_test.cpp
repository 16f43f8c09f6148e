// In the long languages (German, Finnish, Greek, Japanese) the main screens show their texts whole in the smallest
// window (900 x 600 less the sidebar): wrapped, or elided with the whole text as a tooltip, nothing past the page's
// edge, and no text so wide that the page cannot take that size. In English every screen below does (the privacy
// screen's captions were cut).

#include "core/l10n.h"
#include "core/language_manager.h"
#include "tests/support/interface_language.h"
#include "tests/support/long_languages.h"
#include "tests/support/text_fit.h"
#include "tests/ui_screens/language_screens.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/insights_view.h"
#include "ui/screens/privacy/privacy_model.h"
#include "ui/screens/startup/startup_view.h"
#include "ui/screens/system/performance_view.h"
#include "ui/screens/system/system_view.h"

#include <QVBoxLayout>

#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>
#include <memory>

#include <gtest/gtest.h>

namespace tc {
namespace {

// More screens, looked at in English.
const test::ScreenCase kMoreScreens[] = {
    {"applications",
     [](const auto& check) {
         test::ScreenWorld world;
         world.data.setSnapshots(test::busySnapshots(world.clock.now()));
         ApplicationsView view(world.environment());
         check(view);
     }},
    {"insights",
     [](const auto& check) {
         test::ScreenWorld world;
         world.data.setReports(test::problemReports());
         InsightsView view(world.environment());
         check(view);
     }},
    {"performance",
     [](const auto& check) {
         test::ScreenWorld world;
         world.data.setSnapshots(test::busySnapshots(world.clock.now()));
         PerformanceView view(world.environment());
         view.expandTopConsumers();
         check(view);
     }},
    {"system",
     [](const auto& check) {
         test::ScreenWorld world;
         world.data.setSnapshots(test::busySnapshots(world.clock.now()));
         SystemView view(
             world.environment(), [](std::function<void(SecurityStatus)>) {}, QString());
         check(view);
     }},
    {"startup",
     [](const auto& check) {
         test::ScreenWorld world;
         StartupView view(world.environment());
         check(view);
     }},
};

struct LanguageScreen {
    const char* language;
    test::ScreenCase screen;
};

void PrintTo(const LanguageScreen& c, std::ostream* os) { *os << c.language << " " << c.screen.name; }

std::vector<LanguageScreen> languageScreens()
{
    std::vector<LanguageScreen> cases;
    for (const char* language : test::kLongLanguages)
        for (const test::ScreenCase& screen : test::kLanguageScreens) cases.push_back({language, screen});
    for (const test::ScreenCase& screen : test::kLanguageScreens) cases.push_back({"en", screen});
    for (const test::ScreenCase& screen : kMoreScreens) cases.push_back({"en", screen});
    return cases;
}

class LongLanguage : public ::testing::TestWithParam<LanguageScreen> {};

TEST_P(LongLanguage, TheSmallestWindowShowsEveryTextWhole)
{
    const test::InterfaceLanguage chosen(GetParam().language);
    const LanguageManager& language = LanguageManager::shared();
    if (language.selectedLanguage() != QLatin1String("en")) {
        ASSERT_NE(L10n::string(QStringLiteral("storage.title")), QStringLiteral("Storage")) << "no table";
    }

    GetParam().screen.run([](QWidget& page) {
        page.resize(test::kSmallestPage);
        page.show();
        test::pumpFor(300);
        EXPECT_EQ(page.width(), test::kSmallestPage.width()) << "the page is wider than the smallest window leaves";
        for (const QString& cut : test::cutTexts(&page, test::kSmallestPage.width()))
            ADD_FAILURE() << cut.toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, LongLanguage, ::testing::ValuesIn(languageScreens()),
                         [](const ::testing::TestParamInfo<LanguageScreen>& info) {
                             return std::string(info.param.language) + "_" + info.param.screen.name;
                         });

// A permission card at its width in the smallest window (a third of the page) shows its whole reason for listing
// nothing: "This list comes from the desktop portal's permission store, which d…" was cut at two lines.
TEST(SmallestWindow, APermissionCardShowsItsWholeReason)
{
    std::vector<const char*> codes{"en"};
    codes.insert(codes.end(), std::begin(test::kLongLanguages), std::end(test::kLongLanguages));
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        const test::InterfaceLanguage chosen(code);
        for (const QString& reason : {L10n::string(QStringLiteral("privacy.requiresFullDiskAccess")),
                                      L10n::string(QStringLiteral("privacy.noApps"))}) {
            PrivacyPermission permission;
            permission.id = QStringLiteral("camera");
            permission.name = L10n::string(QStringLiteral("privacy.permCamera"));
            permission.icon = QStringLiteral("camera.fill");
            permission.status = PermissionStatus::unavailable;
            if (reason != L10n::string(QStringLiteral("privacy.noApps"))) permission.dataError = reason;
            QWidget page;
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(0, 0, 0, 0);
            auto* card = new PermissionCard(nullptr, &page);
            card->fill(permission, {});
            column->addWidget(card);
            column->addStretch(1);
            const int width = (test::kSmallestPage.width() - 2 * 24 - 2 * 12) / 3;
            page.resize(width, 600);
            page.show();
            test::pumpFor(20);
            for (const QString& cut : test::cutTexts(&page, width)) ADD_FAILURE() << cut.toStdString();
        }
    }
}

}  // namespace
}  // namespace tc
