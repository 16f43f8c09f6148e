#include "fake_avahi.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QVariant>

namespace tc::test {

FakeAvahiServer::FakeAvahiServer(QDBusConnection connection) : connection_(std::move(connection))
{
    qDBusRegisterMetaType<QList<QByteArray>>();  // TXT records travel as "aay"
}

QDBusObjectPath FakeAvahiServer::ServiceBrowserNew(int interface, int protocol, const QString& type,
                                                   const QString& domain, uint flags)
{
    browserCalls.push_back({interface, protocol, type, domain, flags});
    const QString path = QStringLiteral("/Client1/ServiceBrowser%1").arg(nextBrowser_++);
    for (const Service& s : services) {
        if (s.type != type) continue;
        for (int iface : {2, 3}) {
            QDBusMessage item = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.Avahi.ServiceBrowser"),
                                                           QStringLiteral("ItemNew"));
            item << iface << 0 << s.name << s.type << QStringLiteral("local") << uint(4);
            connection_.send(item);
        }
    }
    return QDBusObjectPath(path);
}

void FakeAvahiServer::ResolveService(int, int, const QString& name, const QString& type, const QString& domain,
                                     int aprotocol, uint, const QDBusMessage& message)
{
    resolveCalls.push_back({name, type, domain, aprotocol});
    for (const Service& s : services) {
        if (s.name != name || s.type != type) continue;
        message.setDelayedReply(true);
        if (s.silent) return;
        QDBusMessage reply = message.createReply();
        reply << 2 << 0 << s.name << s.type << domain << s.host << aprotocol << s.address << ushort(631)
              << QVariant::fromValue(s.txt) << uint(4);
        connection_.send(reply);
        return;
    }
    message.setDelayedReply(true);
    connection_.send(message.createErrorReply(QStringLiteral("org.freedesktop.Avahi.TimeoutError"),
                                              QStringLiteral("Timeout reached")));
}

void FakeAvahiServer::ResolveHostName(int, int, const QString& name, int aprotocol, uint, const QDBusMessage& message)
{
    hostCalls.append(name);
    message.setDelayedReply(true);
    const auto it = hosts.find(name);
    if (it == hosts.end()) {
        connection_.send(message.createErrorReply(QStringLiteral("org.freedesktop.Avahi.TimeoutError"),
                                                  QStringLiteral("Timeout reached")));
        return;
    }
    QDBusMessage reply = message.createReply();
    reply << 2 << 0 << name << aprotocol << it->second << uint(4);
    connection_.send(reply);
}

}  // namespace tc::test
