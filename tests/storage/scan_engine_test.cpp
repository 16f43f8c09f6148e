#include "storage/scan_engine.h"

#include "storage/scan_persistence.h"
#include "storage/storage_growth_tracker.h"
#include "storage_test_util.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace tc {
namespace {

using std::chrono::seconds;

Task<void> collect(std::vector<ScanEvent>* out, ScanEvent event)
{
    out->push_back(std::move(event));
    co_return;
}

ScanEngine::EventSink sinkInto(std::vector<ScanEvent>* out)
{
    return [out](ScanEvent e) { return collect(out, std::move(e)); };
}

// Reserves `bytes` of allocated space without writing them.
void allocateFile(const QString& path, qint64 bytes)
{
    test::writeFile(path, QByteArray());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0);
    ::close(fd);
}

struct EngineFixture : test::StoreFixture {
    test::TempDir home;
    ScanPersistence persistence{defaults, clock};
    SourceRegistry registry{defaults, clock};
    StorageGrowthTracker tracker{defaults, clock};
    ScanEngine engine{home.path(), persistence, registry, tracker, clock};

    QString at(const QString& relative) const { return home.path() + "/" + relative; }

    // Runs one scan to its end and returns its events.
    std::vector<ScanEvent> scan(bool force)
    {
        std::vector<ScanEvent> events;
        auto handle = spawn(engine.progressiveScan(force, sinkInto(&events)));
        EXPECT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 30000));
        return events;
    }

    CustomSource custom(QString id, QString group, QString path, QString notes = {})
    {
        CustomSource s;
        s.id = std::move(id);
        s.name = "Custom " + s.id;
        s.path = std::move(path);
        s.groupName = std::move(group);
        s.notes = std::move(notes);
        s.dateAdded = clock.now();
        return s;
    }
};

const DetectedWorkflow* findWorkflow(const std::vector<DetectedWorkflow>& list, const QString& id)
{
    for (const auto& w : list) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

std::vector<LogEntry> logsOfScan(const QString& message, const QString& scanId)
{
    std::vector<LogEntry> out;
    for (auto& e : test::logsWithMessage(message)) {
        if (test::metadataValue(e, "scanId") == scanId) out.push_back(e);
    }
    return out;
}

TEST(ScanEngine, CompleteScanOfAFixtureHome)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/_cacache/index"), QByteArray(8192, 'n'));
    allocateFile(f.at(".cargo/registry/cache/crate.tar"), 150'000'000);
    test::writeFile(f.at(".cargo/bin/tool"), QByteArray(4096, 't'));
    test::writeFile(f.at(".cache/Google/AndroidStudio2024.1/index"), QByteArray(4096, 'a'));
    test::makeDir(f.at("Downloads"));  // empty: measures 0 and drops out
    test::writeFile(f.at("tools/bin/x"), QByteArray(20000, 'x'));
    f.registry.addCustomSource(f.custom("C1", "My Tools", f.at("tools")));
    f.registry.addCustomSource(f.custom("C2", "My Tools", f.at("missing")));

    const auto events = f.scan(true);
    ASSERT_EQ(events.size(), 2u);
    const ScanEvent& fast = events[0];
    const ScanEvent& complete = events[1];
    EXPECT_EQ(fast.scanId, complete.scanId);
    EXPECT_EQ(fast.scanId.size(), 36);
    EXPECT_EQ(fast.scanId, fast.scanId.toUpper());
    EXPECT_EQ(fast.result.phase, ScanPhase::fast);
    EXPECT_EQ(complete.result.phase, ScanPhase::complete);
    EXPECT_FALSE(fast.result.wasThrottled);
    EXPECT_EQ(fast.result.scanId, std::nullopt);
    ASSERT_TRUE(fast.result.snapshot);
    EXPECT_EQ(fast.result.snapshot->scanMode, ScanMode::quick);

    const auto& list = fast.result.workflows;
    QStringList ids;
    for (const auto& w : list) ids.append(w.id);
    EXPECT_EQ(ids, (QStringList{"rust", "custom-my-tools", "nodejs", "android"}));
    for (const auto& w : list) {
        for (const auto& s : w.sources) EXPECT_FALSE(s.topSubfolders) << s.path.toStdString();
    }

    const auto* rust = findWorkflow(complete.result.workflows, "rust");
    ASSERT_TRUE(rust);
    ASSERT_EQ(rust->sources.size(), 1u);
    const auto& cargo = rust->sources[0];
    EXPECT_EQ(cargo.path, f.at(".cargo"));
    EXPECT_TRUE(cargo.id.startsWith("rust-cargo-cache-")) << cargo.id.toStdString();
    EXPECT_EQ(cargo.id, ScanEngine::catalogueSourceId("rust", "cargo-cache", cargo.path));
    EXPECT_TRUE(cargo.lastModified.has_value());
    ASSERT_TRUE(cargo.topSubfolders);  // above 100,000,000 bytes
    ASSERT_EQ(cargo.topSubfolders->size(), 2u);
    EXPECT_EQ(cargo.topSubfolders->at(0).name, "registry");
    const auto* npm = findWorkflow(complete.result.workflows, "nodejs");
    ASSERT_TRUE(npm);
    EXPECT_FALSE(npm->sources[0].topSubfolders);  // small sources keep none

    const auto* custom = findWorkflow(list, "custom-my-tools");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->workflow.name, "My Tools");
    EXPECT_EQ(custom->workflow.explanation, "Custom: My Tools");
    EXPECT_EQ(custom->workflow.icon, "folder.badge.person.crop");
    ASSERT_EQ(custom->sources.size(), 1u);
    EXPECT_EQ(custom->sources[0].id, "C1");
    EXPECT_EQ(custom->sources[0].definition.explanation, "");  // no notes: the screen names it a custom folder
    EXPECT_TRUE(custom->sources[0].definition.isAbsolute);

    // Stored: the deep snapshot, one run, one growth entry with every measured path.
    ASSERT_TRUE(complete.result.snapshot);
    EXPECT_EQ(complete.result.snapshot->scanMode, ScanMode::deep);
    EXPECT_EQ(f.persistence.loadSnapshot(), complete.result.snapshot);
    const auto runs = f.persistence.loadHistory();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].workflowCount, 4);
    EXPECT_EQ(runs[0].sourceCount, 4);
    EXPECT_TRUE(runs[0].changes.empty());
    EXPECT_EQ(runs[0].totalSizeBytes, complete.result.snapshot->totalSizeBytes);
    const auto history = f.tracker.loadHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].folderSizes.size(), 4);
    EXPECT_EQ(history[0].folderSizes.value(f.at(".cargo")), cargo.sizeBytes);
    EXPECT_GT(history[0].freeBytes, 0);

    const auto state = f.engine.state();
    EXPECT_FALSE(state.isScanning);
    EXPECT_EQ(state.activeScanId, std::nullopt);
    EXPECT_EQ(state.lastDeepScanTime, f.clock.now());

    const QString id = fast.scanId;
    EXPECT_EQ(logsOfScan("Starting progressive scan", id).size(), 1u);
    const auto fastLog = logsOfScan("Fast phase completed", id);
    ASSERT_EQ(fastLog.size(), 1u);
    EXPECT_EQ(test::metadataValue(fastLog[0], "duration"), "0.00");  // the manual clock did not move
    EXPECT_EQ(fastLog[0].level, LogLevel::debug);
    EXPECT_EQ(logsOfScan("Progressive scan completed", id).size(), 1u);
    const auto recorded = logsOfScan("History recorded", id);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(test::metadataValue(recorded[0], "phase"), "complete");

    // A second scan compares against the stored snapshot and reads the past sizes back.
    test::writeFile(f.at(".npm/more"), QByteArray(12'000'000, 'm'));
    f.clock.advance(std::chrono::hours(2));
    const auto second = f.scan(true);
    ASSERT_EQ(second.size(), 2u);
    const auto* npm2 = findWorkflow(second[1].result.workflows, "nodejs");
    ASSERT_TRUE(npm2);
    EXPECT_EQ(npm2->sources[0].size7DaysAgo, std::nullopt);
    EXPECT_EQ(npm2->sources[0].previousSizeBytes, std::nullopt);  // one entry so far
    const auto runs2 = f.persistence.loadHistory();
    ASSERT_EQ(runs2.size(), 2u);
    ASSERT_EQ(runs2[0].changes.size(), 1u);
    EXPECT_EQ(runs2[0].changes[0].changeType, ChangeType::grew);
    EXPECT_EQ(runs2[0].changes[0].workflowName, "Node.js");
    EXPECT_EQ(f.tracker.loadHistory().size(), 2u);
}

TEST(ScanEngine, EmptyHomeGivesTwoEmptyEventsAndStoresEmptyValues)
{
    EngineFixture f;
    const auto events = f.scan(true);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].result.workflows.empty());
    EXPECT_TRUE(events[1].result.workflows.empty());
    ASSERT_TRUE(events[1].result.snapshot);
    EXPECT_TRUE(events[1].result.snapshot->workflows.empty());
    const auto runs = f.persistence.loadHistory();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].workflowCount, 0);
    EXPECT_EQ(runs[0].sourceCount, 0);
    const auto history = f.tracker.loadHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].folderSizes.isEmpty());
}

TEST(ScanEngine, ThrottlesANonForcedScanWithinThreeHundredSeconds)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/x"), QByteArray(4096, 'x'));
    ASSERT_EQ(f.scan(false).size(), 2u);  // no scan yet: measures
    const auto stateBefore = f.engine.state();
    const auto startsBefore = test::logsWithMessage("Starting progressive scan").size();

    f.clock.advance(seconds(299));
    const auto throttled = f.scan(false);
    ASSERT_EQ(throttled.size(), 1u);
    const ScanResult& r = throttled[0].result;
    EXPECT_TRUE(r.wasThrottled);
    EXPECT_TRUE(r.workflows.empty());
    EXPECT_EQ(r.phase, ScanPhase::complete);
    EXPECT_EQ(r.duration, 0);
    EXPECT_EQ(r.snapshot, f.persistence.loadSnapshot());
    EXPECT_EQ(throttled[0].scanId.size(), 36);
    EXPECT_EQ(test::logsWithMessage("Starting progressive scan").size(), startsBefore);
    EXPECT_EQ(f.engine.state().lastDeepScanTime, stateBefore.lastDeepScanTime);

    EXPECT_EQ(f.scan(true).size(), 2u);  // forced: always measures
    f.clock.advance(seconds(299));
    f.persistence.clearSnapshot();
    EXPECT_EQ(f.scan(false).size(), 2u);  // nothing stored to answer with: measures

    f.clock.advance(seconds(300));
    EXPECT_EQ(f.scan(false).size(), 2u);  // 300 s: measures
}

TEST(ScanEngine, CancelDuringFastPhaseDeliversNothing)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/x"), QByteArray(4096, 'x'));
    f.engine.setPhaseHook([&](const QString&, ScanPhase phase) {
        if (phase == ScanPhase::fast) f.engine.cancelScan();
    });
    const auto events = f.scan(true);
    EXPECT_TRUE(events.empty());
    const auto cancelled = test::logsWithMessage("Scan cancelled after fast phase");
    ASSERT_FALSE(cancelled.empty());
    const QString id = test::metadataValue(cancelled.back(), "scanId");
    EXPECT_EQ(logsOfScan("Scan cancelled", id).size(), 1u);
    const auto state = f.engine.state();
    EXPECT_FALSE(state.isScanning);
    EXPECT_TRUE(state.scanCancelled);  // until the next scan begins
    EXPECT_EQ(state.lastDeepScanTime, std::nullopt);
    EXPECT_EQ(f.persistence.loadSnapshot(), std::nullopt);
    EXPECT_TRUE(f.tracker.loadHistory().empty());

    f.engine.setPhaseHook({});
    EXPECT_EQ(f.scan(true).size(), 2u);
    EXPECT_FALSE(f.engine.state().scanCancelled);
}

TEST(ScanEngine, CancelDuringDeepPhaseDeliversOnlyTheFastEvent)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/x"), QByteArray(4096, 'x'));
    f.engine.setPhaseHook([&](const QString&, ScanPhase phase) {
        if (phase == ScanPhase::deep) f.engine.cancelScan();
    });
    const auto stoppedBefore = test::logsWithMessage("Deep scan stopped").size();
    const auto events = f.scan(true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].result.phase, ScanPhase::fast);
    const auto stopped = test::logsWithMessage("Deep scan stopped");
    ASSERT_EQ(stopped.size(), stoppedBefore + 1);
    EXPECT_EQ(test::metadataValue(stopped.back(), "taskCancelled"), "false");
    EXPECT_EQ(logsOfScan("Scan cancelled after deep phase", events[0].scanId).size(), 1u);
    EXPECT_EQ(f.persistence.loadSnapshot(), std::nullopt);
    EXPECT_TRUE(f.persistence.loadHistory().empty());
    EXPECT_TRUE(f.tracker.loadHistory().empty());
    EXPECT_EQ(f.engine.state().lastDeepScanTime, std::nullopt);
}

TEST(ScanEngine, CancelWhileIdleChangesNothing)
{
    EngineFixture f;
    const auto before = test::logsWithMessage("Scan cancelled").size();
    f.engine.cancelScan();
    EXPECT_EQ(test::logsWithMessage("Scan cancelled").size(), before);
    EXPECT_FALSE(f.engine.state().scanCancelled);
}

TEST(ScanEngine, ANewerScanSupersedesTheRunningOne)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/x"), QByteArray(4096, 'x'));
    std::vector<ScanEvent> firstEvents, secondEvents;
    TaskHandle<void> second;
    std::atomic<bool> started{false};
    f.engine.setPhaseHook([&](const QString& scanId, ScanPhase phase) {
        if (phase != ScanPhase::fast || started.exchange(true)) return;
        // While the first scan measures, a second one begins on the main thread.
        MainExecutor::post([&] { second = spawn(f.engine.progressiveScan(true, sinkInto(&secondEvents))); });
        while (f.engine.state().activeScanId == scanId) QThread::yieldCurrentThread();
    });
    auto first = spawn(f.engine.progressiveScan(true, sinkInto(&firstEvents)));
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone() && second.isDone(); }, 30000));
    EXPECT_TRUE(firstEvents.empty());
    ASSERT_EQ(secondEvents.size(), 2u);
    const auto all = test::logsWithMessage("Cancelling previous scan for new scan");
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(test::metadataValue(all.back(), "newScanId"), secondEvents[0].scanId);
    const QString firstId = test::metadataValue(all.back(), "previousScanId");
    EXPECT_EQ(logsOfScan("Scan cancelled after fast phase", firstId).size(), 1u);
    EXPECT_FALSE(f.engine.state().isScanning);
    EXPECT_EQ(f.persistence.loadHistory().size(), 1u);
}

Task<void> nothingMore() { co_return; }

// Starts a forced scan and returns once it has begun, i.e. once it, not `scanId`, is the engine's active scan.
Task<void> beginAnotherScan(ScanEngine* engine, QString scanId, std::vector<ScanEvent>* events,
                            TaskHandle<void>* handle)
{
    *handle = spawn(engine->progressiveScan(true, sinkInto(events)));
    auto begun = [engine, scanId] {
        while (engine->state().activeScanId == scanId) QThread::msleep(1);
        return true;
    };
    co_await runOffMain(QoS::userInitiated, std::move(begun));
}

// A scan that finishes its deep phase after a newer scan began is stored, but the engine stays with the newer one:
// only the scan that owns the engine releases it, so the newer scan still runs to its end.
TEST(ScanEngine, ACompletingScanLeavesANewerScanRunning)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/x"), QByteArray(4096, 'x'));
    std::vector<ScanEvent> firstEvents, secondEvents;
    TaskHandle<void> second;
    int hooked = 0;
    f.engine.setCompletionHook([&](const QString& scanId) -> Task<void> {
        if (hooked++ > 0) return nothingMore();
        return beginAnotherScan(&f.engine, scanId, &secondEvents, &second);
    });
    auto first = spawn(f.engine.progressiveScan(true, sinkInto(&firstEvents)));
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone() && second.isDone(); }, 30000));
    f.engine.setCompletionHook({});
    EXPECT_EQ(hooked, 2);
    ASSERT_EQ(firstEvents.size(), 2u);
    ASSERT_EQ(secondEvents.size(), 2u);
    EXPECT_EQ(secondEvents[1].result.phase, ScanPhase::complete);
    EXPECT_TRUE(logsOfScan("Scan cancelled after fast phase", secondEvents[0].scanId).empty());
    EXPECT_FALSE(f.engine.state().isScanning);
    EXPECT_EQ(f.persistence.loadHistory().size(), 2u);
}

// A scan that completes while the previous one is still being stored waits for it: the store steps never overlap
// and the runs are recorded in the order the scans completed.
TEST(ScanEngine, StoreStepsOfOverlappingScansRunOneAfterAnother)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/x"), QByteArray(4096, 'x'));
    std::vector<ScanEvent> firstEvents, secondEvents;
    TaskHandle<void> second;
    std::mutex mutex;
    QStringList storing;  // scan ids in the order their store steps began
    std::atomic<int> inStore{0};
    std::atomic<bool> overlapped{false};
    f.engine.setPhaseHook([&](const QString& scanId, ScanPhase phase) {
        if (phase != ScanPhase::complete) return;
        if (inStore.fetch_add(1) > 0) overlapped = true;
        bool first = false;
        {
            std::lock_guard lock(mutex);
            storing << scanId;
            first = storing.size() == 1;
        }
        if (first) {
            // While the first scan is being stored, a second one runs through to its own store step.
            MainExecutor::post([&] { second = spawn(f.engine.progressiveScan(true, sinkInto(&secondEvents))); });
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!overlapped && std::chrono::steady_clock::now() < until) QThread::msleep(5);
        }
        inStore.fetch_sub(1);
    });
    auto first = spawn(f.engine.progressiveScan(true, sinkInto(&firstEvents)));
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone() && second.isDone(); }, 30000));
    f.engine.setPhaseHook({});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(firstEvents.size(), 2u);
    ASSERT_EQ(secondEvents.size(), 2u);
    EXPECT_EQ(storing, QStringList({firstEvents[0].scanId, secondEvents[0].scanId}));
    EXPECT_EQ(f.persistence.loadHistory().size(), 2u);
}

TEST(ScanEngine, OverridesDisabledSourcesAndWildcards)
{
    EngineFixture f;
    const QString google = f.at(".cache/Google");
    test::writeFile(google + "/AndroidStudio2023/a", QByteArray(4096, 'a'));
    test::writeFile(google + "/AndroidStudio2024/b", QByteArray(8192, 'b'));
    test::writeFile(f.at("elsewhere/c"), QByteArray(20000, 'c'));
    test::writeFile(f.at(".npm/n"), QByteArray(4096, 'n'));
    test::writeFile(f.at(".gradle/caches/g"), QByteArray(4096, 'g'));

    // Both wildcard folders are measured without an override.
    auto events = f.scan(true);
    const auto* android = findWorkflow(events.back().result.workflows, "android");
    ASSERT_TRUE(android);
    EXPECT_EQ(android->sources.size(), 3u);
    EXPECT_EQ(android->sources[0].path, google + "/AndroidStudio2024");  // largest first

    // With an override the two candidates become one measurement of the override.
    f.registry.setOverride("android-caches", f.at("elsewhere"));
    // A disabled source is skipped even when it has an override.
    f.registry.setOverride("npm-cache", f.at("elsewhere"));
    f.defaults.setData(SourceRegistry::kDisabledSourcesKey, R"(["npm-cache"])");
    events = f.scan(true);
    android = findWorkflow(events.back().result.workflows, "android");
    ASSERT_TRUE(android);
    ASSERT_EQ(android->sources.size(), 2u);
    EXPECT_EQ(android->sources[0].path, f.at("elsewhere"));
    EXPECT_EQ(android->sources[0].id, ScanEngine::catalogueSourceId("android", "android-caches", f.at("elsewhere")));
    EXPECT_EQ(findWorkflow(events.back().result.workflows, "nodejs"), nullptr);
}

TEST(ScanEngine, ACatalogueFolderLinkedOutOfHomeIsNeverWalked)
{
    EngineFixture f;
    test::TempDir outside;
    test::writeFile(outside.file("system/big"), QByteArray(20000, 's'));
    ASSERT_TRUE(QFile::link(outside.file("system"), f.at(".npm")));  // "~/.npm" leading out of home
    test::writeFile(f.at("real-gradle/caches/g"), QByteArray(4096, 'g'));
    ASSERT_TRUE(QFile::link(f.at("real-gradle"), f.at(".gradle")));  // a link that stays in home is fine
    const auto events = f.scan(true);
    EXPECT_EQ(findWorkflow(events.back().result.workflows, "nodejs"), nullptr);
    const auto* gradle = findWorkflow(events.back().result.workflows, "android");
    ASSERT_TRUE(gradle);
    EXPECT_EQ(gradle->sources.size(), 1u);
}

TEST(ScanEngine, CustomGroupsOrderAndIds)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/n"), QByteArray(4096, 'n'));
    test::writeFile(f.at("w1/x"), QByteArray(4096, 'x'));
    test::writeFile(f.at("w2/x"), QByteArray(40960, 'x'));
    test::writeFile(f.at("side/x"), QByteArray(4096, 'x'));
    test::writeFile(f.at("off/x"), QByteArray(4096, 'x'));
    f.registry.addCustomSource(f.custom("A", "Work", f.at("w1"), "my notes"));
    f.registry.addCustomSource(f.custom("B", "Side Projects", f.at("side")));
    f.registry.addCustomSource(f.custom("C", "work", f.at("w2")));
    CustomSource off = f.custom("D", "Side Projects", f.at("off"));
    off.isEnabled = false;
    f.registry.addCustomSource(off);

    const auto events = f.scan(true);
    QStringList ids;
    for (const auto& w : events.back().result.workflows) ids.append(w.id);
    // work (40960) first; then the 4096-byte totals in order: catalogue first, then groups by first appearance.
    EXPECT_EQ(ids, (QStringList{"custom-work-2", "nodejs", "custom-work", "custom-side-projects"}));
    const auto* work = findWorkflow(events.back().result.workflows, "custom-work");
    EXPECT_EQ(work->workflow.name, "Work");
    EXPECT_EQ(work->sources[0].definition.explanation, "my notes");
    const auto* side = findWorkflow(events.back().result.workflows, "custom-side-projects");
    EXPECT_EQ(side->workflow.explanation, "Custom: Side Projects");
    EXPECT_EQ(side->sources.size(), 1u);  // the disabled one is never measured
}

TEST(ScanEngine, PastSizesComeFromTheGrowthHistory)
{
    EngineFixture f;
    test::writeFile(f.at(".npm/n"), QByteArray(40960, 'n'));
    const QString npm = f.at(".npm");
    auto entry = [&](double daysBack, qint64 size) {
        StorageHistory h;
        h.timestamp = f.clock.now().addMSecs(-static_cast<qint64>(daysBack * 86'400'000));
        h.freeBytes = 1;
        h.folderSizes.insert(npm, size);
        return h;
    };
    f.tracker.saveHistory({entry(366, 10), entry(181, 20), entry(29, 30), entry(7, 40), entry(1, 50)});
    const auto events = f.scan(true);
    const auto* w = findWorkflow(events[0].result.workflows, "nodejs");
    ASSERT_TRUE(w);
    const auto& s = w->sources[0];
    EXPECT_EQ(s.size1YearAgo, 10);
    EXPECT_EQ(s.size6MonthsAgo, 20);
    EXPECT_EQ(s.size30DaysAgo, 30);
    EXPECT_EQ(s.size7DaysAgo, 40);
    EXPECT_EQ(s.previousSizeBytes, 40);               // the entry before the newest
    EXPECT_EQ(s.averageBaseline7Days, std::nullopt);  // fewer than two weekly differences
    EXPECT_EQ(w->delta7Days(), s.sizeBytes - 40);
}

}  // namespace
}  // namespace tc
