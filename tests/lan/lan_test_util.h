#pragma once

#include <QThread>

#include <chrono>
#include <functional>

namespace tc::test {

// Polls pred() from a test thread until it holds (true) or a safety limit passes (false). For results
// that arrive on other threads without the event loop.
inline bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return pred();
        QThread::msleep(2);
    }
    return true;
}

}  // namespace tc::test
