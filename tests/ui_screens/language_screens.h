#pragma once

// The main screens built on fixture data, for the tests that show them in other languages: each case builds its
// screen (and what it reads) and hands it to a check while both live.

#include "tests/support/fixed_privacy_platform.h"
#include "tests/support/network_screen_fakes.h"
#include "tests/ui_screens/privacy_startup_fixtures.h"
#include "tests/ui_screens/screen_fixture_data.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "tests/ui_screens/storage_fixtures.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/network/network_view.h"
#include "ui/screens/privacy/privacy_model.h"
#include "ui/screens/privacy/privacy_view.h"
#include "ui/screens/storage/storage_view.h"

#include <functional>
#include <memory>

namespace tc::test {

// The room the smallest window (900 x 600) leaves a screen beside the sidebar and under the toolbar.
inline constexpr QSize kSmallestPage(900 - 230 - 1, 600 - 40);

struct ScreenCase {
    const char* name;
    std::function<void(const std::function<void(QWidget&)>& check)> run;
};

inline const ScreenCase kLanguageScreens[] = {
    {"overview",
     [](const auto& check) {
         ScreenWorld world;
         world.data.setReports(problemReports());
         ComputerDashboardView view(world.environment());
         check(view);
     }},
    {"storage",
     [](const auto& check) {
         StorageWorld world;
         world.publishDisk();
         StorageView view(world.environment(), world.services());
         view.resize(kSmallestPage);
         view.show();
         // Its cleanup recommendations are derived off the UI thread: checked once they are on the page.
         pumpUntil([&] { return !view.refreshPending() && !view.derivationPending(); });
         check(view);
     }},
    {"network",
     [](const auto& check) {
         ScreenWorld world;
         FixedNetworkSource source;
         NetworkScreenServices services;
         services.source = &source;
         NetworkView view(world.environment(), services);
         check(view);
     }},
    {"privacy",
     [](const auto& check) {
         ScreenWorld world;
         using Service = TCCDatabaseReader::Service;
         EXPECT_TRUE(writePrivacyDatabase(world.dir.file(QStringLiteral("user.db")),
                                          {{QStringLiteral("org.example.Chat"), Service::camera, 2},
                                           {QStringLiteral("org.example.Meet"), Service::microphone, 2},
                                           {QStringLiteral("org.example.Keys"), Service::accessibility, 2},
                                           {QStringLiteral("org.example.Denied"), Service::screenRecording, 0}}));
         auto platform = std::make_shared<FixedPrivacyPlatform>();
         platform->camera = 3;
         platform->microphone = 2;
         platform->location = 3;
         ScreenEnvironment env = world.environment();
         env.privacy = privacyProbes(world.dir.path(), world.workspace, platform);
         PrivacyView view(env);
         view.resize(kSmallestPage);
         view.show();
         pumpUntil([&] { return !view.model()->isRefreshing() && !view.refreshPending(); });
         check(view);
     }},
};

}  // namespace tc::test
