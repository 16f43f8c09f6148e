#pragma once

// The process's notification gateway: every notification of this process (tests, alerts) goes through
// one notifier that remembers which identifiers the notification service accepted, so the test switches
// can read "the application's delivered notifications".

#include "platform/desktop_notifications.h"

#include <QStringList>

#include <memory>

namespace tc {

// Forwards to another notifier and records the identifier of every notification the service accepted
// (a repeated identifier once, in first-delivery order). Main thread only.
class DeliveryRecordingNotifier final : public DesktopNotifying {
public:
    // `inner` must not be null.
    explicit DeliveryRecordingNotifier(std::shared_ptr<DesktopNotifying> inner);

    void isAvailable(std::function<void(bool)> done) override;
    void notify(const QString& title, const QString& body, const QString& identifier,
                std::function<void(std::optional<DesktopNotificationError>)> done) override;

    // The identifiers accepted so far.
    QStringList delivered() const { return *delivered_; }

private:
    std::shared_ptr<DesktopNotifying> inner_;
    std::shared_ptr<QStringList> delivered_ = std::make_shared<QStringList>();
};

}  // namespace tc
