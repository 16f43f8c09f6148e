#include "ui/screens/common/screen_registry.h"
#include "ui/screens/network/network_screen.h"
#include "ui/screens/network/network_view.h"

namespace tc {

void registerScreenArea_network(ScreenRegistry& registry)
{
    registry.add(DetailScreen::network, [](const ScreenEnvironment& env, QWidget* parent) -> QWidget* {
        auto* view = new NetworkView(env, NetworkScreenServices::system(), parent);
        connectNetworkDetails(*view);
        return view;
    });
}

}  // namespace tc
