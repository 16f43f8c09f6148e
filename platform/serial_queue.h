#pragma once

#include "platform/thread_pool.h"

#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace tc {

// A queue with one thread of its own that runs its works one after another in the order they were
// queued. The thread runs at the priority of its QoS class (nice 5 for utility and background).
class SerialQueue {
public:
    SerialQueue(QString label, QoS qos);
    // Runs every work still queued, then ends the thread. When the last owner lets go of the queue from
    // inside one of its own works, the thread ends by itself after that work instead.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues fn and returns at once. Callable from any thread, also from the queue's own works.
    void async(std::function<void()> fn);

    // Runs fn on the queue after every work queued before it, waits for it and returns its value (an
    // exception thrown by fn is rethrown here). Calling sync from one of the queue's own works would wait
    // for itself: debug builds abort with a message naming the label; release builds run fn inline.
    template <class F> auto sync(F&& fn) -> std::invoke_result_t<F&>
    {
        using R = std::invoke_result_t<F&>;
        if (isCurrent()) {
            syncFromOwnQueue();
            return fn();
        }
        auto task = std::make_shared<std::packaged_task<R()>>([&fn]() -> R { return fn(); });
        auto future = task->get_future();
        async([task] { (*task)(); });
        return future.get();
    }

    // True when called from one of this queue's works.
    bool isCurrent() const;

    const QString& label() const { return label_; }

    struct Impl;  // the queue's thread state (defined in the .cpp)

private:
    void syncFromOwnQueue() const;  // aborts in debug builds

    QString label_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace tc
