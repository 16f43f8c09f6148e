#include "platform/detached_start.h"

#include "platform/thread_pool.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace tc {

bool startDetachedProgram(const QString& executable, const QStringList& arguments)
{
    if (executable.isEmpty()) return false;
    const std::string path = executable.toStdString();
    std::vector<std::string> args{path};
    for (const auto& a : arguments) args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    // Reaped when it ends, so a program started from here (a system monitor, a settings page) that the user
    // closes leaves no zombie behind for the rest of this run.
    dispatchGlobal(QoS::background, [pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    });
    return true;
}

}  // namespace tc
