#include "app/shell/delivered_notifications.h"

namespace tc {

DeliveryRecordingNotifier::DeliveryRecordingNotifier(std::shared_ptr<DesktopNotifying> inner) : inner_(std::move(inner))
{}

void DeliveryRecordingNotifier::isAvailable(std::function<void(bool)> done) { inner_->isAvailable(std::move(done)); }

void DeliveryRecordingNotifier::notify(const QString& title, const QString& body, const QString& identifier,
                                       std::function<void(std::optional<DesktopNotificationError>)> done)
{
    // The list is shared with the answer, which may come after this object is gone.
    std::shared_ptr<QStringList> delivered = delivered_;
    inner_->notify(title, body, identifier,
                   [delivered, identifier, done = std::move(done)](std::optional<DesktopNotificationError> error) {
                       if (!error && !delivered->contains(identifier)) delivered->append(identifier);
                       if (done) done(std::move(error));
                   });
}

}  // namespace tc
