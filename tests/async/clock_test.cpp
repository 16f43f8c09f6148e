#include "async_test_util.h"
#include "platform/clock.h"
#include "tests/support/manual_clock.h"

#include <atomic>
#include <thread>

using namespace tc;
using namespace std::chrono_literals;

namespace {

Task<bool> sleepFor(Clock* clock, std::chrono::milliseconds d, std::atomic<bool>* entered)
{
    if (entered) entered->store(true);
    const bool slept = co_await clock->sleep(d);
    co_return slept;
}

}  // namespace

TEST(ManualClock, FiresDueTimersByDueTimeThenSchedulingOrder)
{
    const QDateTime start(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    ManualClock clock(start);
    EXPECT_EQ(clock.now(), start);
    EXPECT_EQ(clock.monotonic(), 0ns);

    std::vector<QString> fired;
    auto record = [&](QString name) {
        return [&fired, &clock, name] { fired.push_back(name + "@" + QString::number(clock.monotonic() / 1ms)); };
    };
    clock.schedule(30ms, record("c"));
    clock.schedule(10ms, record("a1"));
    clock.schedule(20ms, [&] {
        fired.push_back("b@" + QString::number(clock.monotonic() / 1ms));
        clock.schedule(0ms, record("fromB"));  // due at once: fires within this advance
        clock.schedule(10ms, record("late"));  // due at 30, after "c" (scheduled earlier)
    });
    clock.schedule(10ms, record("a2"));
    const quint64 withdrawn = clock.schedule(15ms, record("withdrawn"));
    clock.cancelScheduled(withdrawn);
    clock.cancelScheduled(9999);  // unknown: nothing happens

    clock.advance(25ms);
    EXPECT_EQ(fired, (std::vector<QString>{"a1@10", "a2@10", "b@20", "fromB@20"}));
    EXPECT_EQ(clock.monotonic(), 25ms);
    EXPECT_EQ(clock.now(), start.addMSecs(25));

    clock.advance(5ms);
    EXPECT_EQ(fired.size(), 6u);
    EXPECT_EQ(fired[4], "c@30");
    EXPECT_EQ(fired[5], "late@30");
    EXPECT_EQ(clock.pendingTimers(), 0u);

    clock.setNow(start);
    EXPECT_EQ(clock.now(), start);
    EXPECT_EQ(clock.monotonic(), 30ms);
    clock.advance(-5ms);
    EXPECT_EQ(clock.monotonic(), 30ms);
}

TEST(ClockSleep, SleepsUntilTheClockHasAdvancedEnough)
{
    ManualClock clock;
    auto handle = spawn(sleepFor(&clock, 1000ms, nullptr));
    ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1; }));
    clock.advance(999ms);
    EXPECT_FALSE(handle.isDone());
    clock.advance(1ms);
    ASSERT_TRUE(handle.isDone());
    EXPECT_EQ(handle.result(), true);
}

TEST(ClockSleep, CancelResumesPromptlyWithFalse)
{
    ManualClock clock;
    auto handle = spawn(sleepFor(&clock, 24h, nullptr));
    ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1; }));
    std::thread([handle] { handle.cancel(); }).join();
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(handle.result(), false);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ClockSleep, AlreadyCancelledOrZeroDoesNotSuspend)
{
    ManualClock clock;
    std::atomic<bool> entered{false};
    auto cancelled = spawn(sleepFor(&clock, 10ms, &entered));
    cancelled.cancel();
    auto zero = spawn(sleepFor(&clock, 0ms, nullptr));
    ASSERT_TRUE(test::pumpUntil([&] { return cancelled.isDone() && zero.isDone(); }));
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(cancelled.result(), false);
    EXPECT_EQ(zero.result(), true);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(SystemClock, TimersFireOnMainAndCanBeWithdrawn)
{
    Clock& clock = Clock::system();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_GE(clock.now(), before);
    EXPECT_EQ(clock.now().timeSpec(), Qt::UTC);
    const auto m1 = clock.monotonic();
    EXPECT_GE(clock.monotonic(), m1);

    std::vector<int> fired;
    const quint64 dropped = clock.schedule(0ms, [&fired] { fired.push_back(0); });
    clock.cancelScheduled(dropped);  // withdrawn before its timer exists
    const quint64 started = clock.schedule(1ms, [&fired] { fired.push_back(1); });
    std::atomic<quint64> offMainId{0};
    std::thread([&] {
        offMainId = clock.schedule(2ms, [&fired] {
            EXPECT_TRUE(MainExecutor::isMainThread());
            fired.push_back(2);
        });
    }).join();
    ASSERT_TRUE(test::pumpUntil([&] { return fired.size() >= 2; }));
    clock.cancelScheduled(started);  // already fired: nothing happens
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));

    // A running QTimer withdrawn from another thread.
    bool late = false;
    const quint64 longId = clock.schedule(60000ms, [&late] { late = true; });
    bool marker = false;
    MainExecutor::post([&marker] { marker = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return marker; }));
    std::thread([&] { clock.cancelScheduled(longId); }).join();
    marker = false;
    MainExecutor::post([&marker] { marker = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return marker; }));
    EXPECT_FALSE(late);
}

TEST(SystemClock, SleepCanBeCancelled)
{
    auto handle = spawn(sleepFor(&Clock::system(), 60000ms, nullptr));
    bool marker = false;
    MainExecutor::post([&marker] { marker = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return marker; }));
    EXPECT_FALSE(handle.isDone());
    handle.cancel();
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(handle.result(), false);
}
