// The tray panel opens beside the tray icon it came from, on the screen's side of the bar, inside the screen's
// available area, and never over the icon or its bar (it covered a bottom bar that reserves no room).

#include "app/ui/tray_controller.h"

#include <QRect>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(TrayPlacement, ThePanelOpensBesideTheTrayOnTheScreensSideOfTheBar)
{
    const QRect hd(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);  // a second screen to the right of the first
    const QSize panel(360, 500);
    const struct {
        const char* name;
        QRect screen;
        QRect available;
        QRect anchor;
        QSize panel;
        QRect expected;
    } cases[] = {
        {"bottom bar that reserves its room", hd, QRect(0, 0, 1920, 1050), QRect(1700, 1054, 24, 24), panel,
         QRect(1560, 550, 360, 500)},
        {"bottom bar that reserves nothing", hd, hd, QRect(1700, 1054, 24, 24), panel, QRect(1560, 550, 360, 500)},
        {"bottom bar, icon at the leading end", hd, hd, QRect(40, 1054, 24, 24), panel, QRect(40, 550, 360, 500)},
        {"an icon in the corner of a bottom bar", hd, hd, QRect(1896, 1056, 24, 24), panel, QRect(1560, 552, 360, 500)},
        {"top bar that reserves its room", hd, QRect(0, 28, 1920, 1052), QRect(1500, 2, 24, 24), panel,
         QRect(1500, 30, 360, 500)},
        {"top bar that reserves nothing", hd, hd, QRect(1500, 2, 24, 24), panel, QRect(1500, 30, 360, 500)},
        {"left bar", hd, QRect(32, 0, 1888, 1080), QRect(4, 700, 24, 24), panel, QRect(32, 580, 360, 500)},
        {"right bar that reserves nothing", hd, hd, QRect(1892, 100, 24, 24), panel, QRect(1528, 100, 360, 500)},
        {"bottom bar of a second screen", right, QRect(1920, 0, 1280, 1000), QRect(3150, 1002, 20, 20), panel,
         QRect(2840, 498, 360, 500)},
        {"a panel taller than the room above the bar", hd, hd, QRect(900, 1054, 24, 24), QSize(360, 1400),
         QRect(900, 0, 360, 1050)},
        {"no icon place: the pointer on a bottom bar", hd, hd, QRect(1000, 1070, 1, 1), panel,
         QRect(1000, 557, 360, 500)},
        {"no icon place: the pointer on a top bar", hd, hd, QRect(1000, 12, 1, 1), panel, QRect(1000, 29, 360, 500)},
        {"an icon in the corner of a top bar that reserves its room", QRect(0, 0, 800, 600), QRect(0, 24, 800, 576),
         QRect(780, 0, 20, 20), QSize(360, 700), QRect(440, 24, 360, 576)},
    };
    for (const auto& c : cases) {
        const QRect place = trayPanelPlace(c.panel, c.anchor, c.screen, c.available);
        EXPECT_EQ(place, c.expected) << c.name;
        EXPECT_TRUE(c.available.contains(place)) << c.name << ": inside the available area";
        EXPECT_FALSE(place.intersects(c.anchor)) << c.name << ": the icon stays in sight";
        EXPECT_TRUE(trayPanelRoom(c.anchor, c.screen, c.available).contains(place)) << c.name;
    }
}

}  // namespace
}  // namespace tc
