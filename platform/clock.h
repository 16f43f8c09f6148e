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
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
        return begin(detail::cancelStateOf(h), h);
    }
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

// A clock that only moves when told to. Timers fire inside advance(), on the calling (main) thread.
class ManualClock : public Clock {
public:
    // Starts at wall time `start` (default 2025-01-01T00:00:00Z) and monotonic time 0.
    explicit ManualClock(QDateTime start = QDateTime());

    QDateTime now() const override;
    std::chrono::nanoseconds monotonic() const override;
    quint64 schedule(std::chrono::milliseconds delay, std::function<void()> fn) override;
    void cancelScheduled(quint64 id) override;

    // Sets the wall-clock time; monotonic time and timers are unaffected.
    void setNow(QDateTime t);

    // Moves both clocks forward by d (negative counts as zero). Fires every timer due up to the new time,
    // in order of due time, then of scheduling; while one runs, now() and monotonic() read its due time.
    // Timers scheduled by a firing timer also fire when they fall due within d. Call on the main thread.
    void advance(std::chrono::milliseconds d);

    // Number of timers that have not fired or been withdrawn.
    std::size_t pendingTimers() const;

private:
    mutable std::mutex mutex_;
    QDateTime wall_;
    std::chrono::nanoseconds mono_{0};
    quint64 nextId_ = 1;
    // key: (due monotonic time, id) -> id order is scheduling order
    std::map<std::pair<std::chrono::nanoseconds, quint64>, std::function<void()>> timers_;
};

}  // namespace tc
