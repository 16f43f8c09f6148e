#include "platform/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace tc {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// Runs `handler` with the finished call on the object's thread; the watcher goes away afterwards.
void whenFinished(QObject* owner, const QDBusPendingCall& call, std::function<void(QDBusPendingCallWatcher*)> handler)
{
    auto* watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [handler = std::move(handler)](QDBusPendingCallWatcher* w) {
                         handler(w);
                         w->deleteLater();
                     });
}

}  // namespace

DesktopNotifying::~DesktopNotifying() = default;

DBusDesktopNotifier::DBusDesktopNotifier(QDBusConnection connection, QString desktopEntryId, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), desktopEntryId_(std::move(desktopEntryId))
{}

DBusDesktopNotifier::~DBusDesktopNotifier() = default;

QString DBusDesktopNotifier::bodyForServer(const QString& body, bool serverRendersMarkup)
{
    if (!serverRendersMarkup) return body;
    QString escaped;
    escaped.reserve(body.size());
    for (QChar c : body) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DBusDesktopNotifier::isAvailable(std::function<void(bool)> done)
{
    if (!connection_.isConnected()) {
        done(false);
        return;
    }
    const QString name = QString::fromLatin1(serviceName);
    auto hasOwner = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("NameHasOwner"));
    hasOwner << name;
    QPointer<DBusDesktopNotifier> self(this);
    whenFinished(this, connection_.asyncCall(hasOwner), [self, name, done](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<bool> reply = *w;
        if (reply.isValid() && reply.value()) {
            done(true);
            return;
        }
        if (!self) {
            done(false);
            return;
        }
        auto activatable =
            QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("ListActivatableNames"));
        whenFinished(self, self->connection_.asyncCall(activatable), [name, done](QDBusPendingCallWatcher* w2) {
            QDBusPendingReply<QStringList> names = *w2;
            done(names.isValid() && names.value().contains(name));
        });
    });
}

void DBusDesktopNotifier::notify(const QString& title, const QString& body, const QString& identifier,
                                 std::function<void(std::optional<DesktopNotificationError>)> done)
{
    if (!connection_.isConnected()) {
        if (done)
            done(DesktopNotificationError{QStringLiteral("NoUserBus"),
                                          QStringLiteral("No D-Bus session bus is available")});
        return;
    }
    const QString service = QString::fromLatin1(serviceName);
    auto caps = QDBusMessage::createMethodCall(service, kPath, kInterface, QStringLiteral("GetCapabilities"));
    QPointer<DBusDesktopNotifier> self(this);
    whenFinished(this, connection_.asyncCall(caps), [self, title, body, identifier, done](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QStringList> reply = *w;
        // An unanswered capability query assumes markup, so the body can never be read as markup.
        const bool markup = !reply.isValid() || reply.value().contains(QStringLiteral("body-markup"));
        if (self) self->sendNotify(title, body, identifier, markup, done);
    });
}

void DBusDesktopNotifier::sendNotify(const QString& title, const QString& body, const QString& identifier, bool markup,
                                     std::function<void(std::optional<DesktopNotificationError>)> done)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntryId_);
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    auto call =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("TesmirControl") << uint(serverIds_.value(identifier, 0)) << QString() << title
         << bodyForServer(body, markup) << QStringList() << hints << int(-1);
    QPointer<DBusDesktopNotifier> self(this);
    whenFinished(this, connection_.asyncCall(call), [self, identifier, done](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            if (done) done(DesktopNotificationError{reply.error().name(), reply.error().message()});
            return;
        }
        if (self) self->serverIds_.insert(identifier, reply.value());
        if (done) done(std::nullopt);
    });
}

}  // namespace tc
