#pragma once

// Reverse DNS: host names for IP addresses through the system resolver, every answer (also "no name")
// remembered in one process-wide cache for the rest of the run. Lookups run on a bounded pool of threads;
// an address whose lookup still runs is never submitted again; a lookup that outlives its wait still
// stores its outcome. Names are stored exactly as the resolver returns them (a trailing dot is kept).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tc {

// The system part of one lookup: the host name registered for a numeric address text, or none when the
// text is not a numeric address or no name is registered. Blocking.
using ReverseLookupFunction = std::function<std::optional<QString>(const QString& address)>;

// getaddrinfo(AI_NUMERICHOST, any family) then getnameinfo(NI_NAMEREQD) into a 1025-byte buffer.
std::optional<QString> systemReverseLookup(const QString& address);

class ReverseDNSResolver {
public:
    static constexpr int kLookupThreads = 12;

    explicit ReverseDNSResolver(ReverseLookupFunction lookup = systemReverseLookup, int lookupThreads = kLookupThreads);
    ~ReverseDNSResolver();
    ReverseDNSResolver(const ReverseDNSResolver&) = delete;
    ReverseDNSResolver& operator=(const ReverseDNSResolver&) = delete;

    // The process-wide resolver (system lookups), made on first use and never released.
    static ReverseDNSResolver& shared();

    // Looks up every listed address without a cache entry, waiting for at most `concurrencyLimit` of them
    // at a time and for each at most `timeoutSeconds`; returns when each has finished or given up. Blocks
    // the calling thread: on the main thread it hands the batch to a background thread and returns at once.
    void resolveNames(const QStringList& addresses, int concurrencyLimit, double timeoutSeconds);

    // Starts a lookup of the address (unless it is cached or already running) and waits for it at most
    // `timeoutSeconds`: the cached name when it finished in time, none otherwise.
    std::optional<QString> resolveName(const QString& address, double timeoutSeconds);

    // The blocking lookup on the calling thread: a cached outcome is returned without looking up; otherwise
    // the outcome (none for a failure, an empty answer or the address itself) is stored and returned.
    std::optional<QString> reverseLookup(const QString& address);

    // The cached name; none when the address has no entry or its entry has no name. Never looks up.
    std::optional<QString> cachedName(const QString& address) const;
    // True when the address has an entry (with or without a name).
    bool isResolved(const QString& address) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The name cached by the process-wide resolver; never starts a lookup.
std::optional<QString> cachedReverseDNSName(const QString& address);

}  // namespace tc
