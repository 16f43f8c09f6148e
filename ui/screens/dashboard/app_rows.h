#pragma once

// The rows of the applications screen: an application of the normal list, an application of the heavy
// list, and a background process. Each is a surface row that turns surfaceSecondary under the pointer,
// with an optional divider below it.

#include "ui/screens/dashboard/applications_model.h"
#include "ui/screens/dashboard/screen_widgets.h"

#include <functional>

namespace tc {

class AppIconCache;

// Called with the row whose quit button was pressed; null leaves the button out.
using QuitRequest = std::function<void(const AppUsageRow&)>;

// Normal list: icon, name with level badge, running-for line, memory and CPU, quit button (shown while
// hovered, always for heavy and critical rows).
ScreenBox* makeAppRowView(const AppUsageRow& app, bool showDivider, AppIconCache* icons, QuitRequest onQuit,
                          QWidget* parent);
// Heavy list: larger icon, badge always, figures in bodyMedium, quit button always, hint line below.
ScreenBox* makeHeavyAppRowView(const AppUsageRow& app, bool showDivider, AppIconCache* icons, QuitRequest onQuit,
                               QWidget* parent);
// Background process: gear symbol, name, memory and CPU, "PID n".
ScreenBox* makeProcessRowView(const ProcessUsageRow& process, bool showDivider, QWidget* parent);

// The capsule badge of a level other than normal.
QWidget* makeLevelBadge(ResourceLevel level, QWidget* parent);

}  // namespace tc
