#pragma once

// The built-in vendor table: for the prefixes of common makers of home and office network devices, the
// maker's short name and the device type, compiled into the program. Built from the rows on first use
// (thread-safe), never changed afterwards; a vendor-list import does not touch it.

#include "lan/lan_device.h"

#include <QString>

#include <unordered_map>
#include <vector>

namespace tc {

struct BuiltInOUIEntry {
    QString vendor;
    LANDeviceType type = LANDeviceType::unknown;
};

struct QStringStdHash {
    size_t operator()(const QString& s) const noexcept { return qHash(s); }
};

using BuiltInOUITable = std::unordered_map<QString, BuiltInOUIEntry, QStringStdHash>;

// Keyed by "aa:bb:cc" (lower case, padded); looked up by exact key only.
const BuiltInOUITable& builtInOUITable();

// The rows in table order (vendor order of the product's list), for inspection.
struct BuiltInOUIRow {
    QString prefix;
    QString vendor;
    LANDeviceType type = LANDeviceType::unknown;
};
std::vector<BuiltInOUIRow> builtInOUIRows();

// Vendors for which the registry the table was built from had fewer assignments than the row asks for.
struct BuiltInOUIShortfallRow {
    QString vendor;
    LANDeviceType type = LANDeviceType::unknown;
    int missing = 0;
};
std::vector<BuiltInOUIShortfallRow> builtInOUIShortfalls();

// The version of the ieee-data package the table was built from.
QString builtInOUIRegistryVersion();

}  // namespace tc
