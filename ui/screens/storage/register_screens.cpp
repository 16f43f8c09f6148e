#include "ui/design/receipt_toast.h"
#include "ui/screens/common/screen_registry.h"
#include "ui/screens/storage/storage_view.h"

namespace tc {

void registerScreenArea_storage(ScreenRegistry& registry)
{
    registry.add(DetailScreen::storageHub, [](const ScreenEnvironment& env, QWidget* parent) -> QWidget* {
        return new StorageView(env, StorageServices::system(), parent);
    });
}

}  // namespace tc
