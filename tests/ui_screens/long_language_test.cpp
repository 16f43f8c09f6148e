// In German, whose words run long, and in Japanese, written without spaces, the main screens show their texts
// whole in the smallest window (900 x 600 less the sidebar): wrapped, or elided with the whole text as a tooltip,
// nothing past the page's edge, and no text so wide that the page cannot take that size. In English every screen
// below does (the privacy screen's captions were cut).

#include "core/l10n.h"
#include "core/language_manager.h"
#include "tests/support/fixed_privacy_platform.h"
#include "tests/support/network_screen_fakes.h"
#include "tests/support/text_fit.h"
#include "tests/ui_screens/privacy_startup_fixtures.h"
#include "tests/ui_screens/screen_fixture_data.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "tests/ui_screens/storage_fixtures.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"
#include "ui/screens/privacy/privacy_model.h"
#include "ui/screens/privacy/privacy_view.h"
#include "ui/screens/startup/startup_view.h"
#include "ui/screens/system/performance_view.h"
#include "ui/screens/system/system_view.h"
#include "ui/screens/network/network_view.h"
#include "ui/screens/storage/storage_view.h"

#include <QScopeGuard>
#include <QVBoxLayout>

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

// More screens, looked at in English.
const ScreenCase kMoreScreens[] = {
    {"privacy",
     [](const auto& check) {
         test::ScreenWorld world;
         using Service = TCCDatabaseReader::Service;
         EXPECT_TRUE(test::writePrivacyDatabase(world.dir.file(QStringLiteral("user.db")),
                                                {{QStringLiteral("org.example.Chat"), Service::camera, 2},
                                                 {QStringLiteral("org.example.Meet"), Service::microphone, 2},
                                                 {QStringLiteral("org.example.Keys"), Service::accessibility, 2},
                                                 {QStringLiteral("org.example.Denied"), Service::screenRecording, 0}}));
         auto platform = std::make_shared<FixedPrivacyPlatform>();
         platform->camera = 3;
         platform->microphone = 2;
         platform->location = 3;
         ScreenEnvironment env = world.environment();
         env.privacy = test::privacyProbes(world.dir.path(), world.workspace, platform);
         PrivacyView view(env);
         view.resize(kSmallestPage);
         view.show();
         test::pumpUntil([&] { return !view.model()->isRefreshing() && !view.refreshPending(); });
         check(view);
     }},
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
    ScreenCase screen;
};

std::vector<LanguageScreen> languageScreens()
{
    std::vector<LanguageScreen> cases;
    for (const char* language : {"de", "ja"})
        for (const ScreenCase& screen : kScreens) cases.push_back({language, screen});
    for (const ScreenCase& screen : kScreens) cases.push_back({"en", screen});
    for (const ScreenCase& screen : kMoreScreens) cases.push_back({"en", screen});
    return cases;
}

class LongLanguage : public ::testing::TestWithParam<LanguageScreen> {};

TEST_P(LongLanguage, TheSmallestWindowShowsEveryTextWhole)
{
    LanguageManager& language = LanguageManager::shared();
    const QString before = language.selectedLanguage();
    language.setSelectedLanguage(QString::fromLatin1(GetParam().language));
    const auto restore = qScopeGuard([&] { language.setSelectedLanguage(before); });
    if (language.selectedLanguage() != QLatin1String("en"))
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

// A permission card at its width in the smallest window (a third of the page) shows its whole reason for listing
// nothing: "This list comes from the desktop portal's permission store, which d…" was cut at two lines.
TEST(SmallestWindow, APermissionCardShowsItsWholeReason)
{
    LanguageManager& language = LanguageManager::shared();
    const QString before = language.selectedLanguage();
    const auto restore = qScopeGuard([&] { language.setSelectedLanguage(before); });
    for (const char* code : {"en", "de", "ja"}) {
        SCOPED_TRACE(code);
        language.setSelectedLanguage(QString::fromLatin1(code));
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
            const int width = (kSmallestPage.width() - 2 * 24 - 2 * 12) / 3;
            page.resize(width, 600);
            page.show();
            test::pumpFor(20);
            for (const QString& cut : test::cutTexts(&page, width)) ADD_FAILURE() << cut.toStdString();
        }
    }
}

}  // namespace
}  // namespace tc
