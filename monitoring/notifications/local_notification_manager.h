#pragma once

// The one gateway to the desktop's notification service: whether notifications can be shown, and
// posting one at once with a title, a body, the default sound and the caller's identifier (a later post
// with the same identifier replaces the earlier one). Main thread.

#include "monitoring/notifications/notification_senders.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tc {

class DesktopNotifying;
class TesmirLogger;

class LocalNotificationManager : public QObject, public LocalNotificationPosting {
    Q_OBJECT
public:
    // `notifier` and `logger` must outlive the manager.
    LocalNotificationManager(DesktopNotifying& notifier, TesmirLogger& logger, QObject* parent = nullptr);
    ~LocalNotificationManager() override;

    // The manager of the run: the notification service on the session bus and the shared logger.
    static LocalNotificationManager& shared();

    // done(true) when a notification server is running or can be started on the user's bus; false
    // otherwise. Never asks the user. Answers on the main thread.
    void isAuthorized(std::function<void(bool)> done);

    // Returns at once; does not test the authorisation first. A refusal (an error reply, no user bus)
    // logs ERROR "Failed to post local notification" with "error_type" and "error_description".
    void post(const QString& title, const QString& body, const QString& identifier) override;

private:
    DesktopNotifying& notifier_;
    TesmirLogger& logger_;
};

}  // namespace tc
