#include "ui/screens/common/screen_registry.h"
#include "ui/screens/compatibility/compatibility_view.h"

namespace tc {

void registerScreenArea_compatibility(ScreenRegistry& registry)
{
    registry.add<CompatibilityView>(DetailScreen::compatibility);
}

}  // namespace tc
