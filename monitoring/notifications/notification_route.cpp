#include "monitoring/notifications/notification_route.h"

#include "platform/defaults.h"

namespace tc {

QString rawText(NotificationRoute route)
{
    switch (route) {
    case NotificationRoute::apple: return QStringLiteral("apple");
    case NotificationRoute::pellostra: return QStringLiteral("pellostra");
    case NotificationRoute::both: return QStringLiteral("both");
    }
    return QStringLiteral("apple");
}

std::optional<NotificationRoute> notificationRouteFromRawText(const QString& text)
{
    for (NotificationRoute r : {NotificationRoute::apple, NotificationRoute::pellostra, NotificationRoute::both}) {
        if (text == rawText(r)) return r;
    }
    return std::nullopt;
}

NotificationRoute currentNotificationRoute(const UserDefaults& defaults)
{
    const auto stored = defaults.stringValue(QString::fromLatin1(kRouteModeKey));
    if (!stored) return NotificationRoute::apple;
    return notificationRouteFromRawText(*stored).value_or(NotificationRoute::apple);
}

bool includesLocal(NotificationRoute route)
{
    return route == NotificationRoute::apple || route == NotificationRoute::both;
}

bool includesCompanion(NotificationRoute route)
{
    return route == NotificationRoute::pellostra || route == NotificationRoute::both;
}

}  // namespace tc
