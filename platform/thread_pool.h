#pragma once

#include <functional>

namespace tc {

// Quality-of-service classes of the global background pools.
// userInteractive, userInitiated and defaultQoS share one pool at normal priority; utility and background
// share a second pool whose threads run at nice 5.
enum class QoS { userInteractive, userInitiated, defaultQoS, utility, background };

// Runs fn once on a thread of the global pool for qos and returns at once. The pools are elastic: a work
// that finds no idle thread starts a new one (so works that block never keep later works from starting);
// a thread that stays idle for a few seconds exits. Works may run side by side in any order.
// An exception escaping fn terminates the process, as on any thread without a handler.
void dispatchGlobal(QoS qos, std::function<void()> fn);

// True for the classes whose threads run at lowered priority (utility, background).
bool isLowPriority(QoS qos);

// Lowers the calling thread's scheduling priority to nice 5 when qos asks for it (setpriority on the
// thread's own id); does nothing for the normal classes. Returns false when the system refused.
bool applyThreadPriority(QoS qos);

}  // namespace tc
