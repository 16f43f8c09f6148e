#include "telemetry/linux/network_collector.h"

#include "platform/path_text.h"

#include <QFile>

#include <cmath>
#include <set>

#include <sys/stat.h>

namespace tc {

std::optional<InterfaceTotals> parseProcNetDev(const QByteArray& text,
                                               const std::function<bool(const QString&)>& isSkipped)
{
    std::set<QString> seen;
    InterfaceTotals totals;
    bool anyLine = false;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.contains('|')) continue;
        const QString name = QString::fromUtf8(line.left(colon).trimmed());
        // A long counter may follow the ":" directly.
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (name.isEmpty() || fields.size() < 9) continue;
        bool okIn = false, okOut = false;
        const double received = double(fields[0].toULongLong(&okIn));
        const double sent = double(fields[8].toULongLong(&okOut));
        if (!okIn || !okOut) continue;
        anyLine = true;
        if (!seen.insert(name).second || isSkipped(name)) continue;
        totals.received += received;
        totals.sent += sent;
    }
    if (!anyLine) return std::nullopt;
    return totals;
}

namespace {

// The interfaces that hold a usable default route, from the kernel's IPv4 and IPv6 route tables.
std::set<QString> defaultRouteInterfaces(const LinuxRoots& roots)
{
    std::set<QString> out;
    constexpr unsigned kRouteUp = 0x1, kRouteReject = 0x200;
    if (const auto v4 = readSmallRegularFile(roots.proc + QStringLiteral("/net/route"))) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        for (const QByteArray& line : v4->split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 8 || f[1] != "00000000" || f[7] != "00000000") continue;
            bool ok = false;
            const uint flags = f[3].toUInt(&ok, 16);
            if (ok && (flags & kRouteUp) && !(flags & kRouteReject)) out.insert(QString::fromUtf8(f[0]));
        }
    }
    if (const auto v6 = readSmallRegularFile(roots.proc + QStringLiteral("/net/ipv6_route"))) {
        // destination prefix source prefix next-hop metric refcount use flags iface
        for (const QByteArray& line : v6->split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 10 || f[0] != QByteArray(32, '0') || f[1] != "00") continue;
            bool ok = false;
            const uint flags = f[8].toUInt(&ok, 16);
            if (ok && (flags & kRouteUp) && !(flags & kRouteReject)) out.insert(QString::fromUtf8(f[9]));
        }
    }
    return out;
}

}  // namespace

std::optional<InterfaceTotals> readInterfaceTotals(const LinuxRoots& roots)
{
    const auto text = readSmallRegularFile(roots.proc + QStringLiteral("/net/dev"));
    if (!text) return std::nullopt;
    auto usableName = [](const QString& name) {
        // Never a real interface name; refuse to build a path from it.
        return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
    };
    auto isLoopback = [&](const QString& name) {
        const auto flags =
            readSmallRegularFile(roots.sys + QStringLiteral("/class/net/") + name + QStringLiteral("/flags"));
        if (flags) {
            bool ok = false;
            const uint value = flags->trimmed().toUInt(&ok, 0);
            if (ok) return (value & 0x8u) != 0;  // IFF_LOOPBACK
        }
        return name == QStringLiteral("lo");
    };
    // Bridges, veth pairs, tun/tap and other virtual devices carry traffic that a physical
    // interface counts as well; only interfaces backed by a device are summed. A machine that shows
    // no such interface at all (a container) counts what crosses its default route, else every
    // interface but loopback and the ports of a bridge or bond.
    auto has = [&](const QString& name, const char* entry) {
        struct stat st {};
        const QByteArray link =
            pathBytes(roots.sys + QStringLiteral("/class/net/") + name + QLatin1Char('/') + QLatin1String(entry));
        return ::stat(link.constData(), &st) == 0;
    };
    auto isPhysical = [&](const QString& name) { return has(name, "device"); };
    bool anyPhysical = false;
    parseProcNetDev(*text, [&](const QString& name) {
        anyPhysical = anyPhysical || (usableName(name) && !isLoopback(name) && isPhysical(name));
        return true;
    });
    std::set<QString> uplinks;
    if (!anyPhysical) {
        for (const QString& name : defaultRouteInterfaces(roots))
            if (usableName(name) && !isLoopback(name)) uplinks.insert(name);
    }
    return parseProcNetDev(*text, [&](const QString& name) {
        if (!usableName(name) || isLoopback(name)) return true;
        if (anyPhysical) return !isPhysical(name);
        if (!uplinks.empty()) return uplinks.count(name) == 0;
        return has(name, "master");
    });
}

NetworkTelemetry networkRateStep(NetworkRateState& state, const std::optional<InterfaceTotals>& totals,
                                 const QDateTime& now, std::chrono::nanoseconds monotonicNow)
{
    NetworkTelemetry t;
    if (!totals) return t;
    const NetworkRateState::Sample sample{now, monotonicNow, totals->received, totals->sent};
    if (!state.lastNetworkSample) {
        state.lastNetworkSample = sample;
        return t;
    }
    const auto& last = *state.lastNetworkSample;
    const double elapsed = std::chrono::duration<double>(monotonicNow - last.monotonic).count();
    const double interval = std::max(1.0, std::isfinite(elapsed) ? elapsed : 1.0);
    auto rate = [&](double now, double before) {
        const double r = (now - before) / interval;
        return (std::isfinite(r) && r > 0) ? r : 0.0;
    };
    const double down = rate(totals->received, last.receivedBytes);
    const double up = rate(totals->sent, last.sentBytes);
    state.peakDownRate = std::max(state.peakDownRate, down);
    state.peakUpRate = std::max(state.peakUpRate, up);
    state.lastNetworkSample = sample;
    t.downRateBytesPerSec = down;
    t.upRateBytesPerSec = up;
    t.totalReceivedBytes = totals->received;
    t.totalSentBytes = totals->sent;
    t.peakDownRate = state.peakDownRate;
    t.peakUpRate = state.peakUpRate;
    return t;
}

}  // namespace tc
