#pragma once

// The shown name, vendor and type of a LAN device, computed at every read from the record, the built-in
// vendor table, the device database and the port scanner's results. Nothing is cached; callable from any
// thread. The LANDevice members and lookupOUIVendor use the shared database and scanner; these forms take
// them explicitly.

#include "lan/lan_device.h"

namespace tc {

class DeviceDB;
class PortScanner;

struct LANIdentitySources {
    const DeviceDB& db;
    const PortScanner* scanner = nullptr;  // none: no port guess
};

std::optional<OUIVendor> lookupOUIVendor(const QString& hardwareAddress, const DeviceDB& db);
QString displayNameOf(const LANDevice& device, const LANIdentitySources& sources);
LANDeviceType resolvedTypeOf(const LANDevice& device, const LANIdentitySources& sources);

}  // namespace tc
