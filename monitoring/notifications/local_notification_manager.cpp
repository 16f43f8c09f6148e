#include "monitoring/notifications/local_notification_manager.h"

#include "core/logger.h"
#include "platform/desktop_notifications.h"

#include <QDBusConnection>

namespace tc {

LocalNotificationPosting::~LocalNotificationPosting() = default;
CompanionNotifying::~CompanionNotifying() = default;

LocalNotificationManager::LocalNotificationManager(DesktopNotifying& notifier, TesmirLogger& logger, QObject* parent)
    : QObject(parent), notifier_(notifier), logger_(logger)
{}

LocalNotificationManager::~LocalNotificationManager() = default;

LocalNotificationManager& LocalNotificationManager::shared()
{
    static DBusDesktopNotifier* notifier = new DBusDesktopNotifier(QDBusConnection::sessionBus());
    static LocalNotificationManager* manager = new LocalNotificationManager(*notifier, TesmirLogger::shared());
    return *manager;
}

void LocalNotificationManager::isAuthorized(std::function<void(bool)> done) { notifier_.isAvailable(std::move(done)); }

void LocalNotificationManager::post(const QString& title, const QString& body, const QString& identifier)
{
    TesmirLogger* logger = &logger_;
    notifier_.notify(title, body, identifier, [logger](std::optional<DesktopNotificationError> error) {
        if (error)
            logger->error(LogCategory::app, QStringLiteral("Failed to post local notification"),
                          ErrorInfo{error->name, error->message});
    });
}

}  // namespace tc
