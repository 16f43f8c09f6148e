#include "ui/screens/common/screen_registry.h"
#include "ui/screens/onboarding/how_it_works_view.h"

namespace tc {

// The first-launch guide is not a detail screen: the main window shows it in place of everything else.
void registerScreenArea_onboarding(ScreenRegistry& registry) { registry.add<HowItWorksView>(DetailScreen::howItWorks); }

}  // namespace tc
