#include "app/shell/relaunch.h"

#include "platform/clock.h"
#include "platform/detached_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace tc {

bool startDetachedInstance(const QString& executable, const QStringList& arguments)
{
    return startDetachedProgram(executable, arguments);
}

bool relaunchThenQuit(const std::function<bool()>& start, Clock& clock, std::function<void()> quit)
{
    if (!start || !start()) return false;
    clock.schedule(std::chrono::milliseconds(300), std::move(quit));
    return true;
}

}  // namespace tc
