#pragma once

// A main-thread turnstile for tasks: one holder at a time, waiters admitted in arrival order. Used to run
// the dashboard's refresh passes one after another.

#include "platform/main_executor.h"

#include <coroutine>
#include <deque>

namespace tc::dashboard {

class PassGate {
public:
    struct Awaiter {
        PassGate* gate;
        bool await_ready() const
        {
            if (gate->busy_) return false;
            gate->busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> h) const { gate->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };

    // co_await acquire(): resumes (on the main thread) once the caller holds the gate.
    Awaiter acquire() { return Awaiter{this}; }
    // Hands the gate to the next waiter (resumed through the main executor) or frees it.
    void release()
    {
        if (waiters_.empty()) {
            busy_ = false;
            return;
        }
        const std::coroutine_handle<> next = waiters_.front();
        waiters_.pop_front();
        MainExecutor::post([next] { next.resume(); });
    }
    bool isBusy() const { return busy_; }

private:
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace tc::dashboard
