#pragma once

// Off-main helpers: run a synchronous work on a global pool and resume the awaiting task on the main
// thread with its value; report progress of a job from any thread.

#include "platform/async_task.h"
#include "platform/thread_pool.h"

#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace tc {

// A flag that a waiting task sets when it is cancelled and that off-main work polls. Starts false, is set
// once and never reset. Thread-safe (atomic).
class OffMainCancelToken {
public:
    void cancel() noexcept { cancelled_.store(true, std::memory_order_release); }
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
};

namespace detail {

// Holds a work's value (or its exception) until the awaiting task picks it up.
template <class T> struct OffMainSlot {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    template <class F> void run(F& work)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                value = true;
            } else {
                value.emplace(work());
            }
        } catch (...) {
            error = std::current_exception();
        }
    }
    T take()
    {
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>) return std::move(*value);
    }
};

// Runs start() on the main thread: at once when already there, otherwise posted.
void onMain(std::function<void()> start);

}  // namespace detail

// co_await runOffMain(qos, work) -> the value of work().
// The bookkeeping happens on the main thread; work runs once on the global pool of qos; the caller is
// resumed on the main thread (through MainExecutor) with the value. Cancellation of the caller is not
// looked at: the work runs to its end and its value is returned. An exception thrown by work is rethrown
// to the caller. Never block the main thread waiting for such a run: it would never complete.
template <class F> class RunOffMainAwaiter {
public:
    using T = std::invoke_result_t<F&>;

    RunOffMainAwaiter(QoS qos, F work) : qos_(qos), work_(std::make_shared<F>(std::move(work))) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        auto slot = slot_;
        auto work = work_;
        const QoS qos = qos_;
        detail::onMain([qos, slot, work, h] {
            dispatchGlobal(qos, [slot, work, h] {
                slot->run(*work);
                MainExecutor::post([h] { h.resume(); });
            });
        });
    }
    T await_resume() { return slot_->take(); }

private:
    QoS qos_;
    std::shared_ptr<F> work_;
    std::shared_ptr<detail::OffMainSlot<T>> slot_ = std::make_shared<detail::OffMainSlot<T>>();
};

template <class F> RunOffMainAwaiter<std::decay_t<F>> runOffMain(QoS qos, F&& work)
{
    return RunOffMainAwaiter<std::decay_t<F>>(qos, std::forward<F>(work));
}

// The probe handed to cancellable work: true once the awaiting task was cancelled.
using CancelProbe = std::function<bool()>;

// co_await runOffMainCancellable(qos, work) -> the value of work(probe).
// On the main thread a fresh OffMainCancelToken is made and a cancellation handler that sets it is added
// to the calling task (it runs at once when the task is already cancelled, so the work then sees a set
// token from its first poll). work(probe) runs once on the pool; when it returns, the handler is removed
// on the main thread and the caller resumes there with the value. Cancelling never stops the work nor
// makes this fail: whatever the work returns (for example what it gathered so far) is the result.
template <class F> class RunOffMainCancellableAwaiter {
public:
    using T = std::invoke_result_t<F&, const CancelProbe&>;

    RunOffMainCancellableAwaiter(QoS qos, F work) : qos_(qos), work_(std::make_shared<F>(std::move(work))) {}

    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h)
    {
        CancelStatePtr cancel = detail::cancelStateOf(h);
        auto slot = slot_;
        auto work = work_;
        const QoS qos = qos_;
        detail::onMain([qos, slot, work, cancel, h = std::coroutine_handle<>(h)] {
            auto token = std::make_shared<OffMainCancelToken>();
            const CancelState::HandlerId handler =
                cancel ? cancel->addHandler([token] { token->cancel(); }) : CancelState::HandlerId(0);
            dispatchGlobal(qos, [slot, work, token, cancel, handler, h] {
                const CancelProbe probe = [token] { return token->cancelled(); };
                auto call = [&work, &probe]() -> T { return (*work)(probe); };
                slot->run(call);
                MainExecutor::post([cancel, handler, h] {
                    if (cancel) cancel->removeHandler(handler);
                    h.resume();
                });
            });
        });
    }
    T await_resume() { return slot_->take(); }

private:
    QoS qos_;
    std::shared_ptr<F> work_;
    std::shared_ptr<detail::OffMainSlot<T>> slot_ = std::make_shared<detail::OffMainSlot<T>>();
};

template <class F> RunOffMainCancellableAwaiter<std::decay_t<F>> runOffMainCancellable(QoS qos, F&& work)
{
    return RunOffMainCancellableAwaiter<std::decay_t<F>>(qos, std::forward<F>(work));
}

// Receives progress reports of jobs, on the main thread (implemented by the job centre).
class ProgressSink {
public:
    virtual ~ProgressSink();
    virtual void update(QUuid jobID, std::optional<double> progress, std::optional<QString> detail) = 0;
};

// What a job's body gets to report its progress and status line. Copyable, cheap, thread-safe.
class ProgressHandle {
public:
    ProgressHandle(QUuid jobID, std::weak_ptr<ProgressSink> sink);

    // Returns at once from any thread. Later, on the main thread, calls sink->update(jobID, progress,
    // detail) when the sink still exists, otherwise nothing. Each report is its own main-thread event:
    // reports are never merged or dropped and arrive in the order they were made from one thread.
    void report(std::optional<double> progress, std::optional<QString> detail) const;

    QUuid jobID() const { return jobID_; }

private:
    QUuid jobID_;
    std::weak_ptr<ProgressSink> sink_;
};

}  // namespace tc
