#include "lan/device_naming.h"

#include "lan/builtin_oui_table.h"
#include "lan/device_db.h"
#include "lan/port_scanner.h"

namespace tc {

std::optional<OUIVendor> lookupOUIVendor(const QString& hardwareAddress, const DeviceDB& db)
{
    const std::optional<QString> prefix = vendorPrefixOf(hardwareAddress.toLower());
    if (!prefix) return std::nullopt;
    const BuiltInOUITable& table = builtInOUITable();
    if (const auto it = table.find(*prefix); it != table.end()) return OUIVendor{it->second.vendor, it->second.type};
    QString key = *prefix;
    key.remove(u':');
    if (std::optional<QString> vendor = db.vendorForKey(key)) return OUIVendor{*vendor, std::nullopt};
    return std::nullopt;
}

QString displayNameOf(const LANDevice& device, const LANIdentitySources& sources)
{
    if (device.bonjourName && !device.bonjourName->isEmpty()) return *device.bonjourName;
    if (device.hostname) {
        if (const auto rule = sources.db.matchHostnameRule(device.hostname); rule && rule->name) return *rule->name;
        return *device.hostname;
    }
    if (device.resolvedHostname) return *device.resolvedHostname;
    if (const auto vendor = lookupOUIVendor(device.macAddress, sources.db))
        return vendor->vendor + QStringLiteral(" Device");
    return device.ipAddress;
}

LANDeviceType resolvedTypeOf(const LANDevice& device, const LANIdentitySources& sources)
{
    if (device.bonjourType) return *device.bonjourType;
    if (sources.scanner)
        if (const auto guess = sources.scanner->guessType(device.ipAddress)) return *guess;
    const std::optional<OUIVendor> vendor = lookupOUIVendor(device.macAddress, sources.db);
    if (vendor && vendor->type) return *vendor->type;
    QString key = device.ouiPrefix();
    key.remove(u':');
    if (!key.isEmpty())
        if (const auto type = sources.db.typeForOUI(key)) return *type;
    if (vendor)
        if (const auto type = sources.db.typeForVendor(vendor->vendor)) return *type;
    if (device.ipAddress.endsWith(QStringLiteral(".1"))) return LANDeviceType::router;
    const std::optional<QString>& name = device.hostname           ? device.hostname
                                         : device.resolvedHostname ? device.resolvedHostname
                                                                   : device.bonjourName;
    if (const auto rule = sources.db.matchHostnameRule(name.value_or(QString()).toLower())) return rule->type;
    return LANDeviceType::unknown;
}

std::optional<OUIVendor> lookupOUIVendor(const QString& hardwareAddress)
{
    return lookupOUIVendor(hardwareAddress, DeviceDB::shared());
}

QString LANDevice::displayName() const { return displayNameOf(*this, {DeviceDB::shared(), &PortScanner::shared()}); }

LANDeviceType LANDevice::resolvedType() const
{
    return resolvedTypeOf(*this, {DeviceDB::shared(), &PortScanner::shared()});
}

}  // namespace tc
