#pragma once

// Readers of the Linux network sources' output (/proc/net/arp, /proc/net/route, "ip -6 neigh show"), the records
// they give and the small address helpers of the network worker. The other system's tools have their readers in
// network/worker/nettop_lsof_arp_ndp_parsers.h; output of one family is never given to the other's reader. All
// pure; lines that do not fit are skipped one by one.

#include "lan/lan_device.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct in_addr;

namespace tc {

// The cumulative counters of one process.
struct ProcessBytes {
    QString name;  // the executable's file name (never the name a process gives itself)
    qint64 bytesIn = 0;
    qint64 bytesOut = 0;
    int sharedSockets = 0;  // sockets it holds that other processes hold too (each counted once, for its maker)
};

// The remote end of one connected socket.
struct ConnectionInfo {
    QString remoteHost;  // an IPv4 or IPv6 address without brackets
    qint64 remotePort = 0;
};

// One complete IPv6 neighbour.
struct NDPEntry {
    QString ipv6;  // without its zone suffix, letter case as printed
    QString mac;   // normalised
    QString interface;
};

// One usable IPv4 address of a local interface.
struct LocalInterface {
    QString name;
    QString ipv4;
    QString netmask;  // dotted; empty when the interface has none
};

// Interface-name prefixes that never count as the local network: the tunnel and link kinds of the other
// platform, then this platform's tunnels, bridges and virtual links.
QStringList defaultInterfaceExclusions();
// True when `name` begins with one of the prefixes.
bool isExcludedInterface(const QString& name, const QStringList& exclusions);
// The other platform's tunnel and link kinds (the first prefixes of defaultInterfaceExclusions).
const QStringList& otherPlatformLinkKinds();
// Neighbour addresses never listed: multicast (224.*, 239.*), 127.0.0.1 and 255.255.255.255.
bool isSkippedIPv4Neighbour(const QString& ip);

// --- Linux sources -------------------------------------------------------------------------------------

// /proc/net/arp: complete entries (flag ATF_COM set, a hardware address other than all zeros) not on "lo"
// or an excluded interface, without the multicast (224.*, 239.*), 127.0.0.1 and 255.255.255.255 entries.
std::vector<LANDevice> parseProcNetArp(const QString& text, const QStringList& exclusions);
// /proc/net/route: the default route with the lowest metric (its interface and dotted gateway).
struct DefaultRoute {
    QString interface;
    QString gateway;
};
std::optional<DefaultRoute> parseDefaultRoute(const QString& text);
// Its gateway; none without a default route.
std::optional<QString> parseProcNetRoute(const QString& text);
// "ip -6 neigh show": entries with a link-layer address (no INCOMPLETE or FAILED), not on "lo" or an
// excluded interface, not multicast.
std::vector<NDPEntry> parseIpNeighShow(const QString& text, const QStringList& exclusions);

// --- helpers -------------------------------------------------------------------------------------------

// Pieces between ":" (empty ones dropped), each read as one hexadecimal byte (0 when not one), printed as
// two lower-case digits, joined by ":".
QString normalizeMAC(const QString& mac);
// Numeric order of dotted addresses: the first differing number decides; otherwise false.
bool ipAddressPrecedes(const LANDevice& a, const LANDevice& b);
// The four bytes of an IPv4 address in network order, "a.b.c.d".
QString dottedIPv4(const in_addr& address);
// Set bits of a four-number netmask; 24 for anything else.
int netmaskPrefixLength(const QString& netmask);
// "a.b.c.d" with four numbers 0..255 (empty pieces dropped); none otherwise.
std::optional<quint32> parseIPv4(const QString& address);
// The addresses of the subnet (all hosts when the prefix is at most 30 and the subnet holds at most `cap`
// hosts), else the own /24 (.1 to .254, with an INFO line). Ascending.
QStringList sweepTargets(const QString& address, int prefix, int cap);

}  // namespace tc
