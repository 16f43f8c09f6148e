#pragma once

// The notification test's view of desktop notifications: the authorisation answer and the
// notifications this process delivered.

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace tc {

class DesktopNotifying;

// Wraps the platform notifier and remembers the identifiers of the notifications it delivered.
// Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // `notifier` null: the session bus's notifier.
    explicit DesktopNotifications(std::shared_ptr<DesktopNotifying> notifier = nullptr, QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // `done(true)` when the notification service answers (authorised), else `done(false)` (denied).
    void requestAuthorization(std::function<void(bool granted)> done);
    // Posts a notification; `done(true)` when the service took it, which counts it as delivered.
    void post(const QString& title, const QString& body, const QString& identifier,
              std::function<void(bool delivered)> done = {});
    // The identifiers of the notifications this process delivered (a repeated identifier once).
    QStringList deliveredIdentifiers() const { return delivered_; }

    // The "authStatus" word for an authorisation answer.
    static QString authStatus(bool granted)
    {
        return granted ? QStringLiteral("authorized") : QStringLiteral("denied");
    }

private:
    std::shared_ptr<DesktopNotifying> notifier_;
    QStringList delivered_;
};

}  // namespace tc
