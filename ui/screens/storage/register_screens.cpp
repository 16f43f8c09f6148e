#include "ui/design/receipt_toast.h"
#include "ui/screens/common/screen_registry.h"
#include "ui/screens/storage/storage_hub_view.h"

namespace tc {

void registerScreenArea_storage(ScreenRegistry& registry)
{
    registry.add(DetailScreen::storageHub, [](const ScreenEnvironment& env, QWidget* parent) -> QWidget* {
        return new StorageHubView(env, StorageServices::system(), nullptr, parent);
    });
}

}  // namespace tc
