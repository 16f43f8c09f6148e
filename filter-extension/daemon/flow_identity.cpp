#include "filter-extension/daemon/flow_identity.h"

#include <QHostAddress>

#include <cstring>
#include <netinet/in.h>

namespace tc::filter {

std::size_t FlowKeyHash::operator()(const FlowKey& k) const
{
    std::size_t h = std::size_t(k.family) * 1315423911u ^ std::size_t(k.protocol);
    auto mix = [&h](std::uint64_t v) {
        h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    for (std::size_t i = 0; i < 16; i += 8) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, k.source.data() + i, 8);
        std::memcpy(&b, k.destination.data() + i, 8);
        mix(a);
        mix(b);
    }
    mix((std::uint64_t(k.sourcePort) << 16) | k.destinationPort);
    return h;
}

namespace {

bool hasPorts(std::uint8_t protocol)
{
    return protocol == IPPROTO_TCP || protocol == IPPROTO_UDP || protocol == IPPROTO_UDPLITE ||
           protocol == IPPROTO_SCTP;
}

void readPorts(FlowKey& key, const std::uint8_t* l4, std::size_t left)
{
    if (hasPorts(key.protocol) && left >= 4) {
        key.sourcePort = std::uint16_t((l4[0] << 8) | l4[1]);
        key.destinationPort = std::uint16_t((l4[2] << 8) | l4[3]);
        return;
    }
    // An echo request: type, code, checksum, identifier.
    const bool echo = (key.protocol == IPPROTO_ICMP && left >= 6 && l4[0] == 8) ||
                      (key.protocol == IPPROTO_ICMPV6 && left >= 6 && l4[0] == 128);
    if (echo) key.sourcePort = std::uint16_t((l4[4] << 8) | l4[5]);
}

}  // namespace

std::optional<FlowKey> parsePacket(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < 1) return std::nullopt;
    FlowKey key;
    const int version = data[0] >> 4;
    if (version == 4) {
        if (size < 20) return std::nullopt;
        const std::size_t ihl = std::size_t(data[0] & 0x0f) * 4;
        if (ihl < 20 || ihl > size) return std::nullopt;
        key.family = AF_INET;
        key.protocol = data[9];
        std::memcpy(key.source.data(), data + 12, 4);
        std::memcpy(key.destination.data(), data + 16, 4);
        const bool laterFragment = ((data[6] & 0x1f) | data[7]) != 0;
        if (!laterFragment) readPorts(key, data + ihl, size - ihl);
        return key;
    }
    if (version == 6) {
        if (size < 40) return std::nullopt;
        key.family = AF_INET6;
        std::memcpy(key.source.data(), data + 8, 16);
        std::memcpy(key.destination.data(), data + 24, 16);
        // Walk the extension headers to the transport header.
        std::uint8_t next = data[6];
        std::size_t offset = 40;
        for (int hops = 0; hops < 8; ++hops) {
            if (next == 0 || next == 43 || next == 60) {  // hop-by-hop, routing, destination options
                if (offset + 2 > size) break;
                const std::uint8_t following = data[offset];
                offset += (std::size_t(data[offset + 1]) + 1) * 8;
                next = following;
            } else if (next == 44) {  // fragment
                if (offset + 8 > size) break;
                const bool laterFragment = ((data[offset + 2] << 8 | data[offset + 3]) & 0xfff8) != 0;
                next = data[offset];
                offset += 8;
                if (laterFragment) {
                    key.protocol = next;
                    return key;
                }
            } else {
                break;
            }
        }
        key.protocol = next;
        if (offset <= size) readPorts(key, data + offset, size - offset);
        return key;
    }
    return std::nullopt;
}

QString remoteHostText(const FlowKey& key)
{
    if (key.family == AF_INET) {
        quint32 v = 0;
        std::memcpy(&v, key.destination.data(), 4);
        return QHostAddress(ntohl(v)).toString();
    }
    Q_IPV6ADDR raw;
    std::memcpy(raw.c, key.destination.data(), 16);
    QHostAddress address(raw);
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) return QHostAddress(v4).toString();
    address.setScopeId({});
    return address.toString();
}

QString appNameFromExecutablePath(const QString& path)
{
    QString p = path;
    const qsizetype bundle = p.indexOf(QLatin1String(".app/"));
    if (bundle >= 0) p = p.left(bundle);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

}  // namespace tc::filter
