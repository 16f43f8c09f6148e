#pragma once

// The filter's one thread: an epoll loop over descriptors, each with its handler. Handlers may add and
// remove descriptors (also their own) while they run.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tc::filter {

class EventLoop {
public:
    using Handler = std::function<void(std::uint32_t events)>;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool ok() const { return epoll_ >= 0; }
    bool add(int fd, Handler handler, std::uint32_t events = 0x001 /* EPOLLIN */);
    void remove(int fd);

    // Waits up to timeoutMs (-1: no limit) and runs the handlers of ready descriptors once.
    void runOnce(int timeoutMs);
    void quit() { quit_ = true; }
    bool quitting() const { return quit_; }

private:
    int epoll_ = -1;
    std::map<int, std::shared_ptr<Handler>> handlers_;
    bool quit_ = false;
};

}  // namespace tc::filter
