#include "async_test_util.h"

#include <QUuid>

#include <atomic>
#include <thread>

using namespace tc;

namespace {

struct RunObservation {
    int value = 0;
    bool resumedOnMain = false;
    bool cancelledAfter = false;
};

Task<RunObservation> awaitOffMain(test::Gate* gate, std::atomic<bool>* started)
{
    const int value = co_await runOffMain(QoS::userInitiated, [gate, started] {
        EXPECT_FALSE(MainExecutor::isMainThread());
        started->store(true);
        gate->wait();
        return 42;
    });
    RunObservation obs;
    obs.value = value;
    obs.resumedOnMain = MainExecutor::isMainThread();
    obs.cancelledAfter = co_await currentTaskCancelled();
    co_return obs;
}

// The work polls the probe until it is set (early value: the number of the poll that saw it) or until
// `release` opens (full value 1000).
Task<int> pollingRun(std::atomic<bool>* started, test::Gate* release, std::atomic<bool>* sawCancelAtFirstPoll)
{
    const int value = co_await runOffMainCancellable(
        QoS::utility, [started, release, sawCancelAtFirstPoll](const CancelProbe& isCancelled) {
            if (sawCancelAtFirstPoll) sawCancelAtFirstPoll->store(isCancelled());
            started->store(true);
            for (int poll = 1;; ++poll) {
                if (isCancelled()) return poll;
                if (release->wait(std::chrono::milliseconds(1))) return 1000;
            }
        });
    EXPECT_TRUE(MainExecutor::isMainThread());
    co_return value;
}

// Records the probe's value once both runs have started and `release` opened.
Task<bool> probeAfterRelease(std::atomic<int>* started, test::Gate* release)
{
    const bool sawCancel =
        co_await runOffMainCancellable(QoS::userInitiated, [started, release](const CancelProbe& probe) {
            started->fetch_add(1);
            release->wait();
            return probe();
        });
    co_return sawCancel;
}

Task<QString> fromWorkerWithVoid()
{
    std::atomic<bool> ran{false};
    co_await runOffMain(QoS::background, [&ran] { ran.store(true); });
    co_return ran.load() ? QString("ran") : QString("skipped");
}

class RecordingSink : public ProgressSink {
public:
    struct Call {
        QUuid id;
        std::optional<double> progress;
        std::optional<QString> detail;
        bool onMain;
    };
    void update(QUuid jobID, std::optional<double> progress, std::optional<QString> detail) override
    {
        calls.push_back({jobID, progress, detail, MainExecutor::isMainThread()});
    }
    std::vector<Call> calls;
};

}  // namespace

TEST(RunOffMain, ResumesOnMainWithTheFullValueEvenWhenCancelled)
{
    test::Gate gate;
    std::atomic<bool> started{false};
    auto handle = spawn(awaitOffMain(&gate, &started));
    ASSERT_TRUE(test::pumpUntil([&] { return started.load(); }));
    handle.cancel();
    gate.open();
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    ASSERT_TRUE(handle.result().has_value());
    EXPECT_EQ(handle.result()->value, 42);
    EXPECT_TRUE(handle.result()->resumedOnMain);
    EXPECT_TRUE(handle.result()->cancelledAfter);
}

TEST(RunOffMain, VoidWorkRuns)
{
    auto handle = test::runToEnd(fromWorkerWithVoid());
    EXPECT_EQ(handle.result(), QString("ran"));
}

TEST(RunOffMainCancellable, AlreadyCancelledTaskHandsASetToken)
{
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancelAtFirstPoll{false};
    test::Gate release;
    auto handle = spawn(pollingRun(&started, &release, &sawCancelAtFirstPoll));
    handle.cancel();  // before the posted start runs
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_TRUE(sawCancelAtFirstPoll.load());
    EXPECT_EQ(handle.result(), 1) << "the work's own early value is returned";
}

TEST(RunOffMainCancellable, CancelDuringWorkSetsTheProbeAndTheEarlyValueIsReturned)
{
    std::atomic<bool> started{false};
    test::Gate release;
    auto handle = spawn(pollingRun(&started, &release, nullptr));
    ASSERT_TRUE(test::pumpUntil([&] { return started.load(); }));
    std::thread([handle] { handle.cancel(); }).join();
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    ASSERT_TRUE(handle.result().has_value());
    EXPECT_LT(*handle.result(), 1000) << "the work stopped at a poll, not by release";
}

TEST(RunOffMainCancellable, WorkThatIsNotCancelledReturnsItsFullValue)
{
    std::atomic<bool> started{false};
    test::Gate release;
    auto handle = spawn(pollingRun(&started, &release, nullptr));
    ASSERT_TRUE(test::pumpUntil([&] { return started.load(); }));
    release.open();
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(handle.result(), 1000);
}

TEST(RunOffMainCancellable, TwoRunsProceedTogetherWithTheirOwnTokens)
{
    std::atomic<int> started{0};
    test::Gate release;
    auto first = spawn(probeAfterRelease(&started, &release));
    auto second = spawn(probeAfterRelease(&started, &release));
    // Both works are inside their blocking wait at once: they run side by side.
    ASSERT_TRUE(test::pumpUntil([&] { return started.load() == 2; }));
    first.cancel();
    release.open();
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone() && second.isDone(); }));
    EXPECT_EQ(first.result(), true);
    EXPECT_EQ(second.result(), false);
}

TEST(ProgressHandle, ReportsArriveOnMainInOrderAndNothingHappensAfterTheSinkIsGone)
{
    auto sink = std::make_shared<RecordingSink>();
    const QUuid job = QUuid::createUuid();
    ProgressHandle handle(job, sink);
    EXPECT_EQ(handle.jobID(), job);

    handle.report(0.1, std::nullopt);
    EXPECT_TRUE(sink->calls.empty()) << "a report never applies inline";
    std::thread([handle] {
        for (int i = 2; i <= 50; ++i) handle.report(i / 100.0, QString("item %1").arg(i));
        handle.report(std::nullopt, QString("only detail"));
        handle.report(1.3, std::nullopt);  // clamping is the sink's business
    }).join();
    ASSERT_TRUE(test::pumpUntil([&] { return sink->calls.size() == 52; }));
    EXPECT_EQ(sink->calls[0].progress, 0.1);
    EXPECT_FALSE(sink->calls[0].detail.has_value());
    for (int i = 2; i <= 50; ++i) {
        const auto& call = sink->calls[i - 1];
        EXPECT_EQ(call.id, job);
        EXPECT_EQ(call.progress, i / 100.0);
        EXPECT_EQ(call.detail, QString("item %1").arg(i));
    }
    EXPECT_FALSE(sink->calls[50].progress.has_value());
    EXPECT_EQ(sink->calls[50].detail, QString("only detail"));
    EXPECT_EQ(sink->calls[51].progress, 1.3);
    for (const auto& call : sink->calls) EXPECT_TRUE(call.onMain);

    std::weak_ptr<RecordingSink> weak = sink;
    handle.report(0.5, QString("queued before the sink goes"));
    sink.reset();
    EXPECT_TRUE(weak.expired()) << "the handle does not keep the sink alive";
    bool marker = false;
    MainExecutor::post([&marker] { marker = true; });
    EXPECT_TRUE(test::pumpUntil([&] { return marker; }));  // FIFO: the report ran before, harmlessly
}
