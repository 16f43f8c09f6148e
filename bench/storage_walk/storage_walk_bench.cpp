// Folder measurement and growth-history lookups of the workflow scan.
//
// The tree is bench_tree.h's, generated once per run in a temporary folder. TC_BENCH_SMOKE=1 builds a small tree
// and only checks results (run with --benchmark_min_time=0.01). The side-by-side rounds against du and gdu are in
// storage_walk_usage_bench.cpp.
//
//   BM_FolderSize        WorkflowScanner::folderSize over every top-level subtree
//   BM_ReferenceWalk     the minimal one-thread walk of bench_tree.h, whose figures the totals are checked against
//   BM_History*          the 14 history questions per measured path of one scan, with the decoded copy kept
//                        by the tracker (Cached) against decoding the stored history on every call (PerCall)

#include "bench_tree.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "storage/storage_growth_tracker.h"
#include "storage/workflow_scanner.h"
#include "tests/support/manual_clock.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::smoke;

void BM_FolderSize(benchmark::State& state)
{
    const auto& t = bench::tree();
    const tc::WorkflowScanner scanner;
    qint64 total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& sub : t.subtrees) total += scanner.folderSize(sub);
        benchmark::DoNotOptimize(total);
    }
    // Folder measuring counts a hard-linked file each time it is met.
    if (total != bench::minimalWalk(t.root).everyFileBytes)
        state.SkipWithError("folderSize total differs from the reference walk");
    state.counters["bytes"] = static_cast<double>(total);
}
BENCHMARK(BM_FolderSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceWalk(benchmark::State& state)
{
    const auto& t = bench::tree();
    for (auto _ : state) benchmark::DoNotOptimize(bench::minimalWalk(t.root));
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

    HistoryFixture()
    {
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

HistoryFixture& historyFixture()
{
    static HistoryFixture f;
    return f;
}

// The 14 questions the fast phase asks per path, answered by the tracker.
qint64 askTracker(const tc::StorageGrowthTracker& tracker, const QString& path)
{
    qint64 sum = 0;
    if (auto e = tracker.previousEntry()) sum += e->folderSizes.value(path);
    for (int days : {7, 30, 180, 365}) {
        if (auto e = tracker.entryDaysAgo(days)) sum += e->folderSizes.value(path);
    }
    if (auto g = tracker.averageWeeklyGrowth(30, path)) sum += *g;
    return sum;
}

// The same questions, decoding the stored bytes for every one of the 14 lookups.
qint64 askPerCall(const QByteArray& stored, const QDateTime& now, const QString& path)
{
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

void BM_HistoryCached(benchmark::State& state)
{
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

void BM_HistoryPerCall(benchmark::State& state)
{
    auto& f = historyFixture();
    for (auto _ : state) {
        qint64 total = 0;
        for (const auto& p : f.paths) total += askPerCall(f.stored, f.clock.now(), p);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_HistoryPerCall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
