#pragma once

// The network worker: gathers the raw network picture for the network store. Three operations (the
// connections pass, the LAN pass and the ping sweep) that the store runs one at a time on the worker's
// serial queue; each blocks the thread it runs on, never the main thread. None fails: a source that gives
// nothing makes the result hold less.

#include "lan/lan_device.h"
#include "network/network_types.h"
#include "network/worker/network_shell.h"
#include "network/worker/network_sources.h"

#include <QDateTime>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tc {

class Clock;
class TesmirLogger;

struct NetworkWorkerServices {
    std::shared_ptr<NetworkShell> shell;
    std::shared_ptr<ConnectionSource> connections;
    std::shared_ptr<NeighbourSource> neighbours;
    std::shared_ptr<LanEnrichment> enrichment;
    DestinationLookups lookups;
    // Whether a file exists (the fast sweep tool).
    std::function<bool(const QString&)> fileExists;
    const Clock* clock = nullptr;
    TesmirLogger* logger = nullptr;

    // The Linux sources, the process-wide lookups, the system clock and the shared logger.
    static NetworkWorkerServices system();
};

class NetworkWorker {
public:
    static constexpr int kTopTalkers = 20;
    static constexpr int kDestinations = 50;
    static constexpr int kSweepCap = 1024;
    static constexpr double kSweepSpacingSeconds = 30.0;
    static constexpr const char* kFpingPath = "/usr/bin/fping";
    static constexpr const char* kFpingCommand = "/usr/bin/fping -a -q 2>/dev/null";
    static constexpr const char* kPingCommand = "xargs -P 32 -I {} ping -c 1 -W 1 {} >/dev/null 2>&1";

    explicit NetworkWorker(NetworkWorkerServices services);

    NetworkConnectionData fetchConnections();
    LANDiscoveryData fetchLANDevices();
    // Pings every address of each local IPv4 network (at most kSweepCap each), so the neighbour tables fill.
    // `isCancelled` (may be empty) is asked before each network and while the pings run: once true, the
    // running pings are stopped, no further network is swept, and the sweep does not count as the last one
    // (the next is not held back by the spacing). False when it was cancelled.
    bool pingSweep(const ShellCancelProbe& isCancelled = {});

    // The IPv4 devices with the IPv6 neighbours merged in, then the IPv6-only devices.
    std::vector<LANDevice> mergeNDPNeighbours(std::vector<LANDevice> devices);
    std::optional<QString> localIPAddress();
    // The sorted, enriched IPv4 neighbours.
    std::vector<LANDevice> readARPTable();

    std::optional<QDateTime> lastPingSweep() const { return lastPingSweep_; }

private:
    struct Sample {
        qint64 bytesIn = 0;
        qint64 bytesOut = 0;
        QDateTime timestamp;
    };

    NetworkWorkerServices services_;
    std::map<qint32, Sample> previousSample_;
    QSet<QString> knownDestinations_;
    std::optional<QDateTime> lastPingSweep_;
};

// Bytes per second between two counter readings: 0 for elapsed <= 0, a counter that went down, or a
// difference that does not fit in 64 bits.
double counterRate(qint64 now, qint64 before, double elapsedSeconds);

// idle below 0.01 MiB/s, normal below 1, active below 10, else highTraffic.
NetworkConnectionState connectionStateFor(double totalDownRate, double totalUpRate);

// Each device gets the IPv6 list of its normalised MAC (the key is added to `matched`); the printed MAC stays.
std::vector<LANDevice> attachIPv6Addresses(std::vector<LANDevice> devices,
                                           const std::map<QString, QStringList>& neighbours, QSet<QString>& matched);

}  // namespace tc
