#include "ui/screens/common/screen_registry.h"
#include "ui/screens/startup/startup_view.h"

namespace tc {

void registerScreenArea_startup(ScreenRegistry& registry) { registry.add<StartupView>(DetailScreen::startup); }

}  // namespace tc
