#include "platform/thread_pool.h"

#include <cerrno>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace tc {

namespace {

constexpr int kLowPriorityNice = 5;

ElasticPool& poolFor(QoS qos)
{
    // Enough kept threads for a dashboard pass (every domain at once) and the serial queues beside it, so
    // the periodic passes of an idle application start no threads.
    const int cpus = int(std::max(1u, std::thread::hardware_concurrency()));
    // Deliberately never destroyed: detached worker threads may still use them while the process exits.
    static ElasticPool* normal =
        new ElasticPool("tc-pool", QoS::defaultQoS, {std::chrono::seconds(10), std::max(12, cpus + 4)});
    static ElasticPool* low = new ElasticPool("tc-pool-low", QoS::utility, {std::chrono::seconds(10), 4});
    return isLowPriority(qos) ? *low : *normal;
}

}  // namespace

ElasticPool::ElasticPool(const char* name, QoS qos, Options options) : name_(name), qos_(qos), options_(options) {}

ElasticPool::~ElasticPool()
{
    std::unique_lock lock(mutex_);
    stopping_ = true;
    cv_.notify_all();
    ended_.wait(lock, [this] { return live_ == 0; });
}

void ElasticPool::enqueue(std::function<void()> fn)
{
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(fn));
    if (idle_ > 0) {
        --idle_;  // this idle thread is now promised to the work just queued
        ++wakeups_;
        lock.unlock();
        cv_.notify_one();
        return;
    }
    ++live_;
    ++started_;
    lock.unlock();
    std::thread([this] { threadMain(); }).detach();
}

int ElasticPool::threadsStarted() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

int ElasticPool::liveThreads() const
{
    std::lock_guard lock(mutex_);
    return live_;
}

int ElasticPool::idleTimeouts() const
{
    std::lock_guard lock(mutex_);
    return timeouts_;
}

int ElasticPool::busy() const
{
    std::lock_guard lock(mutex_);
    return int(queue_.size()) + running_;
}

void ElasticPool::threadMain()
{
    pthread_setname_np(pthread_self(), name_);
    applyThreadPriority(qos_);
    std::unique_lock lock(mutex_);
    for (;;) {
        // Each consumer (new thread or woken thread) takes exactly one queued work.
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
        --running_;
        ++idle_;
        const auto claimed = [this] { return wakeups_ > 0 || stopping_; };
        if (!cv_.wait_for(lock, options_.idleExit, claimed)) {
            ++timeouts_;
            if (idle_ > options_.keptThreads) {
                --idle_;  // nobody claimed this thread and enough others stay: leave
                break;
            }
            cv_.wait(lock, claimed);  // one of the kept threads: wait for the next work, however long
        }
        if (wakeups_ == 0) {  // stopping with nothing queued for this thread
            --idle_;
            break;
        }
        --wakeups_;
    }
    --live_;
    if (live_ == 0) ended_.notify_all();
}

bool isLowPriority(QoS qos) { return qos == QoS::utility || qos == QoS::background; }

bool applyThreadPriority(QoS qos)
{
    if (!isLowPriority(qos)) return true;
    // On Linux the nice value is per thread when addressed by the thread id. A thread already at nice 5 or lower
    // priority (a process started with `nice`) keeps it: lowering never raises.
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, self);
    if (errno == 0 && current >= kLowPriorityNice) return true;
    return setpriority(PRIO_PROCESS, self, kLowPriorityNice) == 0;
}

bool globalPoolsIdle() { return poolFor(QoS::defaultQoS).busy() == 0 && poolFor(QoS::utility).busy() == 0; }

void dispatchGlobal(QoS qos, std::function<void()> fn)
{
    if (!fn) return;
    poolFor(qos).enqueue(std::move(fn));
}

}  // namespace tc
