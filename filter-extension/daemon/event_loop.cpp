#include "filter-extension/daemon/event_loop.h"

#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace tc::filter {

EventLoop::EventLoop() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

EventLoop::~EventLoop()
{
    if (epoll_ >= 0) ::close(epoll_);
}

bool EventLoop::add(int fd, Handler handler, std::uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
    handlers_[fd] = std::make_shared<Handler>(std::move(handler));
    return true;
}

void EventLoop::remove(int fd)
{
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    handlers_.erase(fd);
}

void EventLoop::runOnce(int timeoutMs)
{
    epoll_event events[32];
    const int n = epoll_wait(epoll_, events, 32, timeoutMs);
    for (int i = 0; i < n; ++i) {
        auto it = handlers_.find(events[i].data.fd);
        if (it == handlers_.end()) continue;  // removed by an earlier handler of this round
        std::shared_ptr<Handler> handler = it->second;
        (*handler)(events[i].events);
    }
}

}  // namespace tc::filter
