#pragma once

#include <functional>

namespace tc {

// Posts work to the Qt main thread (the thread of QCoreApplication).
struct MainExecutor {
    // Queues fn to run on the main thread's event loop. Callable from any thread, also from the main
    // thread itself (the work then runs on a later turn of the loop, never inline). Works posted run in the
    // order they were posted (FIFO). Without a QCoreApplication the work is dropped.
    static void post(std::function<void()> fn);

    // True on the thread that owns the QCoreApplication; false elsewhere or when none exists.
    static bool isMainThread();
};

}  // namespace tc
