#include "app/ui/detail_screens.h"

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_registry.h"

namespace tc {

DetailScreenFactory makeDetailScreenFactory(ScreenData& data, ShellServices shell)
{
    return [&data, shell](DetailScreen screen, std::optional<SidebarItem>, QWidget* parent) -> QWidget* {
        return ScreenRegistry::all().make(screen, ScreenEnvironment::system(data, shell), parent);
    };
}

}  // namespace tc
