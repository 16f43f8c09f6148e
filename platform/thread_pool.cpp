#include "platform/thread_pool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tc {

namespace {

constexpr auto kIdleExit = std::chrono::seconds(10);
constexpr int kLowPriorityNice = 5;

// An elastic pool. Every queued work is matched at once with a consumer: an idle thread that is woken
// for it, or a new thread. So a work never waits behind a busy thread. Threads that stay idle for
// kIdleExit end. The pool object lives for the whole process (its threads are detached).
class ElasticPool {
public:
    ElasticPool(const char* name, QoS qos) : name_(name), qos_(qos) {}

    void enqueue(std::function<void()> fn) {
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(fn));
        if (idle_ > 0) {
            --idle_;      // this idle thread is now promised to the work just queued
            ++wakeups_;
            lock.unlock();
            cv_.notify_one();
            return;
        }
        lock.unlock();
        std::thread([this] { threadMain(); }).detach();
    }

private:
    void threadMain() {
        pthread_setname_np(pthread_self(), name_);
        applyThreadPriority(qos_);
        std::unique_lock lock(mutex_);
        for (;;) {
            // Each consumer (new thread or woken thread) takes exactly one queued work.
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
            ++idle_;
            if (!cv_.wait_for(lock, kIdleExit, [this] { return wakeups_ > 0; })) {
                --idle_;  // nobody claimed this thread: leave
                return;
            }
            --wakeups_;
        }
    }

    const char* name_;
    QoS qos_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    int idle_ = 0;
    int wakeups_ = 0;
};

ElasticPool& poolFor(QoS qos) {
    // Deliberately never destroyed: detached worker threads may still use them while the process exits.
    static ElasticPool* normal = new ElasticPool("tc-pool", QoS::defaultQoS);
    static ElasticPool* low = new ElasticPool("tc-pool-low", QoS::utility);
    return isLowPriority(qos) ? *low : *normal;
}

}  // namespace

bool isLowPriority(QoS qos) { return qos == QoS::utility || qos == QoS::background; }

bool applyThreadPriority(QoS qos) {
    if (!isLowPriority(qos)) return true;
    // On Linux the nice value is per thread when addressed by the thread id.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowPriorityNice) == 0;
}

void dispatchGlobal(QoS qos, std::function<void()> fn) {
    if (!fn) return;
    poolFor(qos).enqueue(std::move(fn));
}

}  // namespace tc
