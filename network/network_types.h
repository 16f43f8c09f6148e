#pragma once

// The records of a connection pass that the history, the GeoIP lookups and the alerts read. The network
// store fills them; only the fields read here are declared.

#include <QString>

#include <optional>

namespace tc {

// The traffic of one process in one connection pass.
struct ProcessNetworkUsage {
    qint32 pid = 0;
    QString processName;
    qint64 totalBytesIn = 0;   // cumulative bytes received by the process
    qint64 totalBytesOut = 0;  // cumulative bytes sent
    qint64 connectionCount = 0;
};

enum class DestinationCategory { apple, cloud, cdn, developer, social, analytics, unknown };

// "Apple", "Cloud", "CDN", "Developer", "Social", "Analytics", "Other": the words the history stores.
QString destinationCategoryWord(DestinationCategory category);

// One remote host over all processes of a connection pass.
struct AggregatedDestination {
    QString host;
    qint64 connectionCount = 0;
    DestinationCategory category = DestinationCategory::unknown;
    std::optional<QString> countryName;  // from the GeoIP lookup
};

// What the history records of one device on the local network (taken from the LAN sweep's device records).
struct HistoryDevice {
    QString macAddress;  // empty or "(incomplete)" when the neighbour table has no hardware address
    QString ipAddress;
    QString displayName;
};

}  // namespace tc
