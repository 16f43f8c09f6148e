// Large moves to the Trash: a cache folder of 100,000 entries emptied into a Trash of its own, as the growth screen's
// "Clean caches" empties a folder (emptyFolderIntoTrash: every entry under the Trash's rule, progress per entry, the
// info files made durable once per batch), against the same moves made durable one fsync each.
//
//   BM_EmptyFolderBatched     100,000 one-block files, deferred durability (the cleanup's way); counters entries,
//                             moved, progress_reports, seconds
//   BM_EmptyFolderFsyncEach   10,000 one-block files, each info file fsynced before its move (the single move's
//                             way); seconds_per_100k extrapolates
//   BM_MoveFolderWhole        one folder of 100,000 one-block files moved as one item: the look below it before the
//                             rename and the second look in the Trash after it; counters entries, moved, bytes
//
// The folders are made below the build folder (<build>/trash_move_*) and removed after each run. TC_BENCH_SMOKE=1:
// 1,000 entries, checks that every entry moved with its record (exit status 1 otherwise).

#include "platform/path_text.h"
#include "platform/trash.h"
#include "storage/growth/growth_cleanup.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace tc;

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

// The Trash's rule and placement into a Trash folder of the bench's own.
class FolderTrash final : public TrashMover {
public:
    explicit FolderTrash(const QString& dir) : trash_(dir) {}
    TrashMove move(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                   const TrashOptions& options) override
    {
        TrashOptions o = options;
        o.deferDurability = options.deferDurability && defer;
        return trash_.moveAt(parentFd, parentPath, name, o);
    }
    void makeDurable() override { trash_.makeDurable(); }
    bool moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name) override
    {
        return trash_.moveAt(parentFd, parentPath, name).moved;
    }
    bool defer = true;

private:
    DesktopTrash trash_;
};

// A folder `root`/cache with `count` one-block files.
void makeFolder(const QString& root, int count)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root + "/cache");
    const QByteArray folder = pathBytes(root + "/cache");
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QByteArray block(4096, 'x');
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "entry-" + QByteArray::number(i) + ".bin";
        const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        [[maybe_unused]] const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        ::close(fd);
    }
    ::close(dir);
}

struct Run {
    qint64 moved = 0;
    qint64 reports = 0;
    double seconds = 0;
    qsizetype infoFiles = 0;
};

Run emptyOnce(const QString& root, int count, bool defer)
{
    makeFolder(root, count);
    FolderTrash trash(root + "/Trash");
    trash.defer = defer;
    CleanupControl control;
    control.start = pathBytes(root);
    Run run;
    control.progress = [&run](qint64, qint64) { ++run.reports; };
    const auto start = std::chrono::steady_clock::now();
    const CleanupOutcome outcome = emptyFolderIntoTrash(root + "/cache", trash, control);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& item : outcome.items) run.moved += item.processed();
    run.infoFiles = QDir(root + "/Trash/info").entryList(QDir::Files).size();
    QDir(root).removeRecursively();
    return run;
}

void BM_EmptyFolderBatched(benchmark::State& state)
{
    const int count = smoke() ? 1000 : 100000;
    const QString root = buildFolder() + QStringLiteral("/trash_move_batched");
    Run last;
    for (auto _ : state) {
        state.PauseTiming();
        makeFolder(root, 0);
        state.ResumeTiming();
        last = emptyOnce(root, count, true);
        state.SetIterationTime(last.seconds);
    }
    state.counters["entries"] = count;
    state.counters["moved"] = double(last.moved);
    state.counters["progress_reports"] = double(last.reports);
    state.counters["seconds"] = last.seconds;
    if (smoke() && (last.moved != count || last.infoFiles != count || last.reports != count)) {
        std::fprintf(stderr, "moved %lld of %d, %lld records\n", static_cast<long long>(last.moved), count,
                     static_cast<long long>(last.infoFiles));
        std::exit(1);
    }
}
BENCHMARK(BM_EmptyFolderBatched)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_EmptyFolderFsyncEach(benchmark::State& state)
{
    const int count = smoke() ? 100 : 10000;
    const QString root = buildFolder() + QStringLiteral("/trash_move_fsync");
    Run last;
    for (auto _ : state) {
        last = emptyOnce(root, count, false);
        state.SetIterationTime(last.seconds);
    }
    state.counters["entries"] = count;
    state.counters["moved"] = double(last.moved);
    state.counters["seconds_per_100k"] = last.seconds * 100000.0 / count;
    if (smoke() && last.moved != count) std::exit(1);
}
BENCHMARK(BM_EmptyFolderFsyncEach)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_MoveFolderWhole(benchmark::State& state)
{
    const int count = smoke() ? 1000 : 100000;
    const QString root = buildFolder() + QStringLiteral("/trash_move_whole");
    TrashMove last;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        makeFolder(root, count);
        state.ResumeTiming();
        const DesktopTrash trash(root + "/Trash");
        const auto start = std::chrono::steady_clock::now();
        last = trash.moveItem({pathBytes(root + "/cache"), pathBytes(root)});
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        QDir(root).removeRecursively();
    }
    state.counters["entries"] = count;
    state.counters["moved"] = double(last.moved);
    state.counters["bytes"] = double(last.bytes.value_or(-1));
    state.counters["seconds"] = seconds;
    if (smoke() && (!last.moved || last.bytes.value_or(0) <= 0)) std::exit(1);
}
BENCHMARK(BM_MoveFolderWhole)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
