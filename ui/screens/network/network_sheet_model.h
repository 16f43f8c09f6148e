#pragma once

// The two network detail sheets worked out without widgets: the device sheet's rows and the application
// sheet's chart values and destination rows.

#include "lan/lan_device.h"
#include "network/geo/geoip_service.h"
#include "network/history/network_history_database.h"
#include "network/network_types.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace tc::netsheet {

// The device type's label, as deviceTypeLabel() of the network model gives it.
QString typeLabel(LANDeviceType type);
// The open ports ascending, joined by ", "; nothing for no set or an empty one.
std::optional<QString> openPortsText(const std::optional<std::set<quint16>>& ports);

struct InfoRow {
    QString label;
    QString value;
    bool operator==(const InfoRow&) const = default;
};

struct DeviceSheetModel {
    QString title;                  // the display name
    std::vector<InfoRow> rows;      // type, IP, MAC, vendor when known
    QStringList ipv6;               // stored order; empty: no IPv6 block
    std::vector<InfoRow> lateRows;  // open ports when any, first and last seen when the history knows the MAC
};

// What reads the machine's caches for a device sheet (replaced in tests).
struct DeviceLookups {
    std::function<QString(const LANDevice&)> displayName;  // default LANDevice::displayName
    std::function<LANDeviceType(const LANDevice&)> type;   // default LANDevice::resolvedType
    std::function<std::optional<QString>(const QString& mac)> vendor;
    std::function<std::optional<std::set<quint16>>(const QString& ip)> openPorts;
};

DeviceSheetModel deviceSheetModel(const LANDevice& device, const DeviceLookups& lookups,
                                  const std::optional<PresenceRecord>& presence, const QLocale& locale);

// The height of one hour's bar (bytesIn + bytesOut as a floating-point number); nothing when the sum
// overflows.
std::optional<double> chartValue(const AppTrafficPoint& point);

// Country name and network owner joined by " · ", those present; "" without a lookup answer.
QString destinationSubtitle(const std::optional<GeoInfo>& geo);
// ":" + the port for a port of 1 or more; nothing otherwise.
std::optional<QString> portText(qint64 port);

struct DestinationRow {
    QString host;
    QString subtitle;
    std::optional<QString> flag;  // only with a subtitle
    std::optional<QString> port;

    bool operator==(const DestinationRow&) const = default;
};

// One row per destination of the snapshot, in its order.
std::vector<DestinationRow> destinationRows(const std::vector<NetworkDestination>& destinations,
                                            const std::function<std::optional<GeoInfo>(const QString&)>& lookup);

}  // namespace tc::netsheet
