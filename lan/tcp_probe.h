#pragma once

// The connection facility of the port scanner: one TCP connect attempt with a deadline, reported as
// connection states. Only connects and closes; nothing is ever sent.

#include <QString>

#include <functional>
#include <memory>

namespace tc {

// What an attempt reports. ready: connected. waiting: the peer refused (or the path is waiting). failed:
// any other error. cancelled: the attempt was abandoned. timedOut: the deadline passed first.
// setup and preparing are progress only.
enum class TcpProbeEvent { setup, preparing, ready, waiting, failed, cancelled, timedOut };

class TcpProbeConnector {
public:
    virtual ~TcpProbeConnector();

    // Starts an attempt to connect to the numeric address `host` at `port`, with `timeoutSeconds` allowed.
    // `onEvent` is called with the attempt's events, one at a time (never concurrently for one attempt), from
    // any thread and possibly before start() returns; it gets timedOut when the deadline passes first.
    // Returns a function that abandons the attempt at once (closing its socket); callable from any thread,
    // also from inside onEvent, any number of times.
    virtual std::function<void()> start(const QString& host, quint16 port, double timeoutSeconds,
                                        std::function<void(TcpProbeEvent)> onEvent) = 0;
};

// The real facility on Linux: non-blocking connect() on sockets watched by one epoll thread
// ("tesmir.portscan") with a deadline per attempt; the outcome comes from SO_ERROR (0: ready, connection
// refused: waiting, anything else: failed). Each attempt delivers exactly one terminal event. Hosts that are
// not numeric IPv4 or IPv6 addresses are reported failed at once without any lookup. One per process,
// made on first use (thread-safe) and never released.
std::shared_ptr<TcpProbeConnector> sharedEpollTcpProbeConnector();

}  // namespace tc
