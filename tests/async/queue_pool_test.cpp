#include "async_test_util.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

using namespace tc;

namespace {
int threadNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}
}  // namespace

TEST(SerialQueue, RunsWorksInOrderAndSyncReturnsAfterEarlierWorks)
{
    SerialQueue queue("com.tesmircontrol.test.fifo", QoS::utility);
    EXPECT_EQ(queue.label(), QString("com.tesmircontrol.test.fifo"));
    std::vector<int> seen;  // touched only on the queue
    for (int i = 0; i < 100; ++i) queue.async([&seen, i] { seen.push_back(i); });
    const std::vector<int> snapshot = queue.sync([&seen] { return seen; });
    ASSERT_EQ(snapshot.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(snapshot[i], i);
}

TEST(SerialQueue, IsCurrentOnlyInsideItsOwnWorks)
{
    SerialQueue a("com.tesmircontrol.test.a", QoS::userInitiated);
    SerialQueue b("com.tesmircontrol.test.b", QoS::background);
    EXPECT_FALSE(a.isCurrent());
    EXPECT_TRUE(a.sync([&a] { return a.isCurrent(); }));
    EXPECT_FALSE(a.sync([&b] { return b.isCurrent(); }));
    // A work of one queue may sync onto another.
    EXPECT_EQ(a.sync([&b] { return b.sync([&b] { return b.isCurrent() ? 7 : 0; }); }), 7);
}

TEST(SerialQueue, SyncRethrowsAndUsesThePriorityOfItsClass)
{
    SerialQueue queue("com.tesmircontrol.test.errors", QoS::utility);
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("fail"); }), std::runtime_error);
    const int baseNice = threadNice();
    EXPECT_GE(queue.sync([] { return threadNice(); }), std::max(baseNice, 5));
    queue.sync([] {});  // void works too
}

TEST(SerialQueue, DestructorRunsQueuedWorks)
{
    std::atomic<int> ran{0};
    {
        SerialQueue queue("com.tesmircontrol.test.drain", QoS::defaultQoS);
        for (int i = 0; i < 20; ++i) queue.async([&ran] { ran.fetch_add(1); });
    }
    EXPECT_EQ(ran.load(), 20);
}

#ifdef TC_DEBUG_CHECKS
TEST(SerialQueueDeathTest, SyncFromItsOwnQueueAbortsNamingTheLabel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SerialQueue queue("com.tesmircontrol.test.reentrant", QoS::utility);
            queue.sync([&queue] { return queue.sync([] { return 1; }); });
        },
        "com\\.tesmircontrol\\.test\\.reentrant");
}
#endif

TEST(GlobalPool, WorksThatBlockEachOtherStillAllStart)
{
    for (QoS qos : {QoS::userInitiated, QoS::utility}) {
        // Leave one idle thread behind first, so both reuse and new threads are exercised.
        std::atomic<bool> warm{false};
        dispatchGlobal(qos, [&warm] { warm.store(true); });
        ASSERT_TRUE(test::pumpUntil([&] { return warm.load(); }));

        constexpr int kWorks = 6;
        std::atomic<int> arrived{0};
        std::atomic<int> succeeded{0};
        test::Gate allArrived;
        for (int i = 0; i < kWorks; ++i) {
            dispatchGlobal(qos, [&] {
                if (arrived.fetch_add(1) + 1 == kWorks) allArrived.open();
                if (allArrived.wait()) succeeded.fetch_add(1);
            });
        }
        ASSERT_TRUE(test::pumpUntil([&] { return succeeded.load() == kWorks; }, 10000))
            << "only " << arrived.load() << " of " << kWorks << " works started";
    }
}

TEST(GlobalPool, LowClassesRunAtNiceFive)
{
    const int baseNice = threadNice();
    std::atomic<int> low{-100};
    std::atomic<int> normal{-100};
    dispatchGlobal(QoS::background, [&low] { low.store(threadNice()); });
    dispatchGlobal(QoS::userInteractive, [&normal] { normal.store(threadNice()); });
    ASSERT_TRUE(test::pumpUntil([&] { return low.load() != -100 && normal.load() != -100; }));
    EXPECT_GE(low.load(), std::max(baseNice, 5));
    EXPECT_EQ(normal.load(), baseNice);
}

// A process started with `nice` keeps its lower priority in the low classes: lowering never raises a thread.
TEST(GlobalPool, LoweringNeverRaisesAThreadAlreadyLower)
{
    for (const int start : {0, 5, 12}) {
        SCOPED_TRACE(start);
        int after = -100;
        bool applied = false;
        std::thread([&] {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), start);
            if (threadNice() != start) return;  // a machine that refuses even this
            applied = applyThreadPriority(QoS::utility);
            after = threadNice();
        }).join();
        if (after == -100) GTEST_SKIP() << "the thread's nice value could not be set";
        EXPECT_TRUE(applied);
        EXPECT_EQ(after, std::max(start, 5));
    }
}

// A periodic burst of works (a dashboard pass every few seconds) must not start threads again each time: idle
// threads up to the pool's limit stay after their idle time ran out, the others end.
TEST(GlobalPool, KeepsIdleThreadsUpToItsLimitAndEndsTheRest)
{
    ElasticPool pool("tc-test-pool", QoS::defaultQoS, {std::chrono::milliseconds(1), 2});
    constexpr int kBurst = 4;
    const auto burst = [&pool] {
        std::atomic<int> arrived{0};
        std::atomic<int> done{0};
        test::Gate allArrived;
        for (int i = 0; i < kBurst; ++i) {
            pool.enqueue([&] {
                if (arrived.fetch_add(1) + 1 == kBurst) allArrived.open();
                allArrived.wait();
                done.fetch_add(1);
            });
        }
        return test::pumpUntil([&] { return done.load() == kBurst; }, 10000);
    };
    ASSERT_TRUE(burst());
    EXPECT_EQ(pool.threadsStarted(), kBurst);

    // Every thread's idle wait runs out once: two end, two stay.
    ASSERT_TRUE(test::pumpUntil([&] { return pool.idleTimeouts() >= kBurst && pool.liveThreads() == 2; }, 10000))
        << pool.idleTimeouts() << " idle timeouts, " << pool.liveThreads() << " threads";

    // The kept threads take the next works; only the missing two are started.
    ASSERT_TRUE(burst());
    EXPECT_EQ(pool.threadsStarted(), kBurst + 2);
    std::atomic<int> single{0};
    pool.enqueue([&single] { single.store(1); });
    ASSERT_TRUE(test::pumpUntil([&] { return single.load() == 1; }));
    EXPECT_LE(pool.threadsStarted(), kBurst + 2);
}

TEST(GlobalPool, DestroyingAPoolRunsItsQueuedWorksAndEndsItsThreads)
{
    std::atomic<int> ran{0};
    {
        ElasticPool pool("tc-test-pool", QoS::utility, {std::chrono::seconds(60), 8});
        for (int i = 0; i < 10; ++i) pool.enqueue([&ran] { ran.fetch_add(1); });
    }
    EXPECT_EQ(ran.load(), 10);
}

// A pool counts a work as busy from the moment it is queued until it returns, so a fixture can wait for every work
// it started before it ends what they read.
TEST(GlobalPool, CountsAWorkBusyUntilItReturns)
{
    ElasticPool pool("tc-test-pool", QoS::defaultQoS, {std::chrono::seconds(60), 2});
    EXPECT_EQ(pool.busy(), 0);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    pool.enqueue([&started, released] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();
    EXPECT_EQ(pool.busy(), 1);
    release.set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pool.busy() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(pool.busy(), 0);
}
