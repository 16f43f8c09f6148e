// Our walks side by side with du and gdu on the generated tree of bench_tree.h, in one run: after one warm-up of
// everything, rounds alternate (ours, du, gdu, ...) and the medians are reported, with the ratios.
//
//   BM_SideBySide        rows: the disk-usage scan (scanDiskUsage of the tree root), the same with one thread,
//                        folder measuring (WorkflowScanner::folderSize of every top-level subtree), `du -s -B1`
//                        of the root and of the subtrees, `gdu -n -p -s --no-prefix` of the root (when installed)
//                        and the minimal one-thread C walk (the kernel's own cost per entry). Checks the byte
//                        totals: the scan against the minimal walk (hard links once), du against the scan plus
//                        the folders' and links' own blocks, which du also counts.
//   BM_PeakMemory        peak resident size of one exec of each, started by the small bench_peak_rss (so that
//                        the peak is the program's own): bench_storage_walk_runner (scan, folder), du, gdu, and
//                        the scan over a quarter of the subtrees (the walk's state must stay flat).
//   BM_Trees             the disk-usage scan with the default threads and with one, `du -s -B1`, `gdu -n -p -s
//                        --no-prefix` and `find | wc -l` side by side on each tree of TC_BENCH_TREES (default
//                        "bench,deep,/usr": the generated tree, the generated deep tree of bench_tree.h and /usr),
//                        quiet and then under a busy process per processor (TC_BENCH_LOADS, default "quiet,hog").
//                        Checks that both scans give the same bytes.
//   BM_MemoryAfterScans  resident size of bench_storage_walk_runner after each of ten scans of the generated tree
//                        in one process (default threads, then 8): the walk must give its memory back.
//
// TC_BENCH_ROUNDS sets the rounds (default 7). TC_BENCH_COLD=1 adds a cold-cache row: the kernel's caches are
// dropped (sync; echo 3 > /proc/sys/vm/drop_caches) before every timed run; the counter cold_unavailable says when
// the machine does not allow it. TC_BENCH_SMOKE=1 runs one round on the small tree and checks the totals only.

#include "bench_tree.h"
#include "storage/disk_usage/disk_usage_scanner.h"
#include "storage/tree_walker.h"
#include "storage/workflow_scanner.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDu = "/usr/bin/du";
constexpr const char* kGdu = "/usr/bin/gdu";

// A busy-looping process per processor, at normal priority, in a process group of its own; killed when the object
// goes (and with this process if it ends first).
class CpuHogs {
public:
    explicit CpuHogs(int count)
    {
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0) break;
            if (pid == 0) {
                ::setpgid(0, group_);
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) ::_exit(0);
                for (;;) __asm__ volatile("");
            }
            if (group_ == 0) group_ = pid;
            ::setpgid(pid, group_);
            pids_.push_back(pid);
        }
    }
    ~CpuHogs()
    {
        if (group_ > 0) ::kill(-group_, SIGKILL);
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
    }
    CpuHogs(const CpuHogs&) = delete;
    CpuHogs& operator=(const CpuHogs&) = delete;

private:
    pid_t group_ = 0;
    std::vector<pid_t> pids_;
};

std::vector<std::string> listSetting(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    const std::string text = v && *v ? v : fallback;
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) out.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

int rounds()
{
    if (bench::smoke()) return 1;
    const char* v = std::getenv("TC_BENCH_ROUNDS");
    return v ? std::max(1, std::atoi(v)) : 7;
}

std::string binFolder()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

struct ExecResult {
    bool ok = false;
    double ms = 0;
    long peakKib = 0;
    std::string out;
};

// Runs a program (not through a shell), its output into a temporary file; times it and reads its peak resident
// size. posix_spawn shares the parent's memory until exec, so the peak is the program's own.
ExecResult exec(const std::string& program, const std::vector<std::string>& arguments)
{
    ExecResult r;
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char outPath[] = "/tmp/tc-walk-out-XXXXXX";
    const int outFd = ::mkstemp(outPath);
    if (outFd < 0) return r;
    ::unlink(outPath);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        r.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        r.peakKib = usage.ru_maxrss;
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        char buffer[4096];
        ::lseek(outFd, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(outFd, buffer, sizeof buffer)) > 0;) r.out.append(buffer, static_cast<size_t>(n));
    }
    ::close(outFd);
    return r;
}

double timed(const std::function<void()>& fn)
{
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Drops the kernel's page, dentry and inode caches; false when the machine does not allow it.
bool dropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return ok;
}

double loadAverage()
{
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

qint64 scanBytes(const QStringList& roots, int threads)
{
    tc::DiskScanOptions options;
    options.home = QStringLiteral("/nonexistent-home");
    options.threads = threads;
    return tc::scanDiskUsage([] { return false; }, roots, 0, 0, true, {}, options).scannedBytes;
}

qint64 folderBytes(const QStringList& roots)
{
    const tc::WorkflowScanner scanner;
    qint64 total = 0;
    for (const QString& root : roots) total += scanner.folderSize(root);
    return total;
}

std::vector<std::string> toStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(QFile::encodeName(s).toStdString());
    return out;
}

struct Row {
    const char* name;
    std::function<bool()> run;  // false: the run failed
    std::vector<double> ms;
};

void BM_SideBySide(benchmark::State& state)
{
    const auto& t = bench::tree();
    const bench::TreeFigures figures = bench::minimalWalk(t.root);
    const std::string root = QFile::encodeName(t.root).toStdString();
    const bool haveGdu = ::access(kGdu, X_OK) == 0;
    const int threads = tc::defaultWalkThreads();
    qint64 scanned = -1, measured = -1, duTotal = -1;

    std::vector<Row> rows;
    rows.push_back({"scanDiskUsage", [&] { return (scanned = scanBytes({t.root}, 0)) >= 0; }, {}});
    rows.push_back({"du -s -B1 (root)",
                    [&] {
                        const auto r = exec(kDu, {"-s", "-B1", root});
                        duTotal = std::atoll(r.out.c_str());
                        return r.ok;
                    },
                    {}});
    if (haveGdu)
        rows.push_back({"gdu -n -p (root)",
                        [&] {
                            return exec(kGdu, {"-n", "-p", "-s", "--no-prefix", root}).ok;
                        },
                        {}});
    rows.push_back({"folderSize (subtrees)", [&] { return (measured = folderBytes(t.subtrees)) >= 0; }, {}});
    rows.push_back({"du -s -B1 (subtrees)",
                    [&] {
                        std::vector<std::string> args{"-s", "-B1"};
                        for (auto& s : toStd(t.subtrees)) args.push_back(s);
                        return exec(kDu, args).ok;
                    },
                    {}});
    rows.push_back({"scanDiskUsage, 1 thread", [&] { return scanBytes({t.root}, 1) >= 0; }, {}});
    rows.push_back({"minimal C walk, 1 thread", [&] { return bench::minimalWalk(t.root).entries > 0; }, {}});

    const bool cold = std::getenv("TC_BENCH_COLD") && *std::getenv("TC_BENCH_COLD") == '1';
    bool coldUnavailable = false;
    for (auto _ : state) {
        for (auto& row : rows) row.run();  // warm-up
        for (int round = 0; round < rounds(); ++round) {
            for (auto& row : rows) {
                if (cold && !dropCaches()) coldUnavailable = true;
                bool ok = true;
                row.ms.push_back(timed([&] { ok = row.run(); }));
                if (!ok) state.SkipWithError((std::string(row.name) + " failed").c_str());
            }
        }
    }
    if (scanned != figures.fileBytes) state.SkipWithError("scanDiskUsage total differs from the minimal walk");
    if (measured != figures.everyFileBytes) state.SkipWithError("folderSize total differs from the minimal walk");
    if (duTotal != figures.fileBytes + figures.linkBytes + figures.folderBytes)
        state.SkipWithError("du total differs from the minimal walk");

    std::map<std::string, double> med;
    for (const auto& row : rows) med[row.name] = median(row.ms);
    state.counters["scan_ms"] = med["scanDiskUsage"];
    state.counters["scan1_ms"] = med["scanDiskUsage, 1 thread"];
    state.counters["folder_ms"] = med["folderSize (subtrees)"];
    state.counters["du_ms"] = med["du -s -B1 (root)"];
    state.counters["du_sub_ms"] = med["du -s -B1 (subtrees)"];
    state.counters["min_walk_ms"] = med["minimal C walk, 1 thread"];
    state.counters["scan_vs_du"] = med["scanDiskUsage"] / med["du -s -B1 (root)"];
    state.counters["folder_vs_du"] = med["folderSize (subtrees)"] / med["du -s -B1 (subtrees)"];
    if (haveGdu) {
        state.counters["gdu_ms"] = med["gdu -n -p (root)"];
        state.counters["scan_vs_gdu"] = med["scanDiskUsage"] / med["gdu -n -p (root)"];
        state.counters["folder_vs_gdu"] = med["folderSize (subtrees)"] / med["gdu -n -p (root)"];
    }
    state.counters["ns_per_entry_min_walk"] =
        med["minimal C walk, 1 thread"] * 1e6 / static_cast<double>(figures.entries);
    state.counters["cold"] = cold ? 1 : 0;
    if (cold) state.counters["cold_unavailable"] = coldUnavailable ? 1 : 0;
    state.counters["threads"] = threads;
    state.counters["load1"] = loadAverage();

    std::printf("\n%s cache, %d rounds, %lld entries, %d walk threads, load average %.2f\n", cold ? "cold" : "warm",
                rounds(), static_cast<long long>(figures.entries), threads, loadAverage());
    std::printf("| work | median ms |\n|---|---|\n");
    for (const auto& row : rows) std::printf("| %s | %.1f |\n", row.name, med[row.name]);
    std::fflush(stdout);
}
BENCHMARK(BM_SideBySide)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Trees(benchmark::State& state)
{
    const bool haveGdu = ::access(kGdu, X_OK) == 0;
    const std::vector<std::string> trees =
        listSetting("TC_BENCH_TREES", bench::smoke() ? "bench,deep" : "bench,deep,/usr");
    const std::vector<std::string> loads = listSetting("TC_BENCH_LOADS", bench::smoke() ? "quiet" : "quiet,hog");
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("\n%d rounds, medians in ms; scan = scanDiskUsage; default threads chosen per round (last shown)\n",
                rounds());
    std::printf(
        "| tree | entries | load | scan, default | scan, 1 thread | du | gdu | find \\| wc | scan / du | scan / gdu "
        "| default / 1 thread | threads | load average |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (auto _ : state) {
        for (const std::string& name : trees) {
            QString root;
            if (name == "bench")
                root = bench::tree().root;
            else if (name == "deep")
                root = bench::deepTree().root;
            else if (::access(name.c_str(), R_OK | X_OK) == 0)
                root = QString::fromStdString(name);
            if (root.isEmpty()) continue;
            const std::string rootBytes = QFile::encodeName(root).toStdString();
            const qint64 entries = bench::minimalWalk(root).entries;
            for (const std::string& load : loads) {
                std::unique_ptr<CpuHogs> hogs;
                if (load == "hog") hogs = std::make_unique<CpuHogs>(static_cast<int>(std::max(1L, processors)));
                qint64 scanned = -1, scanned1 = -1;
                int threads = 0;
                std::vector<Row> rows;
                rows.push_back({"scan, default",
                                [&] {
                                    threads = tc::defaultWalkThreads();
                                    return (scanned = scanBytes({root}, 0)) >= 0;
                                },
                                {}});
                rows.push_back({"scan, 1 thread", [&] { return (scanned1 = scanBytes({root}, 1)) >= 0; }, {}});
                rows.push_back({"du", [&] { return exec(kDu, {"-s", "-B1", rootBytes}).ok; }, {}});
                if (haveGdu)
                    rows.push_back({"gdu",
                                    [&] {
                                        return exec(kGdu, {"-n", "-p", "-s", "--no-prefix", rootBytes}).ok;
                                    },
                                    {}});
                rows.push_back({"find | wc",
                                [&] {
                                    return exec("/bin/sh", {"-c", "find \"$0\" | wc -l", rootBytes}).ok;
                                },
                                {}});
                for (auto& row : rows) row.run();  // warm-up
                for (int round = 0; round < rounds(); ++round) {
                    for (auto& row : rows) {
                        bool ok = true;
                        row.ms.push_back(timed([&] { ok = row.run(); }));
                        if (!ok) state.SkipWithError((name + ": " + row.name + " failed").c_str());
                    }
                }
                // du and gdu may fail on a real tree with unreadable folders; the scans must agree.
                if (scanned != scanned1) state.SkipWithError((name + ": the scans' totals differ").c_str());
                std::map<std::string, double> med;
                for (const auto& row : rows) med[row.name] = median(row.ms);
                const double scan = med["scan, default"];
                const std::string key = (name == "bench" || name == "deep" ? name : std::string("real")) + "_" + load;
                state.counters[key + "_scan_ms"] = scan;
                state.counters[key + "_scan1_ms"] = med["scan, 1 thread"];
                state.counters[key + "_du_ms"] = med["du"];
                state.counters[key + "_find_ms"] = med["find | wc"];
                state.counters[key + "_scan_vs_du"] = scan / med["du"];
                state.counters[key + "_scan_vs_1thread"] = scan / med["scan, 1 thread"];
                if (haveGdu) {
                    state.counters[key + "_gdu_ms"] = med["gdu"];
                    state.counters[key + "_scan_vs_gdu"] = scan / med["gdu"];
                }
                std::printf("| %s | %lld | %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %d | %.2f |\n",
                            name.c_str(), static_cast<long long>(entries), load.c_str(), scan, med["scan, 1 thread"],
                            med["du"], haveGdu ? med["gdu"] : 0.0, med["find | wc"], scan / med["du"],
                            haveGdu ? scan / med["gdu"] : 0.0, scan / med["scan, 1 thread"], threads, loadAverage());
                std::fflush(stdout);
            }
        }
    }
}
BENCHMARK(BM_Trees)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemoryAfterScans(benchmark::State& state)
{
    const auto& t = bench::tree();
    const std::string runner = binFolder() + "/bench_storage_walk_runner";
    const std::string root = QFile::encodeName(t.root).toStdString();
    const int scans = bench::smoke() ? 2 : 10;
    for (auto _ : state) {
        for (const char* threads : {"0", "8"}) {
            const auto r = exec(runner, {"repeat", std::to_string(scans), threads, root});
            std::vector<long> kib;
            for (size_t start = 0; start < r.out.size();) {
                const size_t end = r.out.find('\n', start);
                int scan = 0;
                long value = 0;
                if (std::sscanf(r.out.c_str() + start, "%d %ld", &scan, &value) == 2) kib.push_back(value);
                if (end == std::string::npos) break;
                start = end + 1;
            }
            if (!r.ok || kib.size() != static_cast<size_t>(scans) + 1) {
                state.SkipWithError("the runner failed");
                return;
            }
            const std::string key = std::string("threads_") + threads;
            state.counters[key + "_before_kib"] = static_cast<double>(kib.front());
            state.counters[key + "_first_kib"] = static_cast<double>(kib[1]);
            state.counters[key + "_last_kib"] = static_cast<double>(kib.back());
            state.counters[key + "_growth_kib"] = static_cast<double>(kib.back() - kib[1]);
            std::printf("\nresident KiB after each scan (threads %s, 0 = default):", threads);
            for (const long k : kib) std::printf(" %ld", k);
            std::printf("\n");
        }
    }
}
BENCHMARK(BM_MemoryAfterScans)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeakMemory(benchmark::State& state)
{
    const auto& t = bench::tree();
    const std::string runner = binFolder() + "/bench_storage_walk_runner";
    const std::string peakRunner = binFolder() + "/bench_peak_rss";
    const std::string root = QFile::encodeName(t.root).toStdString();
    const auto subtrees = toStd(t.subtrees);
    std::vector<std::string> quarter(subtrees.begin(), subtrees.begin() + std::max<size_t>(1, subtrees.size() / 4));
    const std::string threads = std::to_string(tc::defaultWalkThreads());
    auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    std::map<std::string, long> peak;
    for (auto _ : state) {
        const struct {
            const char* name;
            std::string program;
            std::vector<std::string> args;
        } runs[] = {
            {"scan_kib", runner, {"scan", threads, root}},
            {"scan_quarter_kib", runner, with({"scan", threads}, quarter)},
            {"folder_kib", runner, with({"folder", threads}, subtrees)},
            {"du_kib", kDu, {"-s", "-B1", root}},
            {"gdu_kib", kGdu, {"-n", "-p", "-s", "--no-prefix", root}},
        };
        for (const auto& run : runs) {
            if (::access(run.program.c_str(), X_OK) != 0) continue;
            std::vector<std::string> args{run.program};
            args.insert(args.end(), run.args.begin(), run.args.end());
            for (int i = 0; i < (bench::smoke() ? 1 : 3); ++i) {
                const auto r = exec(peakRunner, args);
                int status = -1;
                long kib = 0;
                if (!r.ok || std::sscanf(r.out.c_str(), "%d %ld", &status, &kib) != 2 || status != 0)
                    state.SkipWithError((std::string(run.name) + ": the program failed").c_str());
                peak[run.name] = std::max(peak[run.name], kib);
            }
        }
    }
    for (const auto& [name, kib] : peak) state.counters[name] = static_cast<double>(kib);
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
