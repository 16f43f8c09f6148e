#include "async_test_util.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

using namespace tc;

TEST(MainExecutor, PostsRunLaterOnMainInFifoOrder)
{
    std::vector<int> order;
    for (int i = 0; i < 200; ++i) {
        MainExecutor::post([&order, i] {
            EXPECT_TRUE(MainExecutor::isMainThread());
            order.push_back(i);
        });
    }
    EXPECT_TRUE(order.empty()) << "a post never runs inline";
    ASSERT_TRUE(test::pumpUntil([&] { return order.size() == 200; }));
    for (int i = 0; i < 200; ++i) ASSERT_EQ(order[i], i);
}

TEST(MainExecutor, KeepsEachThreadsOrderAndNestedPostsGoLast)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 300;
    std::map<int, std::vector<int>> seen;  // main thread only
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            EXPECT_FALSE(MainExecutor::isMainThread());
            for (int i = 0; i < kPerThread; ++i) MainExecutor::post([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    for (auto& th : threads) th.join();

    std::vector<int> nested;
    MainExecutor::post([&nested] {
        nested.push_back(1);
        MainExecutor::post([&nested] { nested.push_back(3); });
    });
    MainExecutor::post([&nested] { nested.push_back(2); });

    ASSERT_TRUE(test::pumpUntil([&] { return nested.size() == 3; }));
    EXPECT_EQ(nested, (std::vector<int>{1, 2, 3}));
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

TEST(MainExecutor, LaterPostsRunInsideANestedEventLoopOfAnEarlierOne)
{
    bool secondRan = false;
    bool firstSawSecond = false;
    bool firstDone = false;
    MainExecutor::post([&] {
        // e.g. a modal dialog's loop: work posted after this one must not be held back
        firstSawSecond = test::pumpUntil([&] { return secondRan; });
        firstDone = true;
    });
    MainExecutor::post([&] { secondRan = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return firstDone; }));
    EXPECT_TRUE(firstSawSecond);
}
