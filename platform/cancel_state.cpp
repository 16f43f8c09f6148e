#include "platform/cancel_state.h"

#include <vector>

namespace tc {

void CancelState::cancel()
{
    std::map<HandlerId, std::function<void()>> toRun;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_.load(std::memory_order_relaxed)) return;
        cancelled_.store(true, std::memory_order_release);
        toRun.swap(handlers_);
    }
    for (auto& [id, fn] : toRun) {
        if (fn) fn();
    }
}

CancelState::HandlerId CancelState::addHandler(std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_.load(std::memory_order_relaxed)) {
            const HandlerId id = nextId_++;
            handlers_.emplace(id, std::move(fn));
            return id;
        }
    }
    if (fn) fn();
    return 0;
}

void CancelState::removeHandler(HandlerId id)
{
    if (id == 0) return;
    std::function<void()> removed;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return;
    removed = std::move(it->second);
    handlers_.erase(it);
}

}  // namespace tc
