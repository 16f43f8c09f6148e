#include "filter-extension/daemon/process_executable.h"

#include <gtest/gtest.h>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tc::filter {
namespace {

// What the kernel part records of a process: its start time in nanoseconds and its executable's identity.
struct Recorded {
    pid_t pid = 0;
    std::uint64_t startNs = 0;
    std::uint32_t dev = 0;
    std::uint64_t ino = 0;
};

// Read from /proc while the process has a plain name (no space or parenthesis in it).
Recorded recordedOf(pid_t pid)
{
    Recorded r;
    r.pid = pid;
    const std::string base = "/proc/" + std::to_string(pid);
    struct stat st {};
    if (::stat((base + "/exe").c_str(), &st) != 0) return r;
    r.dev = (major(st.st_dev) << 20) | minor(st.st_dev);
    r.ino = st.st_ino;
    QFile f(QString::fromStdString(base + "/stat"));
    if (!f.open(QIODevice::ReadOnly)) return r;
    const QList<QByteArray> fields = f.readAll().split(' ');
    r.startNs = fields.value(21).toULongLong() * (1000000000ull / std::uint64_t(::sysconf(_SC_CLK_TCK)));
    return r;
}

QString ownName()
{
    char path[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string p(path, n > 0 ? std::size_t(n) : 0);
    return QString::fromStdString(p.substr(p.rfind('/') + 1));
}

TEST(RunningExecutableName, NamesTheRecordedProcessOnlyWhileEveryPartOfTheRecordHolds)
{
    const Recorded self = recordedOf(::getpid());
    ASSERT_NE(self.startNs, 0u);
    const std::uint64_t tick = 1000000000ull / std::uint64_t(::sysconf(_SC_CLK_TCK));
    struct Case {
        const char* what;
        Recorded recorded;
        bool named;
    };
    const Case cases[] = {
        {"the process as recorded", self, true},
        {"another executable's inode", {self.pid, self.startNs, self.dev, self.ino + 1}, false},
        {"another device", {self.pid, self.startNs, self.dev + 1, self.ino}, false},
        {"a process started a tick later (the pid reused)", {self.pid, self.startNs + tick, self.dev, self.ino}, false},
        {"a process started a tick earlier", {self.pid, self.startNs - tick, self.dev, self.ino}, false},
        {"no pid", {0, self.startNs, self.dev, self.ino}, false},
        {"a negative pid", {-1, self.startNs, self.dev, self.ino}, false},
        {"a pid beyond any the kernel gives", {INT_MAX, self.startNs, self.dev, self.ino}, false},
    };
    for (const Case& c : cases) {
        const std::optional<QString> name =
            runningExecutableName(c.recorded.pid, c.recorded.startNs, c.recorded.dev, c.recorded.ino);
        EXPECT_EQ(name.has_value(), c.named) << c.what;
        if (c.named && name) {
            EXPECT_EQ(*name, ownName()) << c.what;
        }
    }
}

// A process may call itself anything, parentheses and spaces included: its start time is still read from the
// right field, so it is still named (by its executable, never by what it calls itself).
TEST(RunningExecutableName, AProcessNamingItselfWithParenthesesAndSpacesIsStillRead)
{
    for (const char* given : {") 1 2 3 (", "a) S 1 1 1", "))))))))))))))", "x y z"}) {
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char c = 0;
            if (::read(go[0], &c, 1) != 1) _exit(1);
            ::prctl(PR_SET_NAME, given);
            if (::write(ready[1], "r", 1) != 1) _exit(1);
            ::pause();
            _exit(0);
        }
        // Recorded while the child still has its parent's plain name.
        const Recorded recorded = recordedOf(child);
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        const std::optional<QString> name =
            runningExecutableName(recorded.pid, recorded.startNs, recorded.dev, recorded.ino);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
        ASSERT_TRUE(name.has_value()) << given;
        EXPECT_EQ(*name, ownName()) << given;
    }
}

}  // namespace
}  // namespace tc::filter
