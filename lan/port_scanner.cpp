#include "lan/port_scanner.h"

#include "platform/thread_pool.h"

#include <QByteArray>

#include <condition_variable>
#include <netdb.h>
#include <sys/socket.h>

namespace tc {

// The per-call limit on hosts probed at the same time.
struct PortScanCallSlots {
    std::mutex mutex;
    std::condition_variable cv;
    int free = PortScanner::kHostsPerCall;

    void acquire()
    {
        std::unique_lock guard(mutex);
        cv.wait(guard, [this] { return free > 0; });
        --free;
    }
    void release()
    {
        {
            std::lock_guard guard(mutex);
            ++free;
        }
        cv.notify_one();
    }
};

// One host's probe: attempts in flight and attempts not yet ended.
struct PortScanner::HostProbe {
    std::mutex mutex;
    std::condition_variable cv;
    int inFlight = 0;
    int remaining = int(kProbePorts.size());
    std::set<quint16> open;  // guarded by the scanner's lock
};

namespace {

bool isNumericAddress(const QString& host)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray node = host.toUtf8();
    if (::getaddrinfo(node.constData(), nullptr, &hints, &list) != 0) return false;
    ::freeaddrinfo(list);
    return true;
}

// One connection attempt: the first outcome counts, later ones do nothing.
struct Attempt {
    std::mutex mutex;
    bool done = false;
    bool cancelWanted = false;
    std::function<void()> cancel;
};

}  // namespace

PortScanner::PortScanner(std::shared_ptr<TcpProbeConnector> connector) : connector_(std::move(connector)) {}

PortScanner& PortScanner::shared()
{
    static PortScanner* instance = new PortScanner(sharedEpollTcpProbeConnector());
    return *instance;
}

void PortScanner::probeHost(const QStringList& hosts, double timeoutSeconds)
{
    QStringList toProbe;
    for (const QString& host : hosts) {
        if (host.isEmpty()) continue;
        std::lock_guard guard(lock_);
        if (openCache_.contains(host) || inProgress_.contains(host)) continue;
        inProgress_.insert(host);
        toProbe.append(host);
    }
    if (toProbe.isEmpty()) return;
    auto callSlots = std::make_shared<PortScanCallSlots>();
    for (const QString& host : toProbe)
        dispatchGlobal(QoS::defaultQoS,
                       [this, host, callSlots, timeoutSeconds] { probePorts(host, callSlots, timeoutSeconds); });
}

void PortScanner::probePorts(const QString& host, std::shared_ptr<PortScanCallSlots> callSlots, double timeoutSeconds)
{
    callSlots->acquire();
    auto probe = std::make_shared<HostProbe>();
    if (isNumericAddress(host)) {
        for (const quint16 port : kProbePorts) {
            {
                std::unique_lock guard(probe->mutex);
                probe->cv.wait(guard, [&] { return probe->inFlight < kAttemptsPerHost; });
                ++probe->inFlight;
            }
            auto attempt = std::make_shared<Attempt>();
            auto onEvent = [this, probe, attempt, port](TcpProbeEvent event) {
                bool open = false;
                switch (event) {
                case TcpProbeEvent::setup:
                case TcpProbeEvent::preparing: return;
                case TcpProbeEvent::ready: open = true; break;
                case TcpProbeEvent::waiting:
                case TcpProbeEvent::failed:
                case TcpProbeEvent::cancelled:
                case TcpProbeEvent::timedOut: break;
                }
                std::function<void()> cancel;
                {
                    std::lock_guard guard(attempt->mutex);
                    if (attempt->done) return;
                    attempt->done = true;
                    if (attempt->cancel)
                        cancel = attempt->cancel;
                    else
                        attempt->cancelWanted = true;  // start() has not returned yet
                }
                if (cancel) cancel();
                if (open) {
                    std::lock_guard guard(lock_);
                    probe->open.insert(port);
                }
                {
                    std::lock_guard guard(probe->mutex);
                    --probe->inFlight;
                    --probe->remaining;
                }
                probe->cv.notify_all();
            };
            std::function<void()> cancel = connector_->start(host, port, timeoutSeconds, std::move(onEvent));
            bool cancelNow = false;
            {
                std::lock_guard guard(attempt->mutex);
                attempt->cancel = cancel;
                cancelNow = attempt->cancelWanted;
            }
            if (cancelNow && cancel) cancel();
        }
        std::unique_lock guard(probe->mutex);
        probe->cv.wait(guard, [&] { return probe->remaining == 0; });
    }
    {
        std::lock_guard guard(lock_);
        openCache_.insert(host, probe->open);
        inProgress_.remove(host);
    }
    callSlots->release();
}

std::optional<LANDeviceType> PortScanner::guessTypeFromPorts(const std::set<quint16>& open)
{
    struct Rule {
        LANDeviceType type;
        std::initializer_list<quint16> ports;
    };
    static const Rule rules[] = {
        {LANDeviceType::printer, {9100, 515, 631}},
        {LANDeviceType::tv, {32400, 8009, 8008}},
        {LANDeviceType::mobile, {62078}},
        {LANDeviceType::smartHome, {1883, 8123, 8883}},
        {LANDeviceType::pc, {445, 139, 5000, 5001, 22}},
    };
    if (open.empty()) return std::nullopt;
    for (const Rule& rule : rules)
        for (const quint16 port : rule.ports)
            if (open.count(port)) return rule.type;
    return std::nullopt;
}

std::optional<LANDeviceType> PortScanner::guessType(const QString& ipAddress) const
{
    std::set<quint16> open;
    {
        std::lock_guard guard(lock_);
        const auto it = openCache_.constFind(ipAddress);
        if (it == openCache_.cend()) return std::nullopt;
        open = it.value();
    }
    return guessTypeFromPorts(open);
}

std::optional<std::set<quint16>> PortScanner::openPorts(const QString& host) const
{
    std::lock_guard guard(lock_);
    const auto it = openCache_.constFind(host);
    if (it == openCache_.cend()) return std::nullopt;
    return it.value();
}

bool PortScanner::isProbing(const QString& host) const
{
    std::lock_guard guard(lock_);
    return inProgress_.contains(host);
}

}  // namespace tc
