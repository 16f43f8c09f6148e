#pragma once

#include "platform/async.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tc::test {

// Spawns task and pumps the main loop until it has ended.
template <class T> TaskHandle<T> runToEnd(Task<T> task, int timeoutMs = 5000)
{
    TaskHandle<T> handle = spawn(std::move(task));
    EXPECT_TRUE(pumpUntil([&] { return handle.isDone(); }, timeoutMs));
    return handle;
}

// A one-way gate for worker threads: wait() blocks until open() (or a safety time-out, so a broken test
// fails instead of hanging). Returns whether the gate was opened.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [this] { return open_; });
    }
    bool isOpen()
    {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace tc::test
