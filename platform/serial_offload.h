#pragma once

// co_await onSerialQueue(queue, work) -> work()'s value.
// Runs work on the given serial queue and resumes the awaiting task on the main thread. Works queued on one
// queue run in the order they were queued and their callers resume in that same order, so results of an
// engine's calls come back in call order. The queue must outlive the wait (the engine that owns it keeps a
// shared pointer in the work). Name the work before awaiting it (never a lambda written inside co_await).

#include "platform/async_task.h"
#include "platform/main_executor.h"
#include "platform/off_main.h"
#include "platform/serial_queue.h"

#include <memory>

namespace tc {

template <class F> class SerialOffloadAwaiter {
public:
    using T = std::invoke_result_t<F&>;

    SerialOffloadAwaiter(std::shared_ptr<SerialQueue> queue, F work)
        : queue_(std::move(queue)), work_(std::make_shared<F>(std::move(work)))
    {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        auto slot = slot_;
        auto work = work_;
        queue_->async([slot, work, h] {
            slot->run(*work);
            MainExecutor::post([h] { h.resume(); });
        });
    }
    T await_resume() { return slot_->take(); }

private:
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<F> work_;
    std::shared_ptr<detail::OffMainSlot<T>> slot_ = std::make_shared<detail::OffMainSlot<T>>();
};

template <class F> SerialOffloadAwaiter<std::decay_t<F>> onSerialQueue(std::shared_ptr<SerialQueue> queue, F&& work)
{
    return SerialOffloadAwaiter<std::decay_t<F>>(std::move(queue), std::forward<F>(work));
}

}  // namespace tc
