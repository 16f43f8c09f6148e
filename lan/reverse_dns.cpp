#include "lan/reverse_dns.h"

#include "lan/port_scanner.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

namespace tc {

std::optional<QString> systemReverseLookup(const QString& address)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray node = address.toUtf8();
    if (::getaddrinfo(node.constData(), nullptr, &hints, &list) != 0 || !list) return std::nullopt;
    char host[1025];
    std::memset(host, 0, sizeof host);
    const int rc = ::getnameinfo(list->ai_addr, list->ai_addrlen, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    ::freeaddrinfo(list);
    if (rc != 0) return std::nullopt;
    return QString::fromUtf8(host, qsizetype(::strnlen(host, sizeof host)));
}

// Shared with the lookup threads, which may outlive the resolver object.
struct ReverseDNSResolver::State {
    ReverseLookupFunction lookup;
    int maxThreads = kLookupThreads;

    mutable std::mutex lock;          // guards everything below
    std::condition_variable changed;  // a lookup ended or work was queued
    QHash<QString, std::optional<QString>> cache;
    QSet<QString> inFlight;     // queued or running lookups
    std::deque<QString> queue;  // lookups waiting for a thread
    int threads = 0;
    int idle = 0;
    bool stopping = false;

    void store(const QString& address, std::optional<QString> name)
    {
        std::lock_guard guard(lock);
        cache.insert(address, std::move(name));
    }

    // Called with `lock` held: queues a lookup unless it is cached or already in flight.
    void submitLocked(const std::shared_ptr<State>& self, const QString& address)
    {
        if (cache.contains(address) || inFlight.contains(address)) return;
        inFlight.insert(address);
        queue.push_back(address);
        if (idle == 0 && threads < maxThreads) {
            ++threads;
            std::thread([self] { self->work(); }).detach();
        } else {
            changed.notify_all();
        }
    }

    void work()
    {
        std::unique_lock guard(lock);
        for (;;) {
            ++idle;
            const bool got =
                changed.wait_for(guard, std::chrono::seconds(5), [this] { return stopping || !queue.empty(); });
            --idle;
            if (!got || queue.empty()) {
                --threads;
                return;
            }
            const QString address = queue.front();
            queue.pop_front();
            guard.unlock();
            lookupAndStore(address);
            guard.lock();
            inFlight.remove(address);
            changed.notify_all();
        }
    }

    std::optional<QString> lookupAndStore(const QString& address)
    {
        {
            std::lock_guard guard(lock);
            const auto it = cache.constFind(address);
            if (it != cache.cend()) return it.value();
        }
        std::optional<QString> name = lookup ? lookup(address) : std::nullopt;
        if (name && (name->isEmpty() || *name == address)) name.reset();
        store(address, name);
        return name;
    }
};

ReverseDNSResolver::ReverseDNSResolver(ReverseLookupFunction lookup, int lookupThreads)
    : state_(std::make_shared<State>())
{
    state_->lookup = std::move(lookup);
    state_->maxThreads = lookupThreads > 0 ? lookupThreads : 1;
}

ReverseDNSResolver::~ReverseDNSResolver()
{
    std::lock_guard guard(state_->lock);
    state_->stopping = true;
    state_->queue.clear();
    state_->changed.notify_all();
}

ReverseDNSResolver& ReverseDNSResolver::shared()
{
    static ReverseDNSResolver* instance = new ReverseDNSResolver();
    return *instance;
}

namespace {

std::chrono::steady_clock::time_point deadlineAfter(double seconds)
{
    const double bounded = seconds > 0 ? std::min(seconds, 3600.0) : 0.0;
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded));
}

// Waits for the batch in groups of `limit`, each group at most `timeoutSeconds`.
void runBatch(const std::shared_ptr<ReverseDNSResolver::State>& state, const QStringList& batch, int limit,
              double timeoutSeconds)
{
    for (qsizetype start = 0; start < batch.size(); start += limit) {
        const QStringList group = batch.mid(start, limit);
        const auto deadline = deadlineAfter(timeoutSeconds);
        std::unique_lock guard(state->lock);
        for (const QString& address : group) state->submitLocked(state, address);
        state->changed.wait_until(guard, deadline, [&] {
            for (const QString& address : group)
                if (!state->cache.contains(address)) return false;
            return true;
        });
    }
}

}  // namespace

void ReverseDNSResolver::resolveNames(const QStringList& addresses, int concurrencyLimit, double timeoutSeconds)
{
    QStringList batch;
    {
        std::lock_guard guard(state_->lock);
        for (const QString& address : addresses)
            if (!state_->cache.contains(address)) batch.append(address);
    }
    if (batch.isEmpty()) return;
    const int limit = concurrencyLimit > 0 ? concurrencyLimit : 1;
    if (MainExecutor::isMainThread()) {
        // The main thread never waits for the resolver: the batch goes on in the background.
        dispatchGlobal(QoS::utility, [state = state_, batch, limit, timeoutSeconds] {
            runBatch(state, batch, limit, timeoutSeconds);
        });
        return;
    }
    runBatch(state_, batch, limit, timeoutSeconds);
}

std::optional<QString> ReverseDNSResolver::resolveName(const QString& address, double timeoutSeconds)
{
    const auto deadline = deadlineAfter(timeoutSeconds);
    std::unique_lock guard(state_->lock);
    state_->submitLocked(state_, address);
    const bool done = state_->changed.wait_until(guard, deadline, [&] { return state_->cache.contains(address); });
    if (!done) return std::nullopt;
    return state_->cache.value(address);
}

std::optional<QString> ReverseDNSResolver::reverseLookup(const QString& address)
{
    return state_->lookupAndStore(address);
}

std::optional<QString> ReverseDNSResolver::cachedName(const QString& address) const
{
    std::lock_guard guard(state_->lock);
    return state_->cache.value(address);
}

bool ReverseDNSResolver::isResolved(const QString& address) const
{
    std::lock_guard guard(state_->lock);
    return state_->cache.contains(address);
}

std::optional<QString> cachedReverseDNSName(const QString& address)
{
    return ReverseDNSResolver::shared().cachedName(address);
}

void PortScanner::resolveNames(const QStringList& addresses, int concurrencyLimit, double timeoutSeconds)
{
    ReverseDNSResolver::shared().resolveNames(addresses, concurrencyLimit, timeoutSeconds);
}

std::optional<QString> PortScanner::resolveName(const QString& address, double timeoutSeconds)
{
    return ReverseDNSResolver::shared().resolveName(address, timeoutSeconds);
}

std::optional<QString> PortScanner::reverseLookup(const QString& address)
{
    return ReverseDNSResolver::shared().reverseLookup(address);
}

}  // namespace tc
