#pragma once

// The value records of LAN discovery: the device types, one neighbour on the local network and the
// result of one LAN pass. A record holds only facts; its shown name, vendor and type are computed on
// every read (device_naming.cpp), so later knowledge changes what an existing record shows.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace tc {

// Nine cases in this order; the raw value is the case name.
enum class LANDeviceType { router, apple, smartHome, gaming, tv, printer, mobile, pc, unknown };

inline constexpr std::array<LANDeviceType, 9> kAllLANDeviceTypes{
    LANDeviceType::router,  LANDeviceType::apple,  LANDeviceType::smartHome, LANDeviceType::gaming, LANDeviceType::tv,
    LANDeviceType::printer, LANDeviceType::mobile, LANDeviceType::pc,        LANDeviceType::unknown};

QString rawValue(LANDeviceType type);
// Exact, case-sensitive: any other text ("Router", the empty text) gives no type, never `unknown`.
std::optional<LANDeviceType> lanDeviceTypeFromRaw(const QString& raw);

// The vendor prefix of a hardware address: split at ":", empty pieces dropped; with fewer than three
// pieces there is none; otherwise the first three, a one-character piece padded with "0", joined by ":".
// Longer pieces are kept as they are. The letter case is not changed.
std::optional<QString> vendorPrefixOf(const QString& hardwareAddress);

// One neighbour on the local network. Equal and hashed by ipAddress, then macAddress; the rest (id,
// names, hints, IPv6 addresses) plays no part.
struct LANDevice {
    QUuid id = QUuid::createUuid();
    QString ipAddress;
    QString macAddress;
    std::optional<QString> hostname;
    QString interface;
    bool isIncomplete = false;
    std::optional<QString> bonjourName;
    std::optional<LANDeviceType> bonjourType;
    std::optional<QString> resolvedHostname;
    QStringList ipv6Addresses;

    // The vendor prefix of macAddress in its own letter case, or the empty text.
    QString ouiPrefix() const;

    // The shown name and type, computed at every read from the record, the built-in vendor table, the
    // device database and the port scanner's results. Callable from any thread.
    QString displayName() const;
    LANDeviceType resolvedType() const;

    friend bool operator==(const LANDevice& a, const LANDevice& b)
    {
        return a.ipAddress == b.ipAddress && a.macAddress == b.macAddress;
    }
};

size_t qHash(const LANDevice& device, size_t seed = 0) noexcept;

// The result of one LAN pass.
struct LANDiscoveryData {
    std::vector<LANDevice> devices;
    std::optional<QString> localIP;
    std::optional<QString> gatewayIP;
    QDateTime timestamp;

    // The shared empty result: no devices, no addresses, stamped when first used. Thread-safe.
    static const LANDiscoveryData& empty();
};

// A vendor found for a hardware address: the built-in table gives a type with it, the device database's
// vendor list none.
struct OUIVendor {
    QString vendor;
    std::optional<LANDeviceType> type;
    friend bool operator==(const OUIVendor&, const OUIVendor&) = default;
};

// The vendor of a hardware address: lower-cased, its vendor prefix looked up in the built-in table first,
// then (colons removed) in the device database's vendor list. Callable from any thread.
std::optional<OUIVendor> lookupOUIVendor(const QString& hardwareAddress);

}  // namespace tc

template <> struct std::hash<tc::LANDevice> {
    size_t operator()(const tc::LANDevice& device) const noexcept { return tc::qHash(device); }
};
