#pragma once

// The records of one connection pass (traffic per process, remote endpoints, one aggregate per remote
// host, the overall traffic state) and the small operations that give them meaning: the destination
// categoriser, the builder of a pass's destinations and the display helpers of the network screens.

#include "network/geo/geoip_service.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tc {

enum class NetworkConnectionState { idle, normal, active, highTraffic };

// "Idle", "Normal", "Active", "High Traffic".
QString networkConnectionStateLabel(NetworkConnectionState state);

// `apple` is the platform vendor's infrastructure: on Linux the distributions' archives, mirrors and security
// updates and the software stores (Debian, Ubuntu and Snap, Flathub, Fedora, ...). The name is the stored key.
enum class DestinationCategory { apple, cloud, cdn, developer, social, analytics, unknown };

// The English name, which exports write: "Distro & stores", "Cloud", "CDN", "Developer", "Social", "Analytics",
// "Other".
QString destinationCategoryLabel(DestinationCategory category);
// The written form the history stores: "Apple" for the platform vendor's category (kept for the rows already
// stored), else the English name. Exports write the English name of the stored word (destinationCategoryLabelOfWord).
QString destinationCategoryWord(DestinationCategory category);
// The English name of a stored word; a word of no category is given as it is.
QString destinationCategoryLabelOfWord(const QString& word);
// The name the screen and the notifications show, in the interface language ("CDN" in every language).
QString destinationCategoryShownLabel(DestinationCategory category);
// The shown name of a stored word; a word of no category is shown as it is.
QString destinationCategoryShownLabelOfWord(const QString& word);

// One remote endpoint of one process in one pass. Equal and hashed by host and port only.
struct NetworkDestination {
    QUuid id = QUuid::createUuid();
    QString host;
    qint64 port = 0;
    qint64 connectionCount = 0;
    qint64 bytesTransferred = 0;
    bool isKnown = false;

    friend bool operator==(const NetworkDestination& a, const NetworkDestination& b)
    {
        return a.host == b.host && a.port == b.port;
    }
};
size_t qHash(const NetworkDestination& destination, size_t seed = 0) noexcept;

// The traffic of one process in one connection pass.
struct ProcessNetworkUsage {
    QUuid id = QUuid::createUuid();
    qint32 pid = 0;
    QString processName;
    std::optional<QString> bundleIdentifier;
    double bytesInPerSec = 0;
    double bytesOutPerSec = 0;
    qint64 totalBytesIn = 0;   // cumulative bytes received by the process
    qint64 totalBytesOut = 0;  // cumulative bytes sent
    qint64 connectionCount = 0;
    // Sockets it holds that other processes hold too: each socket's bytes count once, for the process that made
    // it.
    int sharedSockets = 0;
    std::vector<NetworkDestination> destinations;
};

// One remote host over all processes of a connection pass.
struct AggregatedDestination {
    QUuid id = QUuid::createUuid();
    QString host;
    qint64 totalBytes = 0;
    qint64 connectionCount = 0;
    QStringList processes;
    bool isNew = false;
    DestinationCategory category = DestinationCategory::unknown;
    std::optional<QString> countryCode;
    std::optional<QString> countryName;  // from the GeoIP lookup
    std::optional<QString> asnOrg;
    std::optional<QString> resolvedHost;

    // The resolved name when present and not empty; otherwise the host, cut before its only ":" when it
    // has exactly one (an address with a port).
    QString displayHost() const;
    // Country name and network owner joined by " · " (each when present); none without either.
    std::optional<QString> geoSummary() const;
};

// The result of one connection pass.
struct NetworkConnectionData {
    std::vector<ProcessNetworkUsage> topTalkers;
    std::vector<AggregatedDestination> allDestinations;
    std::vector<AggregatedDestination> newDestinations;
    NetworkConnectionState state = NetworkConnectionState::idle;
    double totalDownRate = 0;
    double totalUpRate = 0;
    QDateTime timestamp;

    // No talkers or destinations, state idle, rates 0, stamped when first used. Thread-safe.
    static const NetworkConnectionData& empty();
};

// The category of a remote host: the network owner's keywords first, then the host name's.
DestinationCategory categorizeDestination(const QString& host, const std::optional<QString>& asnOrg);

// The per-host tally of a pass: total bytes, connection count and the names of the processes.
struct DestinationTally {
    qint64 bytes = 0;
    qint64 connectionCount = 0;
    QSet<QString> processNames;
};

// What the builder looks up for a host; the defaults ask the process-wide reverse-DNS cache and GeoIP service.
struct DestinationLookups {
    std::function<std::optional<QString>(const QString&)> cachedReverseName;
    std::function<std::optional<GeoInfo>(const QString&)> geo;
    static DestinationLookups system();
};

// One destination per tally entry (in the map's order) with the cached reverse name, the GeoIP fields
// and the category. Never starts a lookup.
std::vector<AggregatedDestination> buildAggregatedDestinations(const std::map<QString, DestinationTally>& tally,
                                                               const DestinationLookups& lookups);

// "%.1f MB/s" from 1,048,576 bytes/s, else "%.0f KB/s" from 1024, else "%.0f B/s" (units of 1024).
QString formatByteRate(double bytesPerSecond);

// The shown name of a well-known system process ("systemd-resolved" is "DNS resolver"), in the interface language,
// also under the kernel's 15-byte short name; any other name (a program's own) unchanged.
QString friendlyProcessName(const QString& processName);

// What the history records of one device on the local network (taken from the LAN pass's device records).
struct HistoryDevice {
    QString macAddress;  // empty or "(incomplete)" when the neighbour table has no hardware address
    QString ipAddress;
    QString displayName;
};

}  // namespace tc
