#pragma once

// The two delivery paths as the alert engine (and every other sender) sees them.

#include <QString>

#include <optional>

namespace tc {

// Local desktop notifications (LocalNotificationManager).
class LocalNotificationPosting {
public:
    virtual ~LocalNotificationPosting();
    // Shows the notification at once; returns at once; failures are logged, never reported.
    virtual void post(const QString& title, const QString& body, const QString& identifier) = 0;
};

// The companion notifier (PellostraNotificationClient).
class CompanionNotifying {
public:
    virtual ~CompanionNotifying();
    // Hands the notification to the companion; returns at once; failures are logged, never reported.
    virtual void send(const QString& title, const QString& body, const QString& level,
                      const std::optional<QString>& deeplink) = 0;
};

}  // namespace tc
