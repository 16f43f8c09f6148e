#pragma once

// A fake Avahi daemon (org.freedesktop.Avahi.Server at "/") on a connection of its own to a private bus.
// ServiceBrowserNew reports the configured services of the type with ItemNew, once per interface, before
// its own reply goes out, as the real daemon may do.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace tc::test {

class FakeAvahiServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.Server")
public:
    struct Service {
        QString name, type;
        QString host;     // "" : none
        QString address;  // "" : no address record of the asked protocol
        QList<QByteArray> txt;
        bool silent = false;  // never answers the resolution
    };
    struct BrowserCall {
        int interface, protocol;
        QString type, domain;
        uint flags;
    };
    struct ResolveCall {
        QString name, type, domain;
        int addressProtocol;
    };

    explicit FakeAvahiServer(QDBusConnection connection);

    std::vector<Service> services;
    std::map<QString, QString> hosts;  // host name -> IPv4 address
    std::vector<BrowserCall> browserCalls;
    std::vector<ResolveCall> resolveCalls;
    QStringList hostCalls;

public slots:
    QDBusObjectPath ServiceBrowserNew(int interface, int protocol, const QString& type, const QString& domain,
                                      uint flags);
    void ResolveService(int interface, int protocol, const QString& name, const QString& type, const QString& domain,
                        int aprotocol, uint flags, const QDBusMessage& message);
    void ResolveHostName(int interface, int protocol, const QString& name, int aprotocol, uint flags,
                         const QDBusMessage& message);

private:
    QDBusConnection connection_;
    int nextBrowser_ = 1;
};

}  // namespace tc::test
