#pragma once

// Task<T>: lazy C++20 coroutines whose bodies run on the Qt main thread.
//
// - A Task does nothing until it is awaited by another Task (`co_await child`) or started with spawn().
// - spawn() posts the start to the main thread and returns a TaskHandle. The spawned coroutine owns
//   itself: destroying the handle never destroys a running coroutine; the frame is freed when the body ends.
// - Every task has a CancelState. An awaited child (also through whenAll) shares its parent's state, so it
//   sees the parent's cancellation. Cancellation is cooperative: it sets the flag and runs the handlers that
//   awaiters registered (a sleep resumes early, an off-main run sets its token); the body keeps running
//   and decides what to do. Handlers a child adds land on the shared state, so awaiters remove theirs when
//   they resume (those of this layer do).
// - An exception escaping a body is stored and rethrown where the task is awaited. For a spawned task it is
//   kept in the handle (error()) and result() stays empty.
//
// Rules for writers of tasks (g++ 12): pass parameters to coroutine functions by value (a coroutine lambda's
// captures die with the lambda object, so do not write capturing coroutine lambdas); bind every co_await
// result to a local before using it in a larger expression; every resumption must happen on the main
// thread (awaiters in this layer resume through MainExecutor).

#include "platform/cancel_state.h"
#include "platform/main_executor.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tc {

template <class T = void> class Task;

namespace detail {

// State shared by every promise type, whatever the task's value.
struct PromiseBase {
    CancelStatePtr cancelState;                           // set when the task is started
    std::coroutine_handle<> continuation;                 // the awaiting parent, if any
    std::function<std::coroutine_handle<>()> onComplete;  // used by spawn and whenAll; returns what to resume next
    std::exception_ptr error;
    bool selfDestroy = false;  // a spawned task frees its own frame when done

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept
        {
            PromiseBase& p = h.promise();
            if (p.continuation) return p.continuation;
            std::coroutine_handle<> next = std::noop_coroutine();
            if (p.onComplete) {
                auto complete = std::move(p.onComplete);
                next = complete();
            }
            if (p.selfDestroy) h.destroy();  // nothing of the frame is touched after this
            return next;
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T> struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <class U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};

template <> struct Promise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

// The cancellation state of the coroutine behind h; null when it is not a Task.
template <class P> CancelStatePtr cancelStateOf(std::coroutine_handle<P> h)
{
    if constexpr (std::is_base_of_v<PromiseBase, P>) {
        return h.promise().cancelState;
    } else {
        return nullptr;
    }
}

[[noreturn]] void taskMisuse(const char* what);

}  // namespace detail

template <class T> class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() noexcept = default;
    explicit Task(Handle h) noexcept : h_(h) {}
    Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // True when the task holds a coroutine (not moved from, not default-made).
    bool valid() const noexcept { return bool(h_); }

    // Awaiting starts the child on the awaiting (main) thread; it shares the parent's cancellation and its
    // value (or exception) comes back when it has finished. A task can be awaited once.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept
        {
            auto& pr = child.promise();
            pr.cancelState = detail::cancelStateOf(parent);
            if (!pr.cancelState) pr.cancelState = CancelState::make();
            pr.continuation = parent;
            return child;
        }
        T await_resume()
        {
            if (!child) detail::taskMisuse("awaited an empty Task");
            auto& pr = child.promise();
            if (pr.error) std::rethrow_exception(pr.error);
            if constexpr (!std::is_void_v<T>) {
                if (!pr.value) detail::taskMisuse("Task finished without a value");
                return std::move(*pr.value);
            }
        }
    };
    Awaiter operator co_await() & noexcept { return Awaiter{h_}; }
    Awaiter operator co_await() && noexcept { return Awaiter{h_}; }

    // For spawn and whenAll: the coroutine handle. release() gives up ownership.
    Handle handle() const noexcept { return h_; }
    Handle release() noexcept { return std::exchange(h_, {}); }

private:
    void reset() noexcept
    {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {

template <class T> Task<T> Promise<T>::get_return_object() noexcept
{
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept
{
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

// What a spawned task leaves behind; shared by its handles and by the running coroutine.
template <class T> struct SpawnState {
    CancelStatePtr cancel = CancelState::make();
    mutable std::mutex mutex;
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    std::vector<std::function<void()>> callbacks;

    void finish(Promise<T>& pr)
    {
        std::vector<std::function<void()>> toRun;
        {
            std::lock_guard lock(mutex);
            done = true;
            error = pr.error;
            if constexpr (std::is_void_v<T>) {
                value = !pr.error;
            } else {
                value = std::move(pr.value);
            }
            toRun.swap(callbacks);
        }
        for (auto& fn : toRun) fn();
    }
};

// Owns a spawned coroutine until it has started; frees it when the posted start never runs.
class SpawnStarter {
public:
    explicit SpawnStarter(std::coroutine_handle<> h) noexcept : h_(h) {}
    SpawnStarter(const SpawnStarter&) = delete;
    SpawnStarter& operator=(const SpawnStarter&) = delete;
    ~SpawnStarter()
    {
        if (h_) h_.destroy();
    }
    void start()
    {
        auto h = std::exchange(h_, {});
        if (h) h.resume();
    }

private:
    std::coroutine_handle<> h_;
};

void reportSpawnedTaskError(std::exception_ptr error);

}  // namespace detail

// A view on a spawned task. Copyable; every copy sees the same task. Thread-safe. A default-made handle
// refers to no task (cancel does nothing, isDone is false).
template <class T = void> class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::SpawnState<T>> state) : state_(std::move(state)) {}

    // Cancels the task (any thread): runs its cancellation handlers once. Idempotent.
    void cancel() const
    {
        if (state_) state_->cancel->cancel();
    }
    bool isCancelled() const { return state_ && state_->cancel->isCancelled(); }

    // True once the body has ended (normally or by an exception).
    bool isDone() const
    {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }

    // The body's value; empty while running and when the body ended by an exception.
    std::optional<T> result() const requires(!std::is_void_v<T>)
    {
        if (!state_) return std::nullopt;
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }

    // True once the body has ended normally (without an exception).
    bool finished() const
    {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        if constexpr (std::is_void_v<T>) {
            return state_->value;
        } else {
            return state_->done && !state_->error;
        }
    }

    // The exception that ended the body, or null.
    std::exception_ptr error() const
    {
        if (!state_) return nullptr;
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }

    // Runs fn on the main thread after the body has ended. When it already has, fn is posted to the main
    // thread at once. Callbacks run in the order they were added.
    void onFinished(std::function<void()> fn) const
    {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->done) {
                state_->callbacks.push_back(std::move(fn));
                return;
            }
        }
        MainExecutor::post(std::move(fn));
    }

    // The task's cancellation state (for linking with other cancellable work).
    CancelStatePtr cancelState() const { return state_ ? state_->cancel : nullptr; }

private:
    std::shared_ptr<detail::SpawnState<T>> state_;
};

// Starts task on the main thread (always posted, also when called there) and returns its handle. The
// coroutine keeps itself alive until its body ends, whatever happens to the handle. An invalid task gives
// a default handle.
template <class T> TaskHandle<T> spawn(Task<T> task)
{
    auto h = task.release();
    if (!h) return TaskHandle<T>();
    auto state = std::make_shared<detail::SpawnState<T>>();
    auto& pr = h.promise();
    pr.cancelState = state->cancel;
    pr.selfDestroy = true;
    pr.onComplete = [h, state]() -> std::coroutine_handle<> {
        if (h.promise().error) detail::reportSpawnedTaskError(h.promise().error);
        state->finish(h.promise());
        return std::noop_coroutine();
    };
    auto starter = std::make_shared<detail::SpawnStarter>(h);
    MainExecutor::post([starter] { starter->start(); });
    return TaskHandle<T>(std::move(state));
}

// co_await currentTaskCancelled() -> bool: whether the running task has been cancelled.
struct CurrentTaskCancelledAwaiter {
    CancelStatePtr state;
    bool await_ready() const noexcept { return false; }
    template <class P> bool await_suspend(std::coroutine_handle<P> h) noexcept
    {
        state = detail::cancelStateOf(h);
        return false;  // never suspends
    }
    bool await_resume() const noexcept { return state && state->isCancelled(); }
};
inline CurrentTaskCancelledAwaiter currentTaskCancelled() noexcept { return {}; }

// co_await currentCancelState() -> CancelStatePtr: the running task's cancellation state (never null
// inside a task started by spawn() or by being awaited).
struct CurrentCancelStateAwaiter {
    CancelStatePtr state;
    bool await_ready() const noexcept { return false; }
    template <class P> bool await_suspend(std::coroutine_handle<P> h) noexcept
    {
        state = detail::cancelStateOf(h);
        return false;
    }
    CancelStatePtr await_resume() noexcept { return std::move(state); }
};
inline CurrentCancelStateAwaiter currentCancelState() noexcept { return {}; }

// co_await whenAll(tasks) -> std::vector<T> (void for Task<void>): starts every task on the main thread,
// each sharing the caller's cancellation, and resumes the caller once all have ended. Values come in the
// order of the tasks. When some ended by an exception, the first of them (in task order) is rethrown after
// all have ended. An empty list completes at once.
template <class T> class WhenAllAwaiter {
public:
    explicit WhenAllAwaiter(std::vector<Task<T>> tasks) : tasks_(std::move(tasks)) {}
    WhenAllAwaiter(WhenAllAwaiter&&) = default;

    bool await_ready() const noexcept { return tasks_.empty(); }

    template <class P> bool await_suspend(std::coroutine_handle<P> parent)
    {
        CancelStatePtr cs = detail::cancelStateOf(parent);
        if (!cs) cs = CancelState::make();
        parent_ = parent;
        remaining_ = tasks_.size() + 1;  // the extra count is released after starting every task
        for (auto& t : tasks_) {
            auto h = t.handle();
            if (!h) detail::taskMisuse("whenAll got an empty Task");
            auto& pr = h.promise();
            pr.cancelState = cs;
            pr.onComplete = [this]() -> std::coroutine_handle<> {
                return --remaining_ == 0 ? parent_ : std::noop_coroutine();
            };
            h.resume();
        }
        return --remaining_ != 0;  // everything ended synchronously: continue at once
    }

    auto await_resume()
    {
        for (auto& t : tasks_) {
            if (t.handle().promise().error) std::rethrow_exception(t.handle().promise().error);
        }
        if constexpr (!std::is_void_v<T>) {
            std::vector<T> out;
            out.reserve(tasks_.size());
            for (auto& t : tasks_) {
                auto& pr = t.handle().promise();
                if (!pr.value) detail::taskMisuse("Task finished without a value");
                out.push_back(std::move(*pr.value));
            }
            return out;
        }
    }

private:
    std::vector<Task<T>> tasks_;
    std::size_t remaining_ = 0;
    std::coroutine_handle<> parent_;
};

template <class T> WhenAllAwaiter<T> whenAll(std::vector<Task<T>> tasks) { return WhenAllAwaiter<T>(std::move(tasks)); }

}  // namespace tc
