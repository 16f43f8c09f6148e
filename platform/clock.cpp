#include "platform/clock.h"

#include <QTimer>

#include <atomic>
#include <limits>
#include <mutex>
#include <set>
#include <unordered_map>

namespace tc {

namespace detail {
// One sleep in progress. Touched on the main thread only (the cancellation handler just posts there).
struct SleepState {
    Clock* clock = nullptr;
    std::coroutine_handle<> handle;
    CancelStatePtr cancel;
    CancelState::HandlerId handlerId = 0;
    quint64 timerId = 0;
    bool resolved = false;
    bool result = false;
};
}  // namespace detail

bool SleepAwaiter::begin(CancelStatePtr cancel, std::coroutine_handle<> h)
{
    const bool cancelled = cancel && cancel->isCancelled();
    if (cancelled || duration_.count() <= 0) {
        immediateResult_ = !cancelled;
        return false;
    }
    auto st = std::make_shared<detail::SleepState>();
    st->clock = clock_;
    st->handle = h;
    st->cancel = cancel;
    state_ = st;
    st->timerId = clock_->schedule(duration_, [st] {
        if (st->resolved) return;
        st->resolved = true;
        if (st->cancel) st->cancel->removeHandler(st->handlerId);
        st->result = true;
        st->handle.resume();
    });
    if (cancel) {
        st->handlerId = cancel->addHandler([st] {
            MainExecutor::post([st] {
                if (st->resolved) return;
                st->resolved = true;
                st->clock->cancelScheduled(st->timerId);
                st->result = false;
                st->handle.resume();
            });
        });
    }
    return true;
}

bool SleepAwaiter::await_resume() const noexcept { return state_ ? state_->result : immediateResult_; }

Clock::~Clock() = default;

// ---- System clock

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    std::chrono::nanoseconds monotonic() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    quint64 schedule(std::chrono::milliseconds delay, std::function<void()> fn) override
    {
        const quint64 id = nextId_.fetch_add(1);
        {
            std::lock_guard lock(mutex_);
            notStarted_.insert(id);
        }
        const auto ms = std::max<qint64>(0, delay.count());
        // The QTimer is made on the main thread; FIFO posting keeps a later cancel after this start.
        MainExecutor::post([this, id, ms, fn = std::move(fn)]() mutable { start(id, ms, std::move(fn)); });
        return id;
    }

    void cancelScheduled(quint64 id) override
    {
        if (MainExecutor::isMainThread()) {
            cancelOnMain(id);
        } else {
            MainExecutor::post([this, id] { cancelOnMain(id); });
        }
    }

private:
    // Main thread only from here on.
    void start(quint64 id, qint64 ms, std::function<void()> fn)
    {
        {
            std::lock_guard lock(mutex_);
            if (notStarted_.erase(id) == 0) return;  // withdrawn before the timer existed
        }
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timers_.emplace(id, timer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)]() mutable {
            timers_.erase(id);
            auto run = std::move(fn);
            timer->deleteLater();
            if (run) run();
        });
        timer->start(static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max())));
    }

    void cancelOnMain(quint64 id)
    {
        {
            std::lock_guard lock(mutex_);
            if (notStarted_.erase(id) > 0) return;  // its queued start will now do nothing
        }
        auto it = timers_.find(id);
        if (it == timers_.end()) return;  // fired already or unknown
        QTimer* timer = it->second;
        timers_.erase(it);
        timer->stop();
        timer->deleteLater();
    }

    std::atomic<quint64> nextId_{1};
    std::mutex mutex_;
    std::set<quint64> notStarted_;                 // scheduled, QTimer not made yet (any thread)
    std::unordered_map<quint64, QTimer*> timers_;  // main thread only
};

}  // namespace

Clock& Clock::system()
{
    // Never destroyed: timers and posted work may refer to it until the process ends.
    static SystemClock* clock = new SystemClock;
    return *clock;
}

}  // namespace tc
