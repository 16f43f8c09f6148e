#include "ui/screens/common/screen_registry.h"

namespace tc {

// The leftovers and duplicate finder screens are tabs of the storage hub (StorageTab::inactive and
// StorageTab::duplicates), not screens of their own: the hub builds AppLeftoversView and DuplicateFinderView
// (ui/screens/cleanup/) over the environment's stores. Nothing is registered here.
void registerScreenArea_cleanup(ScreenRegistry&) {}

}  // namespace tc
