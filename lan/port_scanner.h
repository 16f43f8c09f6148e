#pragma once

// The port scanner: short TCP connections to 17 well-known ports of each LAN host, once per host and run;
// the open ports stay cached for the rest of the run and give a device-type guess. Probing never blocks
// its caller. The type also carries the reverse-DNS operations (reverse_dns.h), which share none of this
// state.

#include "lan/lan_device.h"
#include "lan/tcp_probe.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace tc {

struct PortScanCallSlots;

class PortScanner {
public:
    // Tried in this order.
    static constexpr std::array<quint16, 17> kProbePorts{22,   80,   443,  139,  445,  515,  631,   9100, 554,
                                                         5000, 5001, 8080, 8009, 8123, 1883, 32400, 62078};
    static constexpr int kHostsPerCall = 8;
    static constexpr int kAttemptsPerHost = 6;

    explicit PortScanner(std::shared_ptr<TcpProbeConnector> connector);
    PortScanner(const PortScanner&) = delete;
    PortScanner& operator=(const PortScanner&) = delete;

    // The one scanner of the process (real connector), made on first use and never released.
    static PortScanner& shared();

    // Schedules a probe of every host text not empty, not cached and not being probed, at most 8 hosts of
    // this call and 6 attempts per host at a time, each attempt allowed `timeoutSeconds`. Returns at once;
    // each host's open ports appear in the cache when its probe ends. A host text that is not a numeric IPv4
    // or IPv6 address is not connected to (no name lookup): it gets an empty open set.
    void probeHost(const QStringList& hosts, double timeoutSeconds);

    // The type guessed from the cached open ports; none when not probed yet, still probing, nothing open or
    // no rule met. Never probes.
    std::optional<LANDeviceType> guessType(const QString& ipAddress) const;

    // The cached open ports of a host (ascending); none when its probe has not finished.
    std::optional<std::set<quint16>> openPorts(const QString& host) const;
    bool isProbing(const QString& host) const;

    // The guess rules on a set of open ports, in order: printer (9100, 515, 631), tv (32400, 8009, 8008),
    // mobile (62078), smartHome (1883, 8123, 8883), pc (445, 139, 5000, 5001, 22).
    static std::optional<LANDeviceType> guessTypeFromPorts(const std::set<quint16>& open);

    // The reverse-DNS operations (see reverse_dns.h); they use the process-wide resolver.
    static void resolveNames(const QStringList& addresses, int concurrencyLimit, double timeoutSeconds);
    static std::optional<QString> resolveName(const QString& address, double timeoutSeconds);
    static std::optional<QString> reverseLookup(const QString& address);

private:
    struct HostProbe;
    void probePorts(const QString& host, std::shared_ptr<PortScanCallSlots> callSlots, double timeoutSeconds);

    std::shared_ptr<TcpProbeConnector> connector_;
    mutable std::mutex lock_;
    QHash<QString, std::set<quint16>> openCache_;
    QSet<QString> inProgress_;
};

}  // namespace tc
