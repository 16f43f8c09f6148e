#pragma once

// The real screens of the detail column: every screen a screen area registered (ui/screens/<area>/
// register_screens.cpp), built over the dashboard store's data and the shell's services; other selections
// keep their placeholder.

#include "app/ui/detail_column.h"
#include "ui/screens/contracts/shell_services.h"

namespace tc {

class ScreenData;

// A factory whose screens read `data` and reach the shell through `shell`. Both must outlive every screen.
DetailScreenFactory makeDetailScreenFactory(ScreenData& data, ShellServices shell);

}  // namespace tc
