#pragma once

#include "platform/async_task.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace tc {

class Clock;

namespace detail {
struct SleepState;
}

// co_await clock.sleep(d) -> bool: true when the full time passed, false when the task was cancelled
// before it did (or already was). On cancellation the task resumes promptly on the main thread and the
// timer is withdrawn. A zero or negative duration does not suspend and gives !cancelled.
class SleepAwaiter {
public:
    SleepAwaiter(Clock& clock, std::chrono::milliseconds d) : clock_(&clock), duration_(d) {}

    bool await_ready() const noexcept { return false; }
    template <class P> bool await_suspend(std::coroutine_handle<P> h) { return begin(detail::cancelStateOf(h), h); }
    bool await_resume() const noexcept;

private:
    bool begin(CancelStatePtr cancel, std::coroutine_handle<> h);  // false: do not suspend

    Clock* clock_;
    std::chrono::milliseconds duration_;
    bool immediateResult_ = true;
    std::shared_ptr<detail::SleepState> state_;
};

// Wall-clock time, monotonic time and timers. Every time read and timer of the program goes through an
// injected Clock; tests use ManualClock.
class Clock {
public:
    virtual ~Clock();

    // Current wall-clock time in UTC.
    virtual QDateTime now() const = 0;
    // Time on a clock that never goes backwards (origin unspecified).
    virtual std::chrono::nanoseconds monotonic() const = 0;
    // Runs fn once on the main thread after delay (a negative delay counts as zero). Callable from any
    // thread. Returns a non-zero id for cancelScheduled().
    virtual quint64 schedule(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
    // Withdraws a timer that has not fired yet; an unknown or fired id changes nothing.
    virtual void cancelScheduled(quint64 id) = 0;

    // Cancellable sleep for tasks, built on schedule(); see SleepAwaiter.
    SleepAwaiter sleep(std::chrono::milliseconds d) { return SleepAwaiter(*this, d); }

    // The real clock: system time, steady clock and QTimer on the main thread. Lives for the whole process.
    static Clock& system();
};

}  // namespace tc
