// CPU use of the idle application: the real program, offscreen, in a fresh network namespace with only loopback
// up and a temporary home. BM_IdleApplication/dashboard is past the first-launch guide, so the window opens on the
// dashboard; BM_IdleApplication/guide opens on the guide. After a settle period the program's CPU time (utime +
// stime of all its threads, from /proc/<pid>/stat) is read at the start and the end of the measured window and
// reported as a share of one core (counter cpu_percent; the manual time is the window). The program's threads are
// listed every second: counter new_threads is how many appeared during the window (threads started again and
// again show here), threads how many it has at the end.
//
//   TC_BENCH_IDLE_SECONDS    the measured window (default 300)
//   TC_BENCH_SETTLE_SECONDS  the settle period before it (default 30)
//   TC_BENCH_SMOKE=1         3 s and 3 s: only checks that the program runs and its CPU time is read (CI)

#include "bench/support/program_environment.h"
#include "platform/defaults.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool smoke()
{
    const char* text = std::getenv("TC_BENCH_SMOKE");
    return text && std::string(text) == "1";
}

// utime + stime of `pid` in clock ticks; none once it is gone.
std::optional<unsigned long long> cpuTicks(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // Fields after the name are numbered from 3: utime is 14, stime 15.
    if (fields.size() < 13) return std::nullopt;
    bool a = false, b = false;
    const unsigned long long user = fields[14 - 3].toULongLong(&a);
    const unsigned long long system = fields[15 - 3].toULongLong(&b);
    if (!a || !b) return std::nullopt;
    return user + system;
}

// The program under test, started in a network namespace of its own; stopped (TERM, then KILL) on destruction.
class Program {
public:
    Program(const QString& home, const QString& log)
    {
        const QByteArray h = QFile::encodeName(home);
        bench::ProgramEnvironment env(
            {h, h + "/.config", h + "/.local/share", h + "/.cache", h + "/.local/state", h + "/run"});

        // unshare execs in place (no --fork) and the shell execs the program: one pid throughout.
        std::vector<std::string> args = {
            "unshare", "-rn", "--", "/bin/sh", "-c", "ip link set lo up 2>/dev/null; exec \"$0\"", TC_APP_BINARY};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string logPath = log.toStdString();
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawnp(&pid_, "unshare", &actions, nullptr, argv.data(), env.envp()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Program()
    {
        if (pid_ <= 0 || exited()) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && !exited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!exited()) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        }
    }

    pid_t pid() const { return pid_; }

    // True once the program has ended (and was reaped).
    bool exited()
    {
        if (reaped_) return true;
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno == ECHILD)) reaped_ = true;
        return reaped_;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// The ids of the program's threads now.
std::set<QString> threadIds(pid_t pid)
{
    const QStringList ids = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::set<QString>(ids.begin(), ids.end());
}

QString tail(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    return QString::fromUtf8(all.right(2000));
}

void BM_IdleApplication(benchmark::State& state, bool guide)
{
    const bool quick = smoke();
    const double settle = quick ? 3 : bench::positiveSetting("TC_BENCH_SETTLE_SECONDS", 30);
    const double window = quick ? 3 : bench::positiveSetting("TC_BENCH_IDLE_SECONDS", 300);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    for (auto _ : state) {
        QTemporaryDir home;
        if (!home.isValid()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!guide) {
            // Past the first-launch guide: the window opens on the dashboard.
            tc::UserDefaults defaults(home.filePath(QStringLiteral(".config/TesmirControl/defaults.json")));
            defaults.setBool(QStringLiteral("hasCompletedOnboarding"), true);
        }
        const QString log = home.filePath(QStringLiteral("program.log"));
        Program program(home.path(), log);
        if (program.pid() <= 0) {
            state.SkipWithError("the program could not be started (is unshare installed?)");
            return;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        const std::optional<unsigned long long> before = program.exited() ? std::nullopt : cpuTicks(program.pid());
        const long residentBefore = bench::residentKib(program.pid());
        const std::set<QString> atStart = threadIds(program.pid());
        std::set<QString> appeared;
        const auto end =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(window));
        while (std::chrono::steady_clock::now() < end) {
            const std::chrono::steady_clock::duration left = end - std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(1), left));
            for (const QString& id : threadIds(program.pid()))
                if (!atStart.count(id)) appeared.insert(id);
        }
        const std::size_t threadsAtEnd = threadIds(program.pid()).size();
        const std::optional<unsigned long long> after = program.exited() ? std::nullopt : cpuTicks(program.pid());
        const long residentAfter = bench::residentKib(program.pid());
        if (!before || !after) {
            const std::string why = "the program ended early: " + tail(log).toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        const double cpuSeconds = double(*after - *before) / double(ticksPerSecond);
        state.SetIterationTime(window);
        state.counters["cpu_seconds"] = cpuSeconds;
        state.counters["cpu_percent"] = 100.0 * cpuSeconds / window;
        state.counters["new_threads"] = double(appeared.size());
        state.counters["threads"] = double(threadsAtEnd);
        state.counters["rss_start_kib"] = double(residentBefore);
        state.counters["rss_end_kib"] = double(residentAfter);
    }
}
BENCHMARK_CAPTURE(BM_IdleApplication, dashboard, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleApplication, guide, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
