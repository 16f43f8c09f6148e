#include "network/worker/network_worker.h"

#include "core/logger.h"
#include "network/worker/network_shell.h"
#include "platform/clock.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tc {

NetworkWorkerServices NetworkWorkerServices::system()
{
    NetworkWorkerServices s;
    s.logger = &TesmirLogger::shared();
    s.shell = std::make_shared<SystemNetworkShell>(*s.logger);
    s.connections = std::make_shared<LinuxConnectionSource>();
    s.neighbours = std::make_shared<LinuxNeighbourSource>(s.shell);
    s.enrichment = std::make_shared<SystemLanEnrichment>();
    s.lookups = DestinationLookups::system();
    s.fileExists = [](const QString& path) { return QFileInfo::exists(path); };
    s.clock = &Clock::system();
    return s;
}

NetworkWorker::NetworkWorker(NetworkWorkerServices services) : services_(std::move(services)) {}

double counterRate(qint64 now, qint64 before, double elapsedSeconds)
{
    if (!(elapsedSeconds > 0)) return 0;
    qint64 difference = 0;
    if (__builtin_sub_overflow(now, before, &difference) || difference < 0) return 0;
    const double rate = double(difference) / elapsedSeconds;
    return std::isfinite(rate) ? rate : 0;
}

NetworkConnectionState connectionStateFor(double totalDownRate, double totalUpRate)
{
    const double m = (totalDownRate + totalUpRate) / 1048576.0;
    if (m < 0.01) return NetworkConnectionState::idle;
    if (m < 1) return NetworkConnectionState::normal;
    if (m < 10) return NetworkConnectionState::active;
    return NetworkConnectionState::highTraffic;
}

NetworkConnectionData NetworkWorker::fetchConnections()
{
    TesmirLogger& log = *services_.logger;
    log.debug(LogCategory::network, QStringLiteral("Fetching connection data"));
    const std::map<qint32, ProcessBytes> counters = services_.connections->sampleProcessBytes();
    const std::map<qint32, std::vector<ConnectionInfo>> connections = services_.connections->listConnections();
    std::map<QString, DestinationTally> tally;
    std::vector<ProcessNetworkUsage> records;
    const QDateTime sampleTime = services_.clock->now();

    for (const auto& [pid, bytes] : counters) {
        double inRate = 0;
        double outRate = 0;
        if (const auto previous = previousSample_.find(pid); previous != previousSample_.end()) {
            const double elapsed = double(previous->second.timestamp.msecsTo(sampleTime)) / 1000.0;
            inRate = counterRate(bytes.bytesIn, previous->second.bytesIn, elapsed);
            outRate = counterRate(bytes.bytesOut, previous->second.bytesOut, elapsed);
        }
        previousSample_[pid] = Sample{bytes.bytesIn, bytes.bytesOut, sampleTime};

        std::vector<NetworkDestination> destinations;
        const auto own = connections.find(pid);
        if (own != connections.end()) {
            for (const ConnectionInfo& c : own->second) {
                NetworkDestination d;
                d.host = c.remoteHost;
                d.port = c.remotePort;
                d.connectionCount = 1;
                d.bytesTransferred = 0;
                d.isKnown = knownDestinations_.contains(c.remoteHost);
                destinations.push_back(std::move(d));
                DestinationTally& entry = tally[c.remoteHost];
                entry.connectionCount += 1;
                entry.processNames.insert(bytes.name);
                knownDestinations_.insert(c.remoteHost);
            }
        }
        if (inRate > 0 || outRate > 0 || bytes.bytesIn > 0 || bytes.bytesOut > 0 || !destinations.empty() ||
            bytes.sharedSockets > 0) {
            ProcessNetworkUsage usage;
            usage.pid = pid;
            usage.processName = bytes.name;
            usage.bytesInPerSec = inRate;
            usage.bytesOutPerSec = outRate;
            usage.totalBytesIn = bytes.bytesIn;
            usage.totalBytesOut = bytes.bytesOut;
            usage.connectionCount = qint64(destinations.size());
            usage.sharedSockets = bytes.sharedSockets;
            usage.destinations = std::move(destinations);
            records.push_back(std::move(usage));
        }
    }

    std::stable_sort(records.begin(), records.end(), [](const ProcessNetworkUsage& a, const ProcessNetworkUsage& b) {
        return a.bytesInPerSec + a.bytesOutPerSec > b.bytesInPerSec + b.bytesOutPerSec;
    });
    std::vector<AggregatedDestination> destinations = buildAggregatedDestinations(tally, services_.lookups);
    std::stable_sort(destinations.begin(), destinations.end(),
                     [](const AggregatedDestination& a, const AggregatedDestination& b) {
                         return a.connectionCount > b.connectionCount;
                     });

    QStringList unnamed;
    for (const AggregatedDestination& d : destinations) {
        if (!d.resolvedHost) unnamed << d.host;
    }
    if (!unnamed.isEmpty()) services_.enrichment->resolveNames(unnamed);

    double down = 0;
    double up = 0;
    for (const ProcessNetworkUsage& p : records) {
        down += p.bytesInPerSec;
        up += p.bytesOutPerSec;
    }
    const NetworkConnectionState state = connectionStateFor(down, up);
    log.debug(LogCategory::network, QStringLiteral("Connection data fetched"),
              LogMetadata{{QStringLiteral("talkers"), QString::number(records.size())},
                          {QStringLiteral("destinations"), QString::number(destinations.size())},
                          {QStringLiteral("state"), networkConnectionStateLabel(state)}});

    NetworkConnectionData data;
    if (records.size() > size_t(kTopTalkers)) records.resize(kTopTalkers);
    if (destinations.size() > size_t(kDestinations)) destinations.resize(kDestinations);
    data.topTalkers = std::move(records);
    data.allDestinations = std::move(destinations);
    data.state = state;
    data.totalDownRate = down;
    data.totalUpRate = up;
    data.timestamp = services_.clock->now();
    return data;
}

std::optional<QString> NetworkWorker::localIPAddress()
{
    const std::vector<LocalInterface> interfaces = services_.neighbours->localInterfaces();
    if (interfaces.empty()) return std::nullopt;
    for (const QString& preferred : services_.neighbours->preferredInterfaces()) {
        for (const LocalInterface& i : interfaces) {
            if (i.name == preferred) return i.ipv4;
        }
    }
    return interfaces.front().ipv4;
}

std::vector<LANDevice> NetworkWorker::readARPTable()
{
    std::vector<LANDevice> devices = services_.neighbours->ipv4Neighbours();
    for (LANDevice& device : devices) {
        device.isIncomplete = false;
        device.ipv6Addresses.clear();
        const std::optional<BonjourBrowser::Info> info = services_.enrichment->bonjourInfo(device.ipAddress);
        device.bonjourName = info ? info->name : std::nullopt;
        device.bonjourType = info ? info->type : std::nullopt;
        device.resolvedHostname = services_.enrichment->cachedReverseName(device.ipAddress);
    }
    std::stable_sort(devices.begin(), devices.end(), ipAddressPrecedes);
    return devices;
}

std::vector<LANDevice> attachIPv6Addresses(std::vector<LANDevice> devices,
                                           const std::map<QString, QStringList>& neighbours, QSet<QString>& matched)
{
    for (LANDevice& device : devices) {
        const QString key = normalizeMAC(device.macAddress);
        const auto it = neighbours.find(key);
        if (it == neighbours.end()) continue;
        matched.insert(key);
        device.ipv6Addresses = it->second;
    }
    return devices;
}

std::vector<LANDevice> NetworkWorker::mergeNDPNeighbours(std::vector<LANDevice> devices)
{
    const std::vector<NDPEntry> entries = services_.neighbours->ipv6Neighbours();
    if (entries.empty()) return devices;
    std::map<QString, QStringList> byMac;
    std::map<QString, QString> interfaceOf;
    for (const NDPEntry& entry : entries) {
        QStringList& list = byMac[entry.mac];
        if (!list.contains(entry.ipv6)) {
            if (entry.ipv6.toLower().startsWith(QLatin1String("fe80")))
                list.append(entry.ipv6);
            else
                list.prepend(entry.ipv6);
        }
        interfaceOf.try_emplace(entry.mac, entry.interface);
    }
    QSet<QString> matched;
    devices = attachIPv6Addresses(std::move(devices), byMac, matched);
    for (const auto& [mac, list] : byMac) {
        if (matched.contains(mac) || list.isEmpty()) continue;
        LANDevice device;
        device.ipAddress = list.first();
        device.macAddress = mac;
        const auto iface = interfaceOf.find(mac);
        device.interface = iface != interfaceOf.end() ? iface->second : QStringLiteral("unknown");
        const std::optional<BonjourBrowser::Info> info = services_.enrichment->bonjourInfo(device.ipAddress);
        device.bonjourName = info ? info->name : std::nullopt;
        device.bonjourType = info ? info->type : std::nullopt;
        device.ipv6Addresses = list.mid(1);
        devices.push_back(std::move(device));
    }
    return devices;
}

LANDiscoveryData NetworkWorker::fetchLANDevices()
{
    TesmirLogger& log = *services_.logger;
    log.debug(LogCategory::network, QStringLiteral("Fetching LAN devices"));
    const std::optional<QString> localIP = localIPAddress();
    const std::optional<QString> gateway = services_.neighbours->defaultGateway();
    std::vector<LANDevice> devices = mergeNDPNeighbours(readARPTable());

    QStringList addresses;
    QStringList unnamed;
    for (const LANDevice& d : devices) {
        addresses << d.ipAddress;
        if (!d.hostname && !d.bonjourName && !d.resolvedHostname) unnamed << d.ipAddress;
    }
    services_.enrichment->probeHosts(addresses, 0.6);
    if (!unnamed.isEmpty()) services_.enrichment->resolveNames(unnamed);

    const QString nil = QStringLiteral("nil");
    log.debug(LogCategory::network, QStringLiteral("LAN devices fetched"),
              LogMetadata{{QStringLiteral("localIP"), localIP.value_or(nil)},
                          {QStringLiteral("gateway"), gateway.value_or(nil)},
                          {QStringLiteral("deviceCount"), QString::number(devices.size())}});
    LANDiscoveryData data;
    data.devices = std::move(devices);
    data.localIP = localIP;
    data.gatewayIP = gateway;
    data.timestamp = services_.clock->now();
    return data;
}

bool NetworkWorker::pingSweep(const ShellCancelProbe& isCancelled)
{
    TesmirLogger& log = *services_.logger;
    const auto cancelled = [&isCancelled] { return isCancelled && isCancelled(); };
    if (cancelled()) return false;
    const std::vector<LocalInterface> interfaces = services_.neighbours->localInterfaces();
    if (interfaces.empty()) return true;
    const QDateTime now = services_.clock->now();
    if (lastPingSweep_ && double(lastPingSweep_->msecsTo(now)) / 1000.0 < kSweepSpacingSeconds) {
        log.debug(LogCategory::network, QStringLiteral("Skipping ping sweep - too recent"));
        return true;
    }
    const std::optional<QDateTime> previousSweep = lastPingSweep_;
    lastPingSweep_ = now;
    const bool fping = services_.fileExists && services_.fileExists(QString::fromLatin1(kFpingPath));
    for (const LocalInterface& i : interfaces) {
        if (cancelled()) break;
        const int prefix = netmaskPrefixLength(i.netmask);
        if (prefix >= 31) {
            // Such an address has no neighbours on a local link: nothing to sweep.
            log.info(LogCategory::network, QStringLiteral("Skipping ping sweep of a point-to-point address"),
                     LogMetadata{{QStringLiteral("interface"), i.name},
                                 {QStringLiteral("prefix"), QString::number(prefix)}});
            continue;
        }
        const QStringList targets = sweepTargets(i.ipv4, prefix, kSweepCap);
        if (targets.isEmpty()) continue;
        log.info(LogCategory::network, QStringLiteral("Starting LAN ping sweep"),
                 LogMetadata{{QStringLiteral("interface"), i.name},
                             {QStringLiteral("ip"), i.ipv4},
                             {QStringLiteral("prefix"), QString::number(prefix)},
                             {QStringLiteral("targets"), QString::number(targets.size())}});
        // The addresses travel on standard input only, never inside the command line.
        const QString input = targets.join(QLatin1Char('\n'));
        if (fping)
            services_.shell->run(QString::fromLatin1(kFpingCommand), input, 20.0, isCancelled);
        else
            services_.shell->run(QString::fromLatin1(kPingCommand), input, 25.0, isCancelled);
    }
    if (cancelled()) {
        lastPingSweep_ = previousSweep;
        log.info(LogCategory::network, QStringLiteral("LAN ping sweep cancelled"));
        return false;
    }
    log.info(LogCategory::network, QStringLiteral("LAN ping sweep completed"));
    return true;
}

}  // namespace tc
