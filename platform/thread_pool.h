#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tc {

// Quality-of-service classes of the global background pools.
// userInteractive, userInitiated and defaultQoS share one pool at normal priority; utility and background
// share a second pool whose threads run at nice 5.
enum class QoS { userInteractive, userInitiated, defaultQoS, utility, background };

// Runs fn once on a thread of the global pool for qos and returns at once. The pools are elastic: a work
// that finds no idle thread starts a new one (so works that block never keep later works from starting).
// Each pool keeps a few idle threads for good; idle threads beyond those exit after a few seconds.
// Works may run side by side in any order.
// An exception escaping fn terminates the process, as on any thread without a handler.
void dispatchGlobal(QoS qos, std::function<void()> fn);

// True when neither global pool holds a work, queued or running. For tests that must not end the objects a work
// they started still reads: the program's own such objects live for the whole process.
bool globalPoolsIdle();

// True for the classes whose threads run at lowered priority (utility, background).
bool isLowPriority(QoS qos);

// Lowers the calling thread's scheduling priority to nice 5 when qos asks for it (setpriority on the
// thread's own id), never raising a thread that already runs at nice 5 or above; does nothing for the normal
// classes. Returns false when the system refused.
bool applyThreadPriority(QoS qos);

// An elastic pool: every queued work is matched at once with a consumer, an idle thread woken for it or a new
// thread, so a work never waits behind a busy one. Up to `keptThreads` idle threads stay for good (a periodic
// burst of works reuses them instead of starting threads again); an idle thread beyond those ends after
// `idleExit`. The global pools are two of these that live for the whole process; a pool made elsewhere (tests)
// waits in its destructor for its threads to end, after they ran every queued work.
class ElasticPool {
public:
    struct Options {
        std::chrono::milliseconds idleExit{10000};
        int keptThreads = 8;
    };

    ElasticPool(const char* name, QoS qos, Options options);
    ~ElasticPool();
    ElasticPool(const ElasticPool&) = delete;
    ElasticPool& operator=(const ElasticPool&) = delete;

    void enqueue(std::function<void()> fn);

    // Counters, for tests and diagnostics.
    int threadsStarted() const;
    int liveThreads() const;
    // Idle waits that ran out (whether the thread then stayed or ended).
    int idleTimeouts() const;
    // Works queued or running now.
    int busy() const;

private:
    void threadMain();

    const char* name_;
    QoS qos_;
    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> queue_;
    int idle_ = 0;     // idle threads nobody has claimed
    int wakeups_ = 0;  // idle threads claimed by a queued work, not yet awake
    int live_ = 0;
    int started_ = 0;
    int timeouts_ = 0;
    int running_ = 0;  // works taken by a thread and not yet returned
    bool stopping_ = false;
};

}  // namespace tc
