// Renders the compatibility screen from fixtures in both appearances when TC_SCREENSHOT_DIR names a folder
// (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "tests/support/screenshots.h"
#include "ui/screens/compatibility/compatibility_view.h"

#include "compatibility/software_catalog.h"
#include "ui/design/style/appearance.h"
#include "ui/screens/common/screen_environment.h"
#include "tests/ui_screens/compatibility_fixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace tc {
namespace {

using namespace compat;

void settle(CompatibilityView& view)
{
    test::pumpUntil([&] { return !view.refreshPending() && VerdictCard::pendingLookUps() == 0; });
    test::pumpFor(80);
}

struct Shooter {
    test::CompatWorld& world;
    QString dir;
    QString suffix;

    std::unique_ptr<CompatibilityView> view(int height = 1100)
    {
        ScreenEnvironment env;
        env.defaults = &world.defaults;
        env.writes = &world.writer;
        auto v = std::make_unique<CompatibilityView>(env, world.store.get());
        v->resize(900, height);
        v->show();
        settle(*v);
        return v;
    }
    void shoot(CompatibilityView& v, const char* name)
    {
        settle(v);
        saveShot(&v, dir, QString::fromLatin1(name) + suffix);
    }
    void search(CompatibilityView& v, const QString& text)
    {
        auto* field = v.findChild<QLineEdit*>(QStringLiteral("checkField"));
        field->setText(text);
        test::pressReturn(field);
        settle(v);
    }
};

TEST(ScreenshotsTest, RenderCompatibilityScreen)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        test::CompatWorld world;
        Shooter s{world, dir, scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light")};

        // This computer: collapsed and expanded, Apple silicon and the Linux probe; the Check tab empty.
        {
            auto v = s.view(700);
            s.shoot(*v, "compat-01-check-empty");
            v->setMachineExpanded(true);
            s.shoot(*v, "compat-02-machine-expanded-apple");
        }
        world.profile = test::linuxProfile();
        world.store->setMachine(test::linuxProfile());
        {
            auto v = s.view(1700);
            v->setMachineExpanded(true);
            s.shoot(*v, "compat-03-machine-expanded-linux");
            // A category.
            v->findChild<CategoryChip*>(QStringLiteral("chip.threeD"))->click();
            s.shoot(*v, "compat-04-check-category");
            v->findChild<CategoryChip*>(QStringLiteral("chip.all"))->click();
            // An unknown verdict, open.
            s.search(*v, QStringLiteral("Nonexistent Tool 3000"));
            s.shoot(*v, "compat-05-check-unknown-verdict");
            // A catalogue verdict with requirements and levers (the Linux profile reads "macOS 0.0").
            s.search(*v, catalogEntries(SoftwareCategory::threeD).front().name);
            s.shoot(*v, "compat-06-check-catalogue-verdict");
        }
        // A catalogue verdict with its requirement rows and the machine table at the detail column's width in a
        // window of 1024x700 and of 1600x1000: every label whole.
        for (const QSize size : {QSize(794, 652), QSize(1370, 952)}) {
            auto v = s.view(size.height());
            v->resize(size);
            v->setMachineExpanded(true);
            s.search(*v, QStringLiteral("Blender"));
            s.shoot(*v,
                    size.width() < 1000 ? "compat-17-verdict-labels-1024x700" : "compat-18-verdict-labels-1600x1000");
        }
        world.profile = test::appleProfile();
        world.store->setMachine(test::appleProfile());
        {
            auto v = s.view(1000);
            v->selectTab(Tab::aiModels);
            s.shoot(*v, "compat-07-models-presets");
            auto* tab = qobject_cast<AIModelsTab*>(v->tabView());
            tab->runCheck();
            s.shoot(*v, "compat-08-models-verdict");
            v->findChild<QCheckBox*>(QStringLiteral("customToggle"))->setChecked(true);
            s.shoot(*v, "compat-09-models-custom");
        }
        world.defaults.setBool(QStringLiteral("compat.allowHuggingFace"), true);
        world.hub.status = 500;
        {
            auto v = s.view(800);
            v->selectTab(Tab::aiModels);
            test::pumpUntil([&] { return world.store->lastListingFailed() && !world.store->isLoadingHF(); });
            s.shoot(*v, "compat-10-models-hub-failed");
        }
        world.defaults.setBool(QStringLiteral("compat.allowHuggingFace"), false);

        // The measurement region's states, in one Check tab: not running, the button, measuring, measured.
        {
            auto v = s.view(1700);
            s.search(*v, QStringLiteral("Blender"));
            s.shoot(*v, "compat-11-measure-not-running");
            world.setRunning({QStringLiteral("Blender")});
            world.store->check(QStringLiteral("Final Cut Pro"));
            world.store->check(QStringLiteral("Blender"));
            settle(*v);
            for (RecentRow* r : v->tabView()->findChildren<RecentRow*>(QStringLiteral("recentRow")))
                if (r->button()->accessibleName() == QLatin1String("Blender")) r->button()->click();
            settle(*v);
            for (RecentRow* r : v->findChildren<RecentRow*>(QStringLiteral("recentRow")))
                if (r->card() && r->card()->verdict().software == QLatin1String("Blender"))
                    test::pumpUntil([&] { return r->card()->measurementState() == MeasurementState::measureButton; });
            s.shoot(*v, "compat-12-measure-button");
            world.store->measure(world.store->recentChecks().front(), 3);
            s.shoot(*v, "compat-13-measuring");
            test::driveClock(world.clock, [&] { return !world.store->isMeasuring(); });
            s.shoot(*v, "compat-14-measured");
        }
        // The Measured tab: empty, then two cards.
        {
            test::CompatWorld empty;
            Shooter e{empty, dir, s.suffix};
            auto v = e.view(600);
            v->selectTab(Tab::measured);
            e.shoot(*v, "compat-15-measured-empty");
        }
        {
            world.setRunning({QStringLiteral("Logic Pro")});
            world.measurement->thermal = [](int) { return 2; };
            RunVerdict logic = *world.store->check(QStringLiteral("Logic Pro"));
            world.store->measure(logic, 3);
            test::driveClock(world.clock, [&] { return !world.store->isMeasuring(); });
            auto v = s.view(700);
            v->selectTab(Tab::measured);
            s.shoot(*v, "compat-16-measured-two");
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
