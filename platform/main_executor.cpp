#include "platform/main_executor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace tc {

namespace {

// Our own FIFO of main-thread work. Each work gets its own queued Qt event (one wake-up per work), so a
// nested event loop inside one work still lets the following works run.
class MainQueue {
public:
    void post(QCoreApplication* app, std::function<void()> fn)
    {
        std::lock_guard lock(mutex_);
        works_.push_back(std::move(fn));
        if (!wakePending_) {
            wakePending_ = true;
            wake(app);
        }
    }

private:
    void wake(QCoreApplication* app)
    {
        QMetaObject::invokeMethod(
            app, [this] { runOne(); }, Qt::QueuedConnection);
    }

    void runOne()
    {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (works_.empty()) {
                wakePending_ = false;
                return;
            }
            work = std::move(works_.front());
            works_.pop_front();
            if (works_.empty()) {
                wakePending_ = false;
            } else if (QCoreApplication* app = QCoreApplication::instance()) {
                wake(app);  // the next work gets its own event, queued before this one runs
            }
        }
        work();
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> works_;
    bool wakePending_ = false;
};

MainQueue& mainQueue()
{
    // Never destroyed: works may be posted from other threads while the process exits.
    static MainQueue* queue = new MainQueue;
    return *queue;
}

}  // namespace

void MainExecutor::post(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn) return;
    mainQueue().post(app, std::move(fn));
}

bool MainExecutor::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace tc
