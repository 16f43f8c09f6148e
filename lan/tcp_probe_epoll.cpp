#include "lan/tcp_probe.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tc {

TcpProbeConnector::~TcpProbeConnector() = default;

namespace {

using SteadyClock = std::chrono::steady_clock;

class EpollTcpProbeConnector : public TcpProbeConnector {
public:
    EpollTcpProbeConnector()
    {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (epoll_ >= 0 && wake_ >= 0) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = 0;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
            std::thread([this] { loop(); }).detach();  // the shared connector lives until the process ends
        }
    }

    std::function<void()> start(const QString& host, quint16 port, double timeoutSeconds,
                                std::function<void(TcpProbeEvent)> onEvent) override
    {
        sockaddr_storage addr{};
        socklen_t len = 0;
        if (epoll_ < 0 || !numericAddress(host, port, addr, len)) {
            onEvent(TcpProbeEvent::failed);
            return [] {};
        }
        const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            onEvent(TcpProbeEvent::failed);
            return [] {};
        }
        const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
        if (rc != 0 && errno != EINPROGRESS) {
            const int err = errno;
            ::close(fd);
            onEvent(err == ECONNREFUSED ? TcpProbeEvent::waiting : TcpProbeEvent::failed);
            return [] {};
        }
        if (rc == 0) {
            ::close(fd);
            onEvent(TcpProbeEvent::ready);
            return [] {};
        }
        const double seconds = timeoutSeconds > 0 && timeoutSeconds < 3600 ? timeoutSeconds : 0;
        const auto deadline = SteadyClock::now() +
                              std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
        quint64 id = 0;
        {
            std::lock_guard guard(mutex_);
            id = nextId_++;
            attempts_.emplace(id, Attempt{fd, deadline, std::move(onEvent)});
            epoll_event ev{};
            ev.events = EPOLLOUT | EPOLLERR | EPOLLHUP;
            ev.data.u64 = id;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
        }
        poke();
        return [this, id] { abandon(id); };
    }

private:
    struct Attempt {
        int fd = -1;
        SteadyClock::time_point deadline;
        std::function<void(TcpProbeEvent)> onEvent;
    };

    static bool numericAddress(const QString& host, quint16 port, sockaddr_storage& out, socklen_t& len)
    {
        addrinfo hints{};
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const QByteArray node = host.toUtf8();
        const QByteArray service = QByteArray::number(port);
        if (host.isEmpty() || ::getaddrinfo(node.constData(), service.constData(), &hints, &list) != 0 || !list)
            return false;
        std::memcpy(&out, list->ai_addr, list->ai_addrlen);
        len = list->ai_addrlen;
        ::freeaddrinfo(list);
        return true;
    }

    void poke()
    {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }

    void abandon(quint64 id)
    {
        std::lock_guard guard(mutex_);
        const auto it = attempts_.find(id);
        if (it == attempts_.end()) return;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);
        ::close(it->second.fd);
        attempts_.erase(it);
    }

    void loop()
    {
        pthread_setname_np(pthread_self(), "tesmir.portscan");
        std::vector<epoll_event> events(64);
        for (;;) {
            int waitMs = -1;
            {
                std::lock_guard guard(mutex_);
                const auto now = SteadyClock::now();
                for (const auto& [id, attempt] : attempts_) {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(attempt.deadline - now).count();
                    const int ms = left < 0 ? 0 : int(std::min<long long>(left, 60000));
                    if (waitMs < 0 || ms < waitMs) waitMs = ms;
                }
            }
            const int n = ::epoll_wait(epoll_, events.data(), int(events.size()), waitMs);
            std::vector<std::pair<std::function<void(TcpProbeEvent)>, TcpProbeEvent>> fired;
            {
                std::lock_guard guard(mutex_);
                for (int i = 0; i < n; ++i) {
                    const quint64 id = events[size_t(i)].data.u64;
                    if (id == 0) {
                        quint64 drained = 0;
                        [[maybe_unused]] const ssize_t r = ::read(wake_, &drained, sizeof drained);
                        continue;
                    }
                    const auto it = attempts_.find(id);
                    if (it == attempts_.end()) continue;
                    int err = 0;
                    socklen_t errLen = sizeof err;
                    if (::getsockopt(it->second.fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0) err = errno;
                    const TcpProbeEvent outcome = err == 0              ? TcpProbeEvent::ready
                                                  : err == ECONNREFUSED ? TcpProbeEvent::waiting
                                                                        : TcpProbeEvent::failed;
                    fired.emplace_back(std::move(it->second.onEvent), outcome);
                    finish(it);
                }
                const auto now = SteadyClock::now();
                for (auto it = attempts_.begin(); it != attempts_.end();) {
                    if (it->second.deadline <= now) {
                        fired.emplace_back(std::move(it->second.onEvent), TcpProbeEvent::timedOut);
                        it = finish(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (auto& [onEvent, event] : fired) onEvent(event);
        }
    }

    std::map<quint64, Attempt>::iterator finish(std::map<quint64, Attempt>::iterator it)
    {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);
        ::close(it->second.fd);
        return attempts_.erase(it);
    }

    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::map<quint64, Attempt> attempts_;
    quint64 nextId_ = 1;
};

}  // namespace

std::shared_ptr<TcpProbeConnector> sharedEpollTcpProbeConnector()
{
    // Its thread runs for the rest of the process, so the connector is never released.
    static auto* instance = new std::shared_ptr<TcpProbeConnector>(std::make_shared<EpollTcpProbeConnector>());
    return *instance;
}

}  // namespace tc
