#include "async_test_util.h"
#include "platform/clock.h"
#include "tests/support/manual_clock.h"

#include <QString>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace tc;
using namespace std::chrono_literals;

namespace {

Task<int> constant(int v) { co_return v; }

Task<QString> describe(int a, int b)
{
    const int x = co_await constant(a);
    const int y = co_await constant(b);
    EXPECT_TRUE(MainExecutor::isMainThread());
    co_return QString::number(x) + "+" + QString::number(y) + "=" + QString::number(x + y);
}

Task<int> throws(QString message)
{
    co_await constant(0);
    throw std::runtime_error(message.toStdString());
}

Task<QString> catchesChild()
{
    try {
        const int v = co_await throws("boom");
        co_return QString::number(v);
    } catch (const std::runtime_error& e) {
        co_return QString::fromUtf8(e.what());
    }
}

// Sleeps far longer than any test runs; ends early only through cancellation. Counts its handler runs.
Task<bool> waitForCancel(ManualClock* clock, std::atomic<int>* handlerRuns, std::atomic<bool>* entered)
{
    CancelStatePtr state = co_await currentCancelState();
    state->addHandler([handlerRuns] { handlerRuns->fetch_add(1); });
    entered->store(true);
    const bool slept = co_await clock->sleep(24h);
    co_return slept;
}

Task<QString> parentOf(ManualClock* clock, std::atomic<int>* handlerRuns, std::atomic<bool>* entered)
{
    const bool slept = co_await waitForCancel(clock, handlerRuns, entered);
    const bool cancelled = co_await currentTaskCancelled();
    co_return QString("slept=%1 cancelled=%2").arg(slept).arg(cancelled);
}

Task<int> delayedValue(ManualClock* clock, int ms, int value, std::vector<int>* order)
{
    co_await clock->sleep(std::chrono::milliseconds(ms));
    order->push_back(value);
    co_return value;
}

Task<std::vector<int>> gather(ManualClock* clock, std::vector<int>* order)
{
    std::vector<Task<int>> tasks;
    tasks.push_back(delayedValue(clock, 30, 1, order));
    tasks.push_back(delayedValue(clock, 10, 2, order));
    tasks.push_back(constant(3));
    std::vector<int> values = co_await whenAll(std::move(tasks));
    co_return values;
}

Task<std::vector<int>> gatherNothing()
{
    std::vector<int> values = co_await whenAll(std::vector<Task<int>>{});
    co_return values;
}

Task<int> gatherWithFailure()
{
    std::vector<Task<int>> tasks;
    tasks.push_back(constant(1));
    tasks.push_back(throws("second failed"));
    tasks.push_back(constant(3));
    try {
        std::vector<int> values = co_await whenAll(std::move(tasks));
        co_return int(values.size());
    } catch (const std::runtime_error&) {
        co_return -1;
    }
}

Task<bool> sleepOnce(ManualClock* clock)
{
    const bool slept = co_await clock->sleep(1h);
    co_return slept;
}

Task<std::vector<bool>> twoSleepers(ManualClock* clock)
{
    std::vector<Task<bool>> tasks;
    tasks.push_back(sleepOnce(clock));
    tasks.push_back(sleepOnce(clock));
    std::vector<bool> results = co_await whenAll(std::move(tasks));
    co_return results;
}

Task<void> appendWhenDone(std::vector<int>* out, int v)
{
    out->push_back(v);
    co_return;
}

}  // namespace

TEST(Task, ChainsChildrenAndReturnsTheirValues)
{
    auto handle = test::runToEnd(describe(2, 3));
    ASSERT_TRUE(handle.finished());
    EXPECT_EQ(handle.result(), QString("2+3=5"));
    EXPECT_FALSE(handle.error());
}

TEST(Task, StartsOnlyWhenSpawnedAndOnlyOnALaterTurn)
{
    std::vector<int> out;
    Task<void> t = appendWhenDone(&out, 7);
    EXPECT_TRUE(out.empty()) << "a task is lazy";
    auto handle = spawn(std::move(t));
    EXPECT_TRUE(out.empty()) << "spawn posts the start";
    EXPECT_FALSE(handle.isDone());
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(out, std::vector<int>{7});
    EXPECT_TRUE(handle.finished());
}

TEST(Task, ExceptionsAreRethrownWhereTheTaskIsAwaited)
{
    auto caught = test::runToEnd(catchesChild());
    EXPECT_EQ(caught.result(), QString("boom"));

    auto failed = test::runToEnd(throws("top level"));
    EXPECT_TRUE(failed.isDone());
    EXPECT_FALSE(failed.finished());
    EXPECT_FALSE(failed.result().has_value());
    ASSERT_TRUE(failed.error());
    EXPECT_THROW(std::rethrow_exception(failed.error()), std::runtime_error);
}

TEST(Task, CancelFromAnotherThreadReachesAwaitedChildAndRunsHandlersOnce)
{
    ManualClock clock;
    std::atomic<int> handlerRuns{0};
    std::atomic<bool> entered{false};
    auto handle = spawn(parentOf(&clock, &handlerRuns, &entered));
    ASSERT_TRUE(test::pumpUntil([&] { return entered.load(); }));
    EXPECT_FALSE(handle.isCancelled());

    // Several threads race to cancel; the handlers must run exactly once.
    std::vector<std::thread> cancellers;
    for (int i = 0; i < 4; ++i) cancellers.emplace_back([handle] { handle.cancel(); });
    for (auto& t : cancellers) t.join();

    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(handle.result(), QString("slept=0 cancelled=1"));
    EXPECT_EQ(handlerRuns.load(), 1);
    EXPECT_TRUE(handle.isCancelled());
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the sleep withdrew its timer";
    handle.cancel();
    EXPECT_EQ(handlerRuns.load(), 1);
}

TEST(Task, DroppingTheHandleKeepsTheTaskRunning)
{
    ManualClock clock;
    std::vector<int> order;
    bool callbackRan = false;
    {
        auto handle = spawn(delayedValue(&clock, 50, 9, &order));
        handle.onFinished([&callbackRan] { callbackRan = true; });
    }
    ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1; }));
    clock.advance(50ms);
    EXPECT_EQ(order, std::vector<int>{9});
    EXPECT_TRUE(callbackRan) << "onFinished runs when the body ends";
}

TEST(Task, OnFinishedAfterTheEndIsPostedToMain)
{
    auto handle = test::runToEnd(constant(1));
    bool ran = false;
    handle.onFinished([&ran] {
        EXPECT_TRUE(MainExecutor::isMainThread());
        ran = true;
    });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(test::pumpUntil([&] { return ran; }));
}

TEST(WhenAll, AwaitsEveryTaskAndKeepsTaskOrder)
{
    ManualClock clock;
    std::vector<int> order;
    auto handle = spawn(gather(&clock, &order));
    ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 2; }));
    clock.advance(10ms);
    EXPECT_FALSE(handle.isDone());
    clock.advance(20ms);
    ASSERT_TRUE(handle.isDone());
    EXPECT_EQ(handle.result(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(order, (std::vector<int>{2, 1})) << "children ran side by side";
}

TEST(WhenAll, EmptyListAndFailingChild)
{
    auto empty = test::runToEnd(gatherNothing());
    EXPECT_EQ(empty.result(), std::vector<int>{});
    auto failing = test::runToEnd(gatherWithFailure());
    EXPECT_EQ(failing.result(), -1);
}

TEST(WhenAll, ChildrenShareTheCallersCancellation)
{
    ManualClock clock;
    auto handle = spawn(twoSleepers(&clock));
    ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 2; }));
    handle.cancel();
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(handle.result(), (std::vector<bool>{false, false}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}
