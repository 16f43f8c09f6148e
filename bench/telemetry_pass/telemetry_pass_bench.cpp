// CPU cost of one live telemetry collection pass on a machine with 500 extra idle processes.
//
// Before the benchmarks run, 500 idle children are forked into a process group of their own; they are
// killed (SIGKILL to the group) and reaped when the benchmarks end, and die with this process if it
// ends early. Times are process CPU time (getrusage RUSAGE_SELF: user + system of all threads, the
// collectors' worker threads included), reported as the benchmark's manual time.
//
//   BM_ColdPass        the first pass of the process (desktop entries parsed, sensors discovered)
//   BM_WarmPass        later passes of one provider, after a warm-up pass
//   BM_PsCommand       `ps -e -o pid=,rss=,comm=` through the process runner; time = the child's CPU time
//                      (RUSAGE_CHILDREN), counter self_ms = this process's own CPU time for the call
//
// Run the three in one invocation (the cold pass must be the first pass of the process).

#include "platform/async.h"
#include "platform/process.h"
#include "telemetry/live_telemetry_provider.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kIdleChildren = 500;

double seconds(const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; }

// User + system CPU seconds of `who` (RUSAGE_SELF or RUSAGE_CHILDREN).
double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Idle children in one process group of their own.
class IdleChildren {
public:
    explicit IdleChildren(int count)
    {
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0) break;
            if (pid == 0) {
                ::setpgid(0, group_);  // group_ is 0 for the first child: it leads the new group
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) ::_exit(0);
                for (;;) ::pause();
            }
            if (group_ == 0) group_ = pid;
            ::setpgid(pid, group_);
            pids_.push_back(pid);
        }
    }

    ~IdleChildren()
    {
        if (group_ > 0) ::kill(-group_, SIGKILL);
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);  // in case it had not joined the group yet
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
    }

    std::size_t size() const { return pids_.size(); }

private:
    pid_t group_ = 0;
    std::vector<pid_t> pids_;
};

// Runs one pass to its end on this (the main) thread; the number of snapshots it gave.
std::size_t runPass(tc::LiveTelemetryProvider& provider)
{
    auto handle = tc::spawn(provider.fetchSnapshots());
    QEventLoop loop;
    handle.onFinished([&loop] { loop.quit(); });
    loop.exec();
    return handle.result().value_or(std::vector<tc::TelemetrySnapshot>{}).size();
}

void BM_ColdPass(benchmark::State& state)
{
    for (auto _ : state) {
        tc::LiveTelemetryProvider provider;
        const double before = cpuSeconds(RUSAGE_SELF);
        const std::size_t snapshots = runPass(provider);
        const double used = cpuSeconds(RUSAGE_SELF) - before;
        state.SetIterationTime(used);
        state.counters["snapshots"] = double(snapshots);
    }
}
BENCHMARK(BM_ColdPass)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WarmPass(benchmark::State& state)
{
    tc::LiveTelemetryProvider provider;
    runPass(provider);  // warm-up
    for (auto _ : state) {
        const double before = cpuSeconds(RUSAGE_SELF);
        const std::size_t snapshots = runPass(provider);
        state.SetIterationTime(cpuSeconds(RUSAGE_SELF) - before);
        state.counters["snapshots"] = double(snapshots);
    }
}
BENCHMARK(BM_WarmPass)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_PsCommand(benchmark::State& state)
{
    const tc::ProcessSpec proc{QStringLiteral("/bin/ps"),
                               {QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("pid=,rss=,comm=")},
                               std::nullopt,
                               {}};
    double selfTotal = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
        const double selfBefore = cpuSeconds(RUSAGE_SELF);
        std::optional<tc::ShellResult> result;
        std::thread worker([&] { result = tc::ShellCommandRunner::runProcess(proc); });  // the runner works off-main
        worker.join();
        selfTotal += cpuSeconds(RUSAGE_SELF) - selfBefore;
        state.SetIterationTime(cpuSeconds(RUSAGE_CHILDREN) - childBefore);
        if (!result || result->exitCode != 0) {
            state.SkipWithError("ps could not be run");
            break;
        }
        lines = result->stdoutText.count(QLatin1Char('\n'));
    }
    state.counters["self_ms"] =
        benchmark::Counter(selfTotal * 1e3 / double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
    state.counters["processes"] = double(lines);
}
BENCHMARK(BM_PsCommand)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Forked before any thread exists; the children only wait.
    const IdleChildren children(kIdleChildren);
    std::fprintf(stderr, "idle children: %zu\n", children.size());
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
