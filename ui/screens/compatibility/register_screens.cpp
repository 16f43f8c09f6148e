#include "compatibility/compatibility_store.h"
#include "ui/screens/common/screen_registry.h"
#include "ui/screens/compatibility/compatibility_view.h"

namespace tc {

void registerScreenArea_compatibility(ScreenRegistry& registry)
{
    // The screen works on the application's one compatibility store.
    registry.add(DetailScreen::compatibility, [](const ScreenEnvironment& env, QWidget* parent) -> QWidget* {
        return new CompatibilityView(env, &CompatibilityStore::shared(), parent);
    });
}

}  // namespace tc
