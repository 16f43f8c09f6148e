#include "platform/serial_queue.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace tc {

struct SerialQueue::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::thread thread;
};

namespace {
// The queue whose work is running on this thread, if any.
thread_local const void* tCurrentQueue = nullptr;

void queueMain(std::shared_ptr<SerialQueue::Impl> impl, QoS qos, QByteArray name)
{
    // Thread names are limited to 15 bytes.
    pthread_setname_np(pthread_self(), name.left(15).constData());
    applyThreadPriority(qos);
    tCurrentQueue = impl.get();
    std::unique_lock lock(impl->mutex);
    for (;;) {
        impl->cv.wait(lock, [&] { return impl->stopping || !impl->queue.empty(); });
        if (impl->queue.empty()) break;  // stopping and drained
        std::function<void()> work = std::move(impl->queue.front());
        impl->queue.pop_front();
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
    }
    tCurrentQueue = nullptr;
}
}  // namespace

SerialQueue::SerialQueue(QString label, QoS qos) : label_(std::move(label)), impl_(std::make_shared<Impl>())
{
    impl_->thread = std::thread(queueMain, impl_, qos, label_.toUtf8());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->cv.notify_all();
    if (isCurrent()) {
        impl_->thread.detach();  // the thread holds its own reference to impl_
    } else {
        impl_->thread.join();
    }
}

void SerialQueue::async(std::function<void()> fn)
{
    if (!fn) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queue.push_back(std::move(fn));
    }
    impl_->cv.notify_one();
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == impl_.get(); }

void SerialQueue::syncFromOwnQueue() const
{
#ifdef TC_DEBUG_CHECKS
    std::fprintf(stderr, "SerialQueue \"%s\": sync called from a work of the same queue (deadlock)\n",
                 label_.toUtf8().constData());
    std::abort();
#endif
}

}  // namespace tc
