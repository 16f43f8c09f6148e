// Renders the first-launch guide (step 1 at 0.1 s, 0.6 s and after 1.7 s on a manual clock, a hovered card,
// step 2) and the how-it-works explainer with each section open, in both appearances, when TC_SCREENSHOT_DIR
// names a folder (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "tests/support/screenshots.h"
#include "ui/screens/onboarding/how_it_works_view.h"
#include "ui/screens/onboarding/onboarding_cards.h"
#include "ui/screens/onboarding/onboarding_view.h"

#include "ui/design/security_section.h"

#include "tests/ui_screens/screen_fixtures.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tc {
namespace {

using std::chrono::milliseconds;

TEST(OnboardingScreenshotsTest, RenderGuideAndExplainer)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            test::ScreenWorld world;
            OnboardingView view(world.environment(), [] {});
            view.setSnapshotReader([] { return onboarding::MachineSnapshot{7, 183'400'000'000, std::nullopt}; });
            view.resize(1180, 820);
            view.show();
            test::pumpUntil([&] { return view.state().snapshotApps == 7; });
            const auto at = [&](int ms, const char* name) {
                world.clock.advance(milliseconds(ms));
                view.finishAnimations();
                test::pumpFor(30);
                saveShot(&view, dir, QString::fromLatin1(name) + suffix);
            };
            at(100, "onboarding-step1-0.1s");
            at(500, "onboarding-step1-0.6s");
            at(1200, "onboarding-step1-1.8s");
            view.card(2)->setHovered(true);
            view.finishAnimations();
            test::pumpFor(30);
            saveShot(&view, dir, QStringLiteral("onboarding-step1-hovered-card") + suffix);
            view.card(2)->setHovered(false);
            view.showAccessStep();
            world.clock.advance(milliseconds(200));
            view.finishAnimations();
            test::pumpFor(30);
            saveShot(&view, dir, QStringLiteral("onboarding-step2") + suffix);
        }
        {
            test::ScreenWorld world;
            HowItWorksView view(world.environment());
            view.resize(1000, 1150);
            view.show();
            for (const char* id : {"privacy", "metrics", "storage", "network", "thresholds", "profiles"}) {
                if (view.expandedSection() != QLatin1String(id)) view.toggle(QString::fromLatin1(id));
                test::pumpFor(40);
                saveShot(&view, dir, QStringLiteral("how-it-works-") + QString::fromLatin1(id) + suffix);
            }
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
