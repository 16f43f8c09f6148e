// Folder measurement of the cleanup engines against `du -s -B1`, warm cache, in one run.
//
// The tree (200,000 files in 10,000 folders: hidden names, links, empty and one-block files) is generated once
// below the build folder (<build>/cleanup_walk_tree) and reused while its stamp matches. TC_BENCH_SMOKE=1 builds
// a small tree and only checks results (run with --benchmark_min_time=0.01).
//
//   BM_QuickWinDirectorySize       QuickWinEngine::directorySize of the root
//   BM_CommandRunnerDirectorySize  CommandRunner::directorySize of the root (the same walker)
//   BM_DuSummary                   `du -s -B1` of the root, for the ratio (du also counts folder blocks)
// Counter maxrss_kb: the program's peak resident size after the runs (flat in the number of files).

#include "cleanup/commands/command_runner.h"
#include "cleanup/engine/quick_win_engine.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool smoke()
{
    const char* v = std::getenv("TC_BENCH_SMOKE");
    return v && *v && *v != '0';
}

QString buildFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return QString::fromStdString(exe.parent_path().parent_path().string());
}

// Folders: top x sub; files per folder. Every fourth file holds one block, every tenth name is hidden, and each
// folder holds a link to the root (never to be followed).
struct Shape {
    int top;
    int sub;
    int files;
};

Shape shape() { return smoke() ? Shape{4, 5, 10} : Shape{100, 100, 20}; }

QString treeRoot()
{
    const Shape s = shape();
    return buildFolder() + QStringLiteral("/cleanup_walk_tree_%1_%2_%3").arg(s.top).arg(s.sub).arg(s.files);
}

const QString& ensureTree()
{
    static const QString root = [] {
        const QString r = treeRoot();
        const QString stamp = r + QStringLiteral("/.complete");
        if (QFile::exists(stamp)) return r;
        QDir(r).removeRecursively();
        const Shape s = shape();
        static const QByteArray block(4096, 'w');
        for (int t = 0; t < s.top; ++t) {
            for (int u = 0; u < s.sub; ++u) {
                const QString folder = r + QStringLiteral("/t%1/s%2").arg(t).arg(u);
                QDir().mkpath(folder);
                (void)!::symlink(QFile::encodeName(r).constData(), QFile::encodeName(folder + "/up").constData());
                for (int f = 0; f < s.files; ++f) {
                    const QString name = (f % 10 == 0 ? QStringLiteral(".h%1") : QStringLiteral("f%1")).arg(f);
                    const int fd = ::open(QFile::encodeName(folder + '/' + name).constData(),
                                          O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0) continue;
                    if (f % 4 == 0) (void)!::write(fd, block.constData(), block.size());
                    ::close(fd);
                }
            }
        }
        QFile out(stamp);
        (void)out.open(QIODevice::WriteOnly);
        return r;
    }();
    return root;
}

qint64 referenceTotal(const QString& root)
{
    qint64 total = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root.toStdString(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += qint64(st.st_blocks) * 512;
    }
    return total;
}

void finish(benchmark::State& state, qint64 total)
{
    const Shape s = shape();
    state.counters["files"] = double(s.top) * s.sub * s.files;
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_kb"] = double(usage.ru_maxrss);
    state.counters["bytes"] = double(total);
    if (smoke() && total != referenceTotal(ensureTree())) state.SkipWithError("total differs from the reference walk");
}

void BM_QuickWinDirectorySize(benchmark::State& state)
{
    const QString& root = ensureTree();
    qint64 total = tc::QuickWinEngine::directorySize(root);  // warm the cache
    for (auto _ : state) {
        total = tc::QuickWinEngine::directorySize(root);
        benchmark::DoNotOptimize(total);
    }
    finish(state, total);
}
BENCHMARK(BM_QuickWinDirectorySize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommandRunnerDirectorySize(benchmark::State& state)
{
    const QString& root = ensureTree();
    qint64 total = tc::CommandRunner::directorySize(root);
    for (auto _ : state) {
        total = tc::CommandRunner::directorySize(root);
        benchmark::DoNotOptimize(total);
    }
    finish(state, total);
}
BENCHMARK(BM_CommandRunnerDirectorySize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DuSummary(benchmark::State& state)
{
    const QString& root = ensureTree();
    const tc::ProcessSpec proc{QStringLiteral("/usr/bin/du"), QStringList{"-s", "-B1", root}, std::nullopt, {}};
    (void)tc::ShellCommandRunner::runProcess(proc, 600.0);
    for (auto _ : state) {
        const auto result = tc::ShellCommandRunner::runProcess(proc, 600.0);
        if (!result || result->exitCode != 0) {
            state.SkipWithError("du failed");
            break;
        }
    }
}
BENCHMARK(BM_DuSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
