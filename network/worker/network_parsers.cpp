#include "network/worker/network_parsers.h"

#include "core/logger.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace tc {

namespace {

const QLatin1Char kNewline('\n');

QStringList splitLines(const QString& text) { return text.split(kNewline); }

// Pieces between blanks (spaces and tabs), empty ones dropped.
QStringList words(const QString& line)
{
    static const QRegularExpression& blanks = *new QRegularExpression(QStringLiteral("[ \\t]+"));
    return line.split(blanks, Qt::SkipEmptyParts);
}

}  // namespace

bool isSkippedIPv4Neighbour(const QString& ip)
{
    return ip.startsWith(QLatin1String("224.")) || ip.startsWith(QLatin1String("239.")) ||
           ip == QLatin1String("127.0.0.1") || ip == QLatin1String("255.255.255.255");
}

const QStringList& otherPlatformLinkKinds()
{
    static const QStringList& list =
        *new QStringList{QStringLiteral("utun"), QStringLiteral("awdl"), QStringLiteral("llw"), QStringLiteral("ipsec"),
                         QStringLiteral("ppp"),  QStringLiteral("gif"),  QStringLiteral("stf")};
    return list;
}

QStringList defaultInterfaceExclusions()
{
    QStringList list = otherPlatformLinkKinds();
    list << QStringLiteral("tun") << QStringLiteral("tap") << QStringLiteral("wg") << QStringLiteral("docker")
         << QStringLiteral("br-") << QStringLiteral("veth") << QStringLiteral("virbr");
    return list;
}

bool isExcludedInterface(const QString& name, const QStringList& exclusions)
{
    return std::any_of(exclusions.begin(), exclusions.end(),
                       [&](const QString& prefix) { return name.startsWith(prefix); });
}

std::vector<LANDevice> parseProcNetArp(const QString& text, const QStringList& exclusions)
{
    constexpr unsigned kCompleteFlag = 0x2;  // ATF_COM
    std::vector<LANDevice> out;
    const QStringList lines = splitLines(text);
    for (qsizetype i = 1; i < lines.size(); ++i) {  // line 0 is the header
        const QStringList f = words(lines.at(i));
        if (f.size() < 6) continue;
        const QString& ip = f.at(0);
        bool ok = false;
        const unsigned flags = f.at(2).toUInt(&ok, 16);
        if (!ok || !(flags & kCompleteFlag)) continue;
        const QString& mac = f.at(3);
        if (mac.isEmpty() || normalizeMAC(mac) == QLatin1String("00:00:00:00:00:00")) continue;
        const QString& iface = f.at(5);
        if (iface == QLatin1String("lo") || isExcludedInterface(iface, exclusions)) continue;
        if (!parseIPv4(ip) || isSkippedIPv4Neighbour(ip)) continue;
        LANDevice device;
        device.ipAddress = ip;
        device.macAddress = mac;
        device.interface = iface;
        out.push_back(std::move(device));
    }
    return out;
}

std::optional<QString> parseProcNetRoute(const QString& text)
{
    const std::optional<DefaultRoute> route = parseDefaultRoute(text);
    if (!route) return std::nullopt;
    return route->gateway;
}

std::optional<DefaultRoute> parseDefaultRoute(const QString& text)
{
    constexpr unsigned kUp = 0x1;       // RTF_UP
    constexpr unsigned kGateway = 0x2;  // RTF_GATEWAY
    std::optional<DefaultRoute> best;
    qint64 bestMetric = 0;
    const QStringList lines = splitLines(text);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = words(lines.at(i));
        if (f.size() < 8) continue;
        bool okDest = false, okGw = false, okFlags = false, okMetric = false, okMask = false;
        const quint32 dest = f.at(1).toUInt(&okDest, 16);
        const quint32 gateway = f.at(2).toUInt(&okGw, 16);
        const unsigned flags = f.at(3).toUInt(&okFlags, 16);
        const qint64 metric = f.at(6).toLongLong(&okMetric, 10);
        const quint32 mask = f.at(7).toUInt(&okMask, 16);
        if (!okDest || !okGw || !okFlags || !okMetric || !okMask) continue;
        if (dest != 0 || mask != 0 || (flags & (kUp | kGateway)) != (kUp | kGateway) || gateway == 0) continue;
        if (best && metric >= bestMetric) continue;
        // The kernel prints the address as the host-order number of its network-order bytes.
        in_addr addr{};
        std::memcpy(&addr.s_addr, &gateway, sizeof gateway);
        best = DefaultRoute{f.at(0), dottedIPv4(addr)};
        bestMetric = metric;
    }
    return best;
}

std::vector<NDPEntry> parseIpNeighShow(const QString& text, const QStringList& exclusions)
{
    std::vector<NDPEntry> out;
    for (const QString& line : splitLines(text)) {
        const QStringList f = words(line);
        if (f.size() < 3) continue;
        QString address = f.at(0);
        const qsizetype zone = address.indexOf(QLatin1Char('%'));
        if (zone >= 0) address = address.left(zone);
        QString iface;
        QString mac;
        bool unusable = false;
        for (qsizetype i = 1; i < f.size(); ++i) {
            if (f.at(i) == QLatin1String("dev") && i + 1 < f.size())
                iface = f.at(++i);
            else if (f.at(i) == QLatin1String("lladdr") && i + 1 < f.size())
                mac = f.at(++i);
            else if (f.at(i) == QLatin1String("INCOMPLETE") || f.at(i) == QLatin1String("FAILED"))
                unusable = true;
        }
        if (unusable || mac.isEmpty() || iface.isEmpty()) continue;
        if (iface == QLatin1String("lo") || isExcludedInterface(iface, exclusions)) continue;
        if (address.isEmpty() || address.toLower().startsWith(QLatin1String("ff")) ||
            !address.contains(QLatin1Char(':')))
            continue;
        out.push_back(NDPEntry{address, normalizeMAC(mac), iface});
    }
    return out;
}

QString normalizeMAC(const QString& mac)
{
    QStringList out;
    for (const QString& piece : mac.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        bool ok = false;
        uint value = piece.toUInt(&ok, 16);
        if (!ok || value > 255 || piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-'))) value = 0;
        out << QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return out.join(QLatin1Char(':'));
}

namespace {

std::vector<qint64> addressNumbers(const QString& address)
{
    std::vector<qint64> out;
    for (const QString& piece : address.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok, 10);
        if (ok) out.push_back(value);
    }
    return out;
}

}  // namespace

bool ipAddressPrecedes(const LANDevice& a, const LANDevice& b)
{
    const std::vector<qint64> x = addressNumbers(a.ipAddress);
    const std::vector<qint64> y = addressNumbers(b.ipAddress);
    const size_t common = std::min(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
        if (x[i] != y[i]) return x[i] < y[i];
    }
    return false;
}

QString dottedIPv4(const in_addr& address)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &address.s_addr, 4);
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

int netmaskPrefixLength(const QString& netmask)
{
    std::vector<unsigned> numbers;
    for (const QString& piece : netmask.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const unsigned value = piece.toUInt(&ok, 10);
        if (ok && value <= 255) numbers.push_back(value);
    }
    if (numbers.size() != 4) return 24;
    int bits = 0;
    for (unsigned n : numbers) bits += __builtin_popcount(n);
    return bits;
}

std::optional<quint32> parseIPv4(const QString& address)
{
    std::vector<quint64> numbers;
    for (const QString& piece : address.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint64 value = piece.toULongLong(&ok, 10);
        if (ok && !piece.startsWith(QLatin1Char('+')) && !piece.startsWith(QLatin1Char('-'))) numbers.push_back(value);
    }
    if (numbers.size() != 4) return std::nullopt;
    for (quint64 n : numbers) {
        if (n > 255) return std::nullopt;
    }
    return quint32((numbers[0] << 24) | (numbers[1] << 16) | (numbers[2] << 8) | numbers[3]);
}

namespace {

QString printIPv4(quint32 value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xff)
        .arg((value >> 8) & 0xff)
        .arg(value & 0xff);
}

}  // namespace

QStringList sweepTargets(const QString& address, int prefix, int cap)
{
    const std::optional<quint32> value = parseIPv4(address);
    if (!value) return {};
    const int p = std::clamp(prefix, 0, 32);
    QStringList out;
    if (p <= 30) {
        const quint32 mask = p == 0 ? 0u : quint32(0xffffffffu << (32 - p));
        const quint32 network = *value & mask;
        const quint32 broadcast = *value | ~mask;
        const quint64 hosts = quint64(broadcast) - quint64(network) - 1;
        if (hosts <= quint64(std::max(cap, 0))) {
            for (quint64 v = quint64(network) + 1; v < broadcast; ++v) out << printIPv4(quint32(v));
            return out;
        }
    }
    TesmirLogger::shared().info(LogCategory::network,
                                QStringLiteral("Subnet too large for full sweep, limiting to local /24"),
                                LogMetadata{{QStringLiteral("prefix"), QString::number(p)}});
    const quint32 base = *value & 0xffffff00u;
    for (quint32 last = 1; last <= 254; ++last) out << printIPv4(base | last);
    return out;
}

}  // namespace tc
