#include "ui/screens/common/screen_registry.h"
#include "ui/screens/privacy/privacy_view.h"

namespace tc {

void registerScreenArea_privacy(ScreenRegistry& registry) { registry.add<PrivacyView>(DetailScreen::privacy); }

}  // namespace tc
