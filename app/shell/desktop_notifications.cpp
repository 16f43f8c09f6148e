#include "app/shell/desktop_notifications.h"

#include "app/shell/app_info.h"
#include "platform/desktop_notifications.h"

#include <QPointer>

namespace tc {

DesktopNotifications::DesktopNotifications(std::shared_ptr<DesktopNotifying> notifier, QObject* parent)
    : QObject(parent), notifier_(std::move(notifier))
{
    if (!notifier_)
        notifier_ =
            std::make_shared<DBusDesktopNotifier>(QDBusConnection::sessionBus(), QString::fromLatin1(kDesktopId));
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::requestAuthorization(std::function<void(bool)> done)
{
    notifier_->isAvailable([done](bool available) {
        if (done) done(available);
    });
}

void DesktopNotifications::post(const QString& title, const QString& body, const QString& identifier,
                                std::function<void(bool)> done)
{
    QPointer<DesktopNotifications> self(this);
    notifier_->notify(title, body, identifier, [self, identifier, done](std::optional<DesktopNotificationError> error) {
        const bool delivered = !error.has_value();
        if (self && delivered && !self->delivered_.contains(identifier)) self->delivered_.append(identifier);
        if (done) done(delivered);
    });
}

}  // namespace tc
