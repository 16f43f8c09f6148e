#include "lan/lan_device.h"

#include <mutex>

namespace tc {

QString rawValue(LANDeviceType type)
{
    switch (type) {
    case LANDeviceType::router: return QStringLiteral("router");
    case LANDeviceType::apple: return QStringLiteral("apple");
    case LANDeviceType::smartHome: return QStringLiteral("smartHome");
    case LANDeviceType::gaming: return QStringLiteral("gaming");
    case LANDeviceType::tv: return QStringLiteral("tv");
    case LANDeviceType::printer: return QStringLiteral("printer");
    case LANDeviceType::mobile: return QStringLiteral("mobile");
    case LANDeviceType::pc: return QStringLiteral("pc");
    case LANDeviceType::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

std::optional<LANDeviceType> lanDeviceTypeFromRaw(const QString& raw)
{
    for (LANDeviceType type : kAllLANDeviceTypes)
        if (rawValue(type) == raw) return type;
    return std::nullopt;
}

std::optional<QString> vendorPrefixOf(const QString& hardwareAddress)
{
    const QStringList pieces = hardwareAddress.split(u':', Qt::SkipEmptyParts);
    if (pieces.size() < 3) return std::nullopt;
    QStringList first;
    for (int i = 0; i < 3; ++i) {
        const QString& piece = pieces.at(i);
        first.append(piece.size() == 1 ? QStringLiteral("0") + piece : piece);
    }
    return first.join(u':');
}

QString LANDevice::ouiPrefix() const { return vendorPrefixOf(macAddress).value_or(QString()); }

size_t qHash(const LANDevice& device, size_t seed) noexcept
{
    return qHashMulti(seed, device.ipAddress, device.macAddress);
}

const LANDiscoveryData& LANDiscoveryData::empty()
{
    static const LANDiscoveryData value{{}, std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc()};
    return value;
}

}  // namespace tc
