#include "ui/screens/network/network_sheet_model.h"

#include "core/l10n.h"
#include "ui/screens/network/model/network_model.h"
#include "ui/screens/network/network_history_model.h"

namespace tc::netsheet {

QString typeLabel(LANDeviceType type) { return deviceTypeLabel(type); }

std::optional<QString> openPortsText(const std::optional<std::set<quint16>>& ports)
{
    if (!ports || ports->empty()) return std::nullopt;
    QStringList parts;
    for (quint16 p : *ports) parts << QString::number(p);  // a std::set is ascending
    return parts.join(QStringLiteral(", "));
}

DeviceSheetModel deviceSheetModel(const LANDevice& device, const DeviceLookups& lookups,
                                  const std::optional<PresenceRecord>& presence, const QLocale& locale)
{
    DeviceSheetModel m;
    m.title = lookups.displayName ? lookups.displayName(device) : device.displayName();
    const LANDeviceType type = lookups.type ? lookups.type(device) : device.resolvedType();
    m.rows.push_back({L10n::string(QStringLiteral("net.drill.type")), typeLabel(type)});
    m.rows.push_back({QStringLiteral("IP"), device.ipAddress});
    m.rows.push_back({QStringLiteral("MAC"), device.macAddress});
    if (lookups.vendor)
        if (auto vendor = lookups.vendor(device.macAddress))
            m.rows.push_back({L10n::string(QStringLiteral("net.drill.vendor")), *vendor});
    m.ipv6 = device.ipv6Addresses;
    if (lookups.openPorts)
        if (auto ports = openPortsText(lookups.openPorts(device.ipAddress)))
            m.lateRows.push_back({L10n::string(QStringLiteral("net.drill.openPorts")), *ports});
    if (presence) {
        m.lateRows.push_back({L10n::string(QStringLiteral("net.drill.firstSeen")),
                              nethistory::abbreviatedDateTime(presence->firstSeen, locale)});
        m.lateRows.push_back({L10n::string(QStringLiteral("net.drill.lastSeen")),
                              nethistory::abbreviatedDateTime(presence->lastSeen, locale)});
    }
    return m;
}

std::optional<double> chartValue(const AppTrafficPoint& point)
{
    const auto total = nethistory::totalBytes(point.bytesIn, point.bytesOut);
    if (!total) return std::nullopt;
    return static_cast<double>(*total);
}

QString destinationSubtitle(const std::optional<GeoInfo>& geo)
{
    if (!geo) return {};
    QStringList parts;
    if (geo->countryName && !geo->countryName->isEmpty()) parts << *geo->countryName;
    if (geo->asnOrg && !geo->asnOrg->isEmpty()) parts << *geo->asnOrg;
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> portText(qint64 port)
{
    if (port < 1) return std::nullopt;
    return QStringLiteral(":") + QString::number(port);
}

std::vector<DestinationRow> destinationRows(const std::vector<NetworkDestination>& destinations,
                                            const std::function<std::optional<GeoInfo>(const QString&)>& lookup)
{
    std::vector<DestinationRow> rows;
    rows.reserve(destinations.size());
    for (const NetworkDestination& d : destinations) {
        const std::optional<GeoInfo> geo = lookup ? lookup(d.host) : std::nullopt;
        DestinationRow row{d.host, destinationSubtitle(geo), std::nullopt, portText(d.port)};
        if (!row.subtitle.isEmpty() && geo && geo->countryCode) row.flag = nethistory::flagEmoji(*geo->countryCode);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tc::netsheet
