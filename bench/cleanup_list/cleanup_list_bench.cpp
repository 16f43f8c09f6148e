// The duplicate finder's group list with 10,000 groups: the real group cards in a scrolling page, of which only
// the cards near the visible part are built.
//
//   BM_FirstSync      a new page and list, one sync of all groups, laid out (the first publication)
//   BM_Resync         one more sync of the same groups into a built list (every later publication)
//   BM_ScrollThrough  the page scrolled from top to bottom one viewport at a time (time per pass; counter
//                     steps_per_pass)
//
// Counters: groups, built_rows (row widgets that exist at the end). Offscreen (QT_QPA_PLATFORM=offscreen unless
// set). TC_BENCH_SMOKE=1: one pass of each with 10,000 groups that only checks that fewer than 100 cards were
// built and that the last group's card is built at the end of the page (exit status 1 otherwise).

#include "ui/screens/cleanup/cleanup_rows.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/common/virtual_rows.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace tc;

constexpr int kGroups = 10000;
using GroupRows = VirtualRows<QString, DuplicateGroupCard, DuplicateGroup>;

bool smoke()
{
    const char* v = std::getenv("TC_BENCH_SMOKE");
    return v && *v && *v != '0';
}

std::vector<DuplicateGroup> makeGroups()
{
    std::vector<DuplicateGroup> groups;
    groups.reserve(kGroups);
    for (int i = 0; i < kGroups; ++i) {
        DuplicateFile a, b;
        a.id = a.path = QStringLiteral("/home/user/Documents/photo-%1.jpg").arg(i);
        b.id = b.path = QStringLiteral("/home/user/Downloads/photo-%1.jpg").arg(i);
        a.name = b.name = QStringLiteral("photo-%1.jpg").arg(i);
        a.sizeBytes = b.sizeBytes = 100000 + i;
        DuplicateGroup g;
        g.id = QStringLiteral("group-%1").arg(i);
        g.fullHash = QStringLiteral("hash-%1").arg(i);
        g.files = {a, b};
        groups.push_back(g);
    }
    return groups;
}

const std::vector<DuplicateGroup>& groups()
{
    static const std::vector<DuplicateGroup> all = makeGroups();
    return all;
}

class BenchPage final : public ScreenPage {
public:
    BenchPage()
    {
        rows = new GroupRows(12);
        addSection(rows);
        resize(900, 800);
        show();
    }
    void sync()
    {
        const QString home = QStringLiteral("/home/user");
        const KeepPlaces keep = KeepPlaces::standard(home);
        rows->sync(
            groups(), [](const DuplicateGroup& g) { return g.id; },
            [](QWidget* parent) { return new DuplicateGroupCard(parent); },
            [home, keep](DuplicateGroupCard* card, const DuplicateGroup& g, std::size_t index) {
                card->fill(g, {}, index == 0, home, keep,
                           {[] {}, [](const DuplicateFile&) {}, [](const DuplicateFile&) {}});
            });
        QApplication::processEvents();
    }
    // Steps through the page one viewport at a time; returns the number of steps.
    int scrollThrough()
    {
        int steps = 0;
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(0);
        QApplication::processEvents();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + viewport()->height());
            QApplication::processEvents();
            ++steps;
        }
        return steps;
    }
    GroupRows* rows = nullptr;

protected:
    void refresh() override {}
};

void BM_FirstSync(benchmark::State& state)
{
    int built = 0;
    for (auto _ : state) {
        auto page = std::make_unique<BenchPage>();
        page->sync();
        built = page->rows->builtRowCount();
        state.PauseTiming();
        page.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["groups"] = kGroups;
    state.counters["built_rows"] = built;
}
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond);

void BM_Resync(benchmark::State& state)
{
    BenchPage page;
    page.sync();
    for (auto _ : state) page.sync();
    state.counters["groups"] = kGroups;
    state.counters["built_rows"] = page.rows->builtRowCount();
}
BENCHMARK(BM_Resync)->Unit(benchmark::kMillisecond);

void BM_ScrollThrough(benchmark::State& state)
{
    BenchPage page;
    page.sync();
    int steps = 0;
    for (auto _ : state) steps += page.scrollThrough();
    state.counters["groups"] = kGroups;
    state.counters["built_rows"] = page.rows->builtRowCount();
    state.counters["steps_per_pass"] = double(steps) / double(state.iterations());
}
BENCHMARK(BM_ScrollThrough)->Unit(benchmark::kMillisecond);

int runSmoke()
{
    BenchPage page;
    page.sync();
    const int firstBuilt = page.rows->builtRowCount();
    page.scrollThrough();
    // The end of the page moves while estimated rows get measured: settle on the last card.
    for (int i = 0; i < 50 && !page.rows->widget(QStringLiteral("group-%1").arg(kGroups - 1)); ++i) {
        page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
        QApplication::processEvents();
    }
    const bool lastBuilt = page.rows->widget(QStringLiteral("group-%1").arg(kGroups - 1)) != nullptr;
    const int built = page.rows->builtRowCount();
    std::printf("groups %d, built at the top %d, built after scrolling %d, last card built %s\n", kGroups, firstBuilt,
                built, lastBuilt ? "yes" : "no");
    return firstBuilt > 0 && built < 100 && lastBuilt ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (smoke()) return runSmoke();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
