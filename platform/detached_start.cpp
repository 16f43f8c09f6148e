#include "platform/detached_start.h"

#include "platform/thread_pool.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tc {

namespace {

// posix_spawn of the program in a group of its own; its pid, or -1 when it could not be started.
pid_t spawnDetached(const QString& executable, const QStringList& arguments)
{
    if (executable.isEmpty()) return -1;
    const std::string path = executable.toStdString();
    std::vector<std::string> args{path};
    for (const auto& a : arguments) args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

}  // namespace

bool startDetachedProgram(const QString& executable, const QStringList& arguments)
{
    const pid_t pid = spawnDetached(executable, arguments);
    if (pid < 0) return false;
    // Reaped when it ends, so a program started from here (a system monitor, a settings page) that the user
    // closes leaves no zombie behind for the rest of this run.
    dispatchGlobal(QoS::background, [pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    });
    return true;
}

void startDetachedProgramWatched(const QString& executable, const QStringList& arguments,
                                 std::chrono::milliseconds grace, std::function<void(DetachedOutcome)> done)
{
    const pid_t pid = spawnDetached(executable, arguments);
    if (pid < 0) {
        dispatchGlobal(QoS::utility, [done = std::move(done)] { done(DetachedOutcome{}); });
        return;
    }
    dispatchGlobal(QoS::utility, [pid, grace, done = std::move(done)] {
        const auto until = std::chrono::steady_clock::now() + grace;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                done(DetachedOutcome{true, WIFEXITED(status) ? WEXITSTATUS(status) : -1});
                return;
            }
            if (r < 0 && errno != EINTR) {
                done(DetachedOutcome{true, -1});
                return;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        done(DetachedOutcome{true, std::nullopt});
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    });
}

}  // namespace tc
