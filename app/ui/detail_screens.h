#pragma once

// The real screens of the detail column that exist so far (dashboard, insights, applications), built over
// the shared dashboard store, profile manager and detector; other selections keep their placeholder.

#include "app/ui/detail_column.h"

namespace tc {

class ScreenData;

// A factory whose screens read `data` and navigate through `navigation`. Both must outlive every screen.
DetailScreenFactory makeDetailScreenFactory(ScreenData& data, NavigationCoordinator& navigation);

}  // namespace tc
