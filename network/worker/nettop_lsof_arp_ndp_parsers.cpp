#include "network/worker/nettop_lsof_arp_ndp_parsers.h"

#include <QLatin1Char>

namespace tc {

namespace {

QStringList outputLines(const QString& text) { return text.split(QLatin1Char('\n')); }

// A decimal 64-bit integer with an optional sign; 0 when not one.
qint64 decimalFieldOrZero(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

std::optional<qint32> decimalField32(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return qint32(value);
}

QString withoutOuterBlanks(QString text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

}  // namespace

std::map<qint32, ProcessBytes> parseNettopOutput(const QString& text)
{
    std::map<qint32, ProcessBytes> out;
    for (const QString& line : outputLines(text)) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(','))) continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 3) continue;
        const qint64 bytesIn = decimalFieldOrZero(fields.at(1));
        const qint64 bytesOut = decimalFieldOrZero(fields.at(2));
        const QString& first = fields.at(0);
        const qsizetype dot = first.lastIndexOf(QLatin1Char('.'));
        if (dot < 0) continue;
        const std::optional<qint32> pid = decimalField32(first.mid(dot + 1));
        if (!pid) continue;
        out[*pid] = ProcessBytes{first.left(dot), bytesIn, bytesOut};
    }
    return out;
}

std::map<qint32, std::vector<ConnectionInfo>> parseLsofOutput(const QString& text)
{
    std::map<qint32, std::vector<ConnectionInfo>> out;
    for (const QString& line : outputLines(text)) {
        if (line.startsWith(QLatin1String("COMMAND"))) continue;
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() <= 8) continue;
        if (pieces.at(1).isEmpty()) continue;
        const std::optional<qint32> pid = decimalField32(pieces.at(1));
        if (!pid) continue;
        const QLatin1String arrow("->");
        if (!line.contains(QLatin1String("ESTABLISHED")) && !line.contains(arrow)) continue;
        const auto piece =
            std::find_if(pieces.begin(), pieces.end(), [&](const QString& p) { return p.contains(arrow); });
        if (piece == pieces.end()) continue;
        QString remote = piece->mid(piece->indexOf(arrow) + 2);
        remote.remove(QStringLiteral("(ESTABLISHED)"));
        remote.remove(QLatin1Char('('));
        remote.remove(QLatin1Char(')'));
        remote = withoutOuterBlanks(remote);
        if (remote.startsWith(QLatin1String("127.")) || remote.startsWith(QLatin1String("::1")) ||
            remote.startsWith(QLatin1String("fe80")) || remote.startsWith(QLatin1String("[fe80")))
            continue;
        ConnectionInfo info;
        const qsizetype colon = remote.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            info.remoteHost = remote.left(colon);
            info.remotePort = decimalFieldOrZero(remote.mid(colon + 1));
        } else {
            info.remoteHost = remote;
        }
        info.remoteHost.remove(QLatin1Char('['));
        info.remoteHost.remove(QLatin1Char(']'));
        out[*pid].push_back(info);
    }
    return out;
}

std::vector<LANDevice> parseArpOutput(const QString& text)
{
    std::vector<LANDevice> out;
    for (const QString& line : outputLines(text)) {
        if (line.isEmpty()) continue;
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype close = line.indexOf(QLatin1Char(')'));
        if (open < 0 || close < 0 || close <= open) continue;
        const QString ip = line.mid(open + 1, close - open - 1);
        if (isSkippedIPv4Neighbour(ip)) continue;
        const QString name = line.left(open).trimmed();
        const qsizetype at = line.indexOf(QLatin1String(" at "));
        if (at < 0) continue;
        const QString afterAt = line.mid(at + 4);
        const qsizetype on = afterAt.indexOf(QLatin1String(" on "));
        if (on < 0) continue;
        const QString mac = afterAt.left(on);
        if (mac == QLatin1String("(incomplete)")) continue;
        const QString afterOn = line.mid(line.indexOf(QLatin1String(" on ")) + 4);
        const QStringList ifacePieces = afterOn.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        LANDevice device;
        device.ipAddress = ip;
        device.macAddress = mac;
        if (name != QLatin1String("?")) device.hostname = name;
        device.interface = ifacePieces.isEmpty() ? QStringLiteral("unknown") : ifacePieces.first();
        out.push_back(std::move(device));
    }
    return out;
}

std::vector<NDPEntry> parseNdpOutput(const QString& text)
{
    std::vector<NDPEntry> out;
    for (const QString& line : outputLines(text)) {
        if (line.isEmpty() || line.startsWith(QLatin1String("Neighbor"))) continue;
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() < 3) continue;
        if (pieces.at(1) == QLatin1String("(incomplete)")) continue;
        const QString& iface = pieces.at(2);
        if (iface == QLatin1String("lo0") || isExcludedInterface(iface, otherPlatformLinkKinds())) continue;
        QString address = pieces.at(0);
        const qsizetype zone = address.indexOf(QLatin1Char('%'));
        if (zone >= 0) address = address.left(zone);
        if (address.isEmpty() || address.toLower().startsWith(QLatin1String("ff"))) continue;
        out.push_back(NDPEntry{address, normalizeMAC(pieces.at(1)), iface});
    }
    return out;
}

std::optional<QString> parseGatewayOutput(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace tc
