#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tc {

class CancelState;
using CancelStatePtr = std::shared_ptr<CancelState>;

// The cancellation flag of a task together with its cancellation handlers. Thread-safe: every member may
// be called from any thread.
class CancelState {
public:
    using HandlerId = quint64;

    static CancelStatePtr make() { return std::make_shared<CancelState>(); }

    // True once cancel() has been called; never reset.
    bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

    // Sets the flag. The first call runs every registered handler exactly once, on the calling thread,
    // after the flag is visible; later calls do nothing.
    void cancel();

    // Registers fn to run when the state is cancelled. When it already is, fn runs at once on the calling
    // thread and 0 is returned. Otherwise returns a non-zero id for removeHandler().
    HandlerId addHandler(std::function<void()> fn);

    // Unregisters a handler. An id of 0, an unknown id or one whose handler already ran changes nothing.
    // A handler already running on another thread is not waited for.
    void removeHandler(HandlerId id);

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    std::map<HandlerId, std::function<void()>> handlers_;
    HandlerId nextId_ = 1;
};

}  // namespace tc
