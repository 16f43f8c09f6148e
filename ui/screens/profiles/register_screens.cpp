#include "ui/screens/common/screen_registry.h"
#include "ui/screens/profiles/profiles_view.h"

namespace tc {

void registerScreenArea_profiles(ScreenRegistry& registry) { registry.add<ProfilesView>(DetailScreen::profiles); }

}  // namespace tc
