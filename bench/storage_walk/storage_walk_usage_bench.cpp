// The disk-usage breakdown's walk over the generated tree of storage_walk_bench.cpp (registered after it, so the
// tree exists when these run), side by side with du and, when installed, gdu.
//
//   BM_ScanDiskUsage     scanDiskUsage with the whole tree as one root; its scannedBytes must equal the reference
//   BM_DuTree            `du -s -B1` of the tree root
//   BM_GduTree           `gdu -n -p -s --no-prefix` of the tree root (skipped when /usr/bin/gdu is missing)
//   BM_ScanPeakRss/1|4   scanDiskUsage in a forked child over a quarter / all of the subtrees; counter
//                        peak_rss_kib is the child's peak resident size, which starts from the parent's pages:
//                        compare the two (the walk's state must stay flat)

#include "storage/disk_usage/disk_usage_scanner.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool smokeMode() {
    const char* v = std::getenv("TC_BENCH_SMOKE");
    return v && *v && *v != '0';
}

QString treeRoot() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const QString build = QString::fromStdString(exe.parent_path().parent_path().string());
    return build + (smokeMode() ? "/storage_walk_tree_smoke" : "/storage_walk_tree");
}

bool treeReady(benchmark::State& state) {
    if (QFileInfo::exists(treeRoot() + "/.stamp")) return true;
    state.SkipWithError("the generated tree is missing (run the whole program, not only these benchmarks)");
    return false;
}

qint64 referenceBytes(const QString& root) {
    namespace fs = std::filesystem;
    qint64 total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root.toStdString(), fs::directory_options::skip_permission_denied, ec), end;
         it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<qint64>(st.st_blocks) * 512;
    }
    return total;
}

tc::DiskUsageReport scan(const QStringList& roots) {
    tc::DiskScanOptions options;
    options.home = QStringLiteral("/nonexistent-home");
    return tc::scanDiskUsage([] { return false; }, roots, 0, 0, true, [](qint64, const QString&) {}, options);
}

void BM_ScanDiskUsage(benchmark::State& state) {
    if (!treeReady(state)) return;
    const QString root = treeRoot();
    qint64 scanned = 0;
    for (auto _ : state) {
        scanned = scan({root}).scannedBytes;
        benchmark::DoNotOptimize(scanned);
    }
    if (scanned != referenceBytes(root)) state.SkipWithError("scannedBytes differs from the reference walk");
    state.counters["bytes"] = static_cast<double>(scanned);
}
BENCHMARK(BM_ScanDiskUsage)->Unit(benchmark::kMillisecond)->UseRealTime();

void runTool(benchmark::State& state, const char* tool, QStringList arguments) {
    if (!treeReady(state)) return;
    if (::access(tool, X_OK) != 0) {
        state.counters["missing"] = 1;  // not installed here: nothing to compare with
        for (auto _ : state) {
        }
        return;
    }
    arguments << treeRoot();
    std::vector<std::string> args{tool};
    for (const QString& a : arguments) args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        // posix_spawn shares the parent's memory until exec, so the child's peak is the tool's own.
        pid_t pid = 0;
        if (::posix_spawn(&pid, tool, &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the tool");
            break;
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
    }
    ::posix_spawn_file_actions_destroy(&actions);
}

void BM_DuTree(benchmark::State& state) { runTool(state, "/usr/bin/du", {"-s", "-B1"}); }
BENCHMARK(BM_DuTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GduTree(benchmark::State& state) { runTool(state, "/usr/bin/gdu", {"-n", "-p", "-s", "--no-prefix"}); }
BENCHMARK(BM_GduTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanPeakRss(benchmark::State& state) {
    if (!treeReady(state)) return;
    QStringList subtrees;
    for (const QString& name : QDir(treeRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        subtrees << treeRoot() + "/" + name;
    const int parts = static_cast<int>(state.range(0));
    const QStringList roots = subtrees.mid(0, std::max<qsizetype>(1, subtrees.size() * parts / 4));
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(scan(roots).scannedBytes >= 0 ? 0 : 1);
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
    }
}
BENCHMARK(BM_ScanPeakRss)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
