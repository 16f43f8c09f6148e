#include "telemetry/smc/smc_protocol.h"

#include <bit>
#include <cmath>

namespace tc {

SMCTransport::~SMCTransport() = default;

quint32 smcCode(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    quint32 code = 0;
    for (int i = 0; i < 4; ++i) {
        const quint32 byte = i < utf8.size() ? static_cast<quint8>(utf8[i]) : 0;
        code |= byte << (8 * (3 - i));
    }
    return code;
}

QString smcText(quint32 code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<quint8>((code >> shift) & 0xFF);
        if (byte != 0) text.append(QChar(char16_t(byte)));
    }
    return text;
}

namespace {

std::optional<qint16> signed16(const std::vector<quint8>& b)
{
    if (b.size() < 2) return std::nullopt;
    return static_cast<qint16>(static_cast<quint16>((b[0] << 8) | b[1]));
}

}  // namespace

std::optional<double> decodeSMCValue(const std::vector<quint8>& bytes, const QString& type)
{
    auto fixedPoint = [&](double divisor) -> std::optional<double> {
        const auto raw = signed16(bytes);
        if (!raw) return std::nullopt;
        return *raw / divisor;
    };
    if (type == QStringLiteral("sp78")) return fixedPoint(256);
    if (type == QStringLiteral("sp87")) return fixedPoint(128);
    if (type == QStringLiteral("sp96")) return fixedPoint(64);
    if (type == QStringLiteral("spa5")) return fixedPoint(32);
    if (type == QStringLiteral("spb4")) return fixedPoint(16);
    if (type == QStringLiteral("flt ") || type == QStringLiteral("flt")) {
        if (bytes.size() < 4) return std::nullopt;
        const quint32 raw =
            quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
        const double value = std::bit_cast<float>(raw);
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    }
    if (type == QStringLiteral("ui8 ") || type == QStringLiteral("ui8")) {
        if (bytes.empty()) return std::nullopt;
        return double(bytes[0]);
    }
    if (type == QStringLiteral("si8 ") || type == QStringLiteral("si8")) {
        if (bytes.empty()) return std::nullopt;
        return double(static_cast<qint8>(bytes[0]));
    }
    if (type == QStringLiteral("ui16")) {
        if (bytes.size() < 2) return std::nullopt;
        return double((bytes[0] << 8) | bytes[1]);
    }
    if (type == QStringLiteral("si16")) {
        const auto raw = signed16(bytes);
        if (!raw) return std::nullopt;
        return double(*raw);
    }
    return fixedPoint(256);
}

}  // namespace tc
