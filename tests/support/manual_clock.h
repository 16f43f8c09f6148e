#pragma once

#include "platform/clock.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace tc {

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
