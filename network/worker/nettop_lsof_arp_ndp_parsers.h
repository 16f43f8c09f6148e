#pragma once

// Readers of the output of the other system's network tools: nettop, lsof, arp -a, ndp -an and its route
// pipeline. Pure functions on captured text, tested on fixture text; this system's sources are read by
// network/worker/network_parsers.h and never fed to these readers. Lines that do not fit are skipped one by one.

#include "network/worker/network_parsers.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tc {

// "nettop -P -L 1 -J bytes_in,bytes_out": "name.pid,in,out," lines; a later line for a pid replaces an earlier.
std::map<qint32, ProcessBytes> parseNettopOutput(const QString& text);
// "lsof -i -n -P": the remote ends of each process's connections, in line order.
std::map<qint32, std::vector<ConnectionInfo>> parseLsofOutput(const QString& text);
// "arp -a": devices with ipAddress, macAddress (as printed), hostname and interface; unsorted.
std::vector<LANDevice> parseArpOutput(const QString& text);
// "ndp -an": complete entries in the tool's order.
std::vector<NDPEntry> parseNdpOutput(const QString& text);
// The route pipeline's output: trimmed; none when nothing is left.
std::optional<QString> parseGatewayOutput(const QString& text);

}  // namespace tc
