// Folder measurement and growth-history lookups of the workflow scan.
//
// The tree is generated once below the build folder (<build>/storage_walk_tree) and reused while its stamp
// matches. TC_BENCH_SMOKE=1 builds a small tree and only checks results (run with --benchmark_min_time=0.01).
//
//   BM_FolderSize        WorkflowScanner::folderSize over every top-level subtree
//   BM_DuSummary         `du -s -B1` over the same subtrees, for the ratio (du also counts folder blocks)
//   BM_ReferenceWalk     std::filesystem + lstat, the independent reference the totals are checked against
//   BM_History*          the 14 history questions per measured path of one scan, with the decoded copy kept
//                        by the tracker (Cached) against decoding the stored history on every call (PerCall)

#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/process.h"
#include "storage/storage_growth_tracker.h"
#include "storage/workflow_scanner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool smoke() {
    const char* v = std::getenv("TC_BENCH_SMOKE");
    return v && *v && *v != '0';
}

QString buildFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return QString::fromStdString(exe.parent_path().parent_path().string());  // <build>/bin/.. = <build>
}

void touch(const QByteArray& path, int kind) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (kind == 0) {
        static const QByteArray block(4096, 'w');
        (void)!::write(fd, block.constData(), block.size());
    } else if (kind == 1) {
        (void)!::ftruncate(fd, 1 << 20);  // sparse
    }
    ::close(fd);
}

struct Tree {
    QString root;
    QStringList subtrees;
};

// Deterministic: 20 subtrees of 25 x 20 folders with 20 files each (full size), names with spaces, non-ASCII
// and leading dots, links (one to the root in every subtree), ".app" folders, 1 in 10 files with a written
// 4 KiB block, the rest empty or sparse, and three 150 MiB preallocated files.
const Tree& tree() {
    static const Tree t = [] {
        const bool small = smoke();
        const int tops = small ? 3 : 20, mids = small ? 3 : 25, leaves = small ? 4 : 20, files = small ? 5 : 20;
        const QString stamp = QStringLiteral("v1 %1 %2 %3 %4").arg(tops).arg(mids).arg(leaves).arg(files);
        Tree out;
        out.root = buildFolder() + (small ? "/storage_walk_tree_smoke" : "/storage_walk_tree");
        for (int a = 0; a < tops; ++a) out.subtrees.append(out.root + QStringLiteral("/top %1").arg(a));
        QFile stampFile(out.root + "/.stamp");
        if (stampFile.open(QIODevice::ReadOnly) && stampFile.readAll() == stamp.toUtf8()) return out;
        QDir(out.root).removeRecursively();
        QDir().mkpath(out.root);
        int counter = 0;
        for (int a = 0; a < tops; ++a) {
            const QString top = out.subtrees[a];
            for (int b = 0; b < mids; ++b) {
                const QString mid = top + (b % 7 == 0 ? QStringLiteral("/.hidden %1").arg(b)
                                           : b % 5 == 0 ? QString::fromUtf8("/m\u00e9lange %1.app").arg(b)
                                                        : QStringLiteral("/mid%1").arg(b));
                for (int c = 0; c < leaves; ++c) {
                    const QString leaf = mid + QStringLiteral("/leaf %1").arg(c);
                    QDir().mkpath(leaf);
                    const QByteArray base = QFile::encodeName(leaf);
                    for (int f = 0; f < files; ++f, ++counter)
                        touch(base + "/f" + QByteArray::number(f), counter % 10 == 0 ? 0 : counter % 10 < 5 ? 1 : 2);
                }
            }
            (void)!::symlink(QFile::encodeName(out.root).constData(), QFile::encodeName(top + "/to-root").constData());
            (void)!::symlink("mid1", QFile::encodeName(top + "/to-mid").constData());
        }
        for (int i = 0; i < 3 && i < tops; ++i) {
            const QByteArray big = QFile::encodeName(out.subtrees[i] + "/big.bin");
            const int fd = ::open(big.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)!::posix_fallocate(fd, 0, (small ? 1LL : 150LL) << 20);
                ::close(fd);
            }
        }
        if (stampFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) stampFile.write(stamp.toUtf8());
        return out;
    }();
    return t;
}

qint64 referenceSize(const QString& root) {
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

void BM_FolderSize(benchmark::State& state) {
    const auto& t = tree();
    const tc::WorkflowScanner scanner;
    qint64 total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& sub : t.subtrees) total += scanner.folderSize(sub);
        benchmark::DoNotOptimize(total);
    }
    qint64 reference = 0;
    for (const auto& sub : t.subtrees) reference += referenceSize(sub);
    if (total != reference) state.SkipWithError("folderSize total differs from the reference walk");
    state.counters["bytes"] = static_cast<double>(total);
}
BENCHMARK(BM_FolderSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DuSummary(benchmark::State& state) {
    const auto& t = tree();
    tc::ProcessSpec proc{QStringLiteral("/usr/bin/du"), QStringList{"-s", "-B1"} + t.subtrees, std::nullopt, {}};
    for (auto _ : state) {
        const auto result = tc::ShellCommandRunner::runProcess(proc, 600.0);
        if (!result || result->exitCode != 0) {
            state.SkipWithError("du failed");
            break;
        }
    }
}
BENCHMARK(BM_DuSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceWalk(benchmark::State& state) {
    const auto& t = tree();
    for (auto _ : state) {
        qint64 total = 0;
        for (const auto& sub : t.subtrees) total += referenceSize(sub);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReferenceWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// A history of about 450 entries of 60 paths in a private defaults store.
struct HistoryFixture {
    QTemporaryDir dir;
    tc::ManualClock clock{QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC)};
    std::unique_ptr<tc::UserDefaults> defaults;
    std::unique_ptr<tc::StorageGrowthTracker> tracker;
    QStringList paths;
    QByteArray stored;

    HistoryFixture() {
        defaults = std::make_unique<tc::UserDefaults>(dir.filePath("defaults.json"));
        tracker = std::make_unique<tc::StorageGrowthTracker>(*defaults, clock);
        for (int p = 0; p < 60; ++p) paths.append(QStringLiteral("/home/user/Library/Caches/tool-%1").arg(p));
        std::vector<tc::StorageHistory> list;
        const int entries = smoke() ? 40 : 450;
        for (int i = entries; i > 0; --i) {
            tc::StorageHistory h;
            h.timestamp = clock.now().addSecs(-static_cast<qint64>(i) * 4 * 3600);
            h.freeBytes = 100'000'000'000LL - i;
            for (int p = 0; p < paths.size(); ++p) h.folderSizes.insert(paths[p], 1'000'000LL * p + i * 1000);
            list.push_back(h);
        }
        tracker->saveHistory(list);
        stored = defaults->dataValue(tc::StorageGrowthTracker::kHistoryKey).value_or(QByteArray());
    }
};

HistoryFixture& historyFixture() {
    static HistoryFixture f;
    return f;
}

// The 14 questions the fast phase asks per path, answered by the tracker.
qint64 askTracker(const tc::StorageGrowthTracker& tracker, const QString& path) {
    qint64 sum = 0;
    if (auto e = tracker.previousEntry()) sum += e->folderSizes.value(path);
    for (int days : {7, 30, 180, 365}) {
        if (auto e = tracker.entryDaysAgo(days)) sum += e->folderSizes.value(path);
    }
    if (auto g = tracker.averageWeeklyGrowth(30, path)) sum += *g;
    return sum;
}

// The same questions, decoding the stored bytes for every one of the 14 lookups.
qint64 askPerCall(const QByteArray& stored, const QDateTime& now, const QString& path) {
    auto decoded = [&] { return tc::decodeStorageHistory(stored).value_or(std::vector<tc::StorageHistory>{}); };
    auto closest = [&](const QDateTime& target, double tolerance) {
        return tc::StorageGrowthTracker::closestIn(decoded(), target, tolerance);
    };
    qint64 sum = 0;
    {
        const auto list = decoded();
        if (list.size() >= 2) sum += list[list.size() - 2].folderSizes.value(path);
    }
    for (int days : {7, 30, 180, 365}) {
        if (auto e = closest(now.addDays(-days), tc::StorageGrowthTracker::toleranceForDays(days)))
            sum += e->folderSizes.value(path);
    }
    const auto list = decoded();
    if (list.size() >= 2 && list.front().timestamp.secsTo(now) >= 1209600) {
        std::vector<qint64> diffs;
        for (int w = 0; w < 4; ++w) {
            const double tol = w == 0 ? 172800 : 432000;
            const auto a = closest(now.addDays(-(7 * w + 7)), tol);
            if (!a) continue;
            const auto b = closest(now.addDays(-7 * w), tol);
            if (!b || !a->folderSizes.contains(path) || !b->folderSizes.contains(path)) continue;
            diffs.push_back(b->folderSizes.value(path) - a->folderSizes.value(path));
        }
        if (diffs.size() >= 2) {
            qint64 s = 0;
            for (auto d : diffs) s += d;
            sum += s / static_cast<qint64>(diffs.size());
        }
    }
    return sum;
}

void BM_HistoryCached(benchmark::State& state) {
    auto& f = historyFixture();
    qint64 expected = 0;
    for (const auto& p : f.paths) expected += askPerCall(f.stored, f.clock.now(), p);
    qint64 total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& p : f.paths) total += askTracker(*f.tracker, p);
        benchmark::DoNotOptimize(total);
    }
    if (total != expected) state.SkipWithError("cached answers differ from the per-call form");
}
BENCHMARK(BM_HistoryCached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryPerCall(benchmark::State& state) {
    auto& f = historyFixture();
    for (auto _ : state) {
        qint64 total = 0;
        for (const auto& p : f.paths) total += askPerCall(f.stored, f.clock.now(), p);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_HistoryPerCall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
