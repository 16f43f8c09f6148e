#pragma once

namespace tc {

// The windowed run: QApplication (offscreen when there is no display), Fusion style, the shared objects,
// the main window, the tray and the launch plan. Answers the process status.
int runWindowed(int argc, char** argv);

}  // namespace tc
