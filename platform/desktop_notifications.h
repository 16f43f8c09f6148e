#pragma once

// Desktop notifications through the org.freedesktop.Notifications service on the user's D-Bus.
// Every call is asynchronous; answers come back on the thread of the notifier (the main thread).

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tc {

// Why a notification could not be shown: the D-Bus error name (or our own for "no bus") and its text.
struct DesktopNotificationError {
    QString name;
    QString message;
};

class DesktopNotifying {
public:
    virtual ~DesktopNotifying();
    // Calls `done(true)` when a notification server owns the service name or can be activated on the
    // bus; false without a bus, without a server or on any error. Never asks the user.
    virtual void isAvailable(std::function<void(bool)> done) = 0;
    // Shows a notification at once with the default sound. A later notification with the same
    // `identifier` replaces the earlier one. `done` (optional) receives none on success, else the error.
    virtual void notify(const QString& title, const QString& body, const QString& identifier,
                        std::function<void(std::optional<DesktopNotificationError>)> done) = 0;
};

class DBusDesktopNotifier : public QObject, public DesktopNotifying {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* defaultDesktopEntryId = "com.morvavandel.TesmirControl";

    // Talks to the service on `connection` (the session bus in the application, a private bus in tests).
    // `desktopEntryId` goes into the "desktop-entry" hint.
    explicit DBusDesktopNotifier(QDBusConnection connection,
                                 QString desktopEntryId = QString::fromLatin1(defaultDesktopEntryId),
                                 QObject* parent = nullptr);
    ~DBusDesktopNotifier() override;

    void isAvailable(std::function<void(bool)> done) override;
    // Asks the server's capabilities, then calls Notify with the "desktop-entry" and "sound-name"
    // ("message-new-instant") hints, expire_timeout -1, no actions, no icon, and as replaces_id the id the
    // server gave for the same identifier earlier (kept in memory). When the server lists "body-markup",
    // "&", "<" and ">" in the body are escaped so it shows as plain text.
    void notify(const QString& title, const QString& body, const QString& identifier,
                std::function<void(std::optional<DesktopNotificationError>)> done) override;

    // The body as sent: escaped when the server renders markup.
    static QString bodyForServer(const QString& body, bool serverRendersMarkup);

private:
    void sendNotify(const QString& title, const QString& body, const QString& identifier, bool markup,
                    std::function<void(std::optional<DesktopNotificationError>)> done);

    QDBusConnection connection_;
    QString desktopEntryId_;
    QHash<QString, uint> serverIds_;  // identifier -> id the server returned
};

}  // namespace tc
