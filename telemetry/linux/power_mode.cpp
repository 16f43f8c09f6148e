#include "telemetry/linux/power_mode.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace tc {

PowerMode powerModeFromProfile(const QString& activeProfile)
{
    if (activeProfile == QStringLiteral("power-saver")) return PowerMode::lowPower;
    if (activeProfile == QStringLiteral("performance")) return PowerMode::highPerformance;
    return PowerMode::balanced;
}

std::optional<QString> readActivePowerProfile()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return std::nullopt;
    // The daemon answers under its newer and its older name; ask the newer one first.
    const struct {
        const char* service;
        const char* path;
    } names[] = {{"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
                 {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"}};
    for (const auto& name : names) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(name.service), QString::fromLatin1(name.path),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QString::fromLatin1(name.service) << QStringLiteral("ActiveProfile");
        const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
        const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
        if (value.typeId() == QMetaType::QString) return value.toString();
    }
    return std::nullopt;
}

PowerMode readPowerMode()
{
    const auto profile = readActivePowerProfile();
    return profile ? powerModeFromProfile(*profile) : PowerMode::balanced;
}

}  // namespace tc
