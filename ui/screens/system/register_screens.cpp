#include "ui/screens/common/screen_registry.h"
#include "ui/screens/system/battery_view.h"
#include "ui/screens/system/performance_view.h"
#include "ui/screens/system/system_view.h"

namespace tc {

void registerScreenArea_system(ScreenRegistry& registry)
{
    registry.add<BatteryView>(DetailScreen::battery);
    registry.add<SystemView>(DetailScreen::system);
    registry.add<PerformanceView>(DetailScreen::performance);
}

}  // namespace tc
