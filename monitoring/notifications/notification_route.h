#pragma once

// Where notifications go: local desktop notifications ("apple"), the companion notifier ("pellostra") or
// both. Kept as its raw text under "notifications.routeMode"; absent, another type or any other text
// (compared case-sensitively) means apple.

#include <QString>

#include <optional>

namespace tc {

class UserDefaults;

enum class NotificationRoute { apple, pellostra, both };

QString rawText(NotificationRoute route);
std::optional<NotificationRoute> notificationRouteFromRawText(const QString& text);

inline constexpr const char* kRouteModeKey = "notifications.routeMode";

// Reads the route afresh from `defaults` (nothing cached).
NotificationRoute currentNotificationRoute(const UserDefaults& defaults);
// True for apple and both.
bool includesLocal(NotificationRoute route);
// True for pellostra and both.
bool includesCompanion(NotificationRoute route);

}  // namespace tc
