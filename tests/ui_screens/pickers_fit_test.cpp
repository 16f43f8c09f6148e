// The segmented pickers that sit at a width of their own (the network history's range, the storage growth's range
// and list size, the battery's range) hold every segment whole in every language, however long its words are.

#include "ui/design/controls.h"
#include "ui/screens/network/network_history_section.h"
#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/system/battery_view.h"

#include "tests/support/interface_language.h"
#include "tests/ui_screens/growth_fixtures.h"
#include "tests/ui_screens/network_history_fakes.h"
#include "tests/ui_screens/system_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tc {
namespace {

// Every segment of every segmented picker below `screen` lies inside its picker.
void expectEverySegmentWhole(QWidget& screen)
{
    screen.resize(1100, 900);
    screen.show();
    test::pumpFor(20);
    const auto pickers = screen.findChildren<DSSegmentedControl*>();
    EXPECT_FALSE(pickers.isEmpty());
    for (const DSSegmentedControl* picker : pickers)
        for (int i = 0; i < picker->count(); ++i)
            EXPECT_TRUE(picker->rect().contains(picker->segmentRect(i)))
                << '"' << picker->labels()[i].toStdString() << "\" cut at " << picker->width() << " px";
}

TEST(PickersFit, EverySegmentIsWholeInEveryLanguage)
{
    const struct {
        const char* screen;
        std::function<void()> check;
    } screens[] = {
        {"network history",
         [] {
             test::NetworkWorld world;
             EntityHistorySection section(nethistory::Entity::apps, world.services);
             expectEverySegmentWhole(section);
         }},
        {"storage growth",
         [] {
             test::GrowthWorld world;
             StorageGrowthView view(world.growthEnvironment());
             expectEverySegmentWhole(view);
             test::pumpUntil([&] { return !world.jobs->hasActiveJobs(); }, 20000);  // its refresh ends first
         }},
        {"battery",
         [] {
             test::ScreenWorld world;
             BatteryView view(world.environment(), std::make_shared<test::FixedBatteryReader>(
                                                       test::withBattery(test::batterySource(64, false, false, 180))));
             expectEverySegmentWhole(view);
         }},
    };
    for (const char* language : {"en", "vi", "de", "fi", "el", "ja", "ar", "ru"}) {
        const test::InterfaceLanguage chosen(language);
        for (const auto& s : screens) {
            SCOPED_TRACE(std::string(language) + ": " + s.screen);
            s.check();
        }
    }
}

}  // namespace
}  // namespace tc
