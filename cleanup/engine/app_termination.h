#pragma once

// Asking a running application to end: SIGTERM to its process. Injectable so tests never signal anything.

#include <QtGlobal>

#include <functional>
#include <mutex>
#include <vector>

namespace tc {

class ApplicationTerminating {
public:
    virtual ~ApplicationTerminating();
    // Sends the termination request. True when it was delivered (the process exists and we may signal it).
    // `stillSame`, when given, is asked once the process is held by a handle and before the signal: false
    // sends nothing (the pid now names another process). Does not wait for the process to end. Thread-safe.
    virtual bool requestTermination(qint32 pid, const std::function<bool()>& stillSame = {}) = 0;
    // Waits until process `pid` has ended, at most `timeoutMs`: true once it is gone (or was already), false when
    // it still runs at the end or cannot be watched. Blocks: call off the main thread. Thread-safe.
    virtual bool waitForEnd(qint32 pid, int timeoutMs) = 0;
};

// pidfd_open, then stillSame, then pidfd_send_signal(SIGTERM): a pid reused after the check is never hit.
// Pids <= 0 are refused (they would address process groups). Waiting polls a pidfd of the process (a pid taken
// over by another process in between is waited for in vain: no end is reported).
ApplicationTerminating& systemApplicationTerminator();

}  // namespace tc
