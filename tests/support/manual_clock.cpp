#include "tests/support/manual_clock.h"

#include <algorithm>

namespace tc {

ManualClock::ManualClock(QDateTime start)
    : wall_(start.isValid() ? start.toUTC() : QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC))
{}

QDateTime ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return wall_;
}

std::chrono::nanoseconds ManualClock::monotonic() const
{
    std::lock_guard lock(mutex_);
    return mono_;
}

quint64 ManualClock::schedule(std::chrono::milliseconds delay, std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    const quint64 id = nextId_++;
    const auto due = mono_ + std::chrono::nanoseconds(std::max(delay, std::chrono::milliseconds(0)));
    timers_.emplace(std::make_pair(due, id), std::move(fn));
    return id;
}

void ManualClock::cancelScheduled(quint64 id)
{
    std::function<void()> removed;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->first.second == id) {
            removed = std::move(it->second);
            timers_.erase(it);
            return;
        }
    }
}

void ManualClock::setNow(QDateTime t)
{
    std::lock_guard lock(mutex_);
    wall_ = t.toUTC();
}

void ManualClock::advance(std::chrono::milliseconds d)
{
    std::unique_lock lock(mutex_);
    const auto target = mono_ + std::chrono::nanoseconds(std::max(d, std::chrono::milliseconds(0)));
    auto moveTo = [this](std::chrono::nanoseconds t) {
        const auto delta = std::chrono::duration_cast<std::chrono::milliseconds>(t - mono_);
        wall_ = wall_.addMSecs(delta.count());
        mono_ = t;
    };
    for (;;) {
        auto it = timers_.begin();
        if (it == timers_.end() || it->first.first > target) break;
        if (it->first.first > mono_) moveTo(it->first.first);
        std::function<void()> fn = std::move(it->second);
        timers_.erase(it);
        lock.unlock();
        if (fn) fn();
        fn = nullptr;
        lock.lock();
    }
    if (target > mono_) moveTo(target);
}

std::size_t ManualClock::pendingTimers() const
{
    std::lock_guard lock(mutex_);
    return timers_.size();
}

}  // namespace tc
