#include "app/shell/headless.h"
#include "app/shell/launch_plan.h"
#include "app/ui/gui_app.h"
#include "platform/memory_release.h"

int main(int argc, char** argv)
{
    // Before any thread: the scans' thread pools share a few allocator arenas instead of one each.
    tc::limitAllocatorArenas();
    // Decided before any application object exists: the headless run must never load GUI code.
    if (tc::isHeadlessRun(argc, argv)) return tc::runHeadless(argc, argv);
    return tc::runWindowed(argc, argv);
}
