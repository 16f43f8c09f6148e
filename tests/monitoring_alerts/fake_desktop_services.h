#pragma once

// Fake notification and Secret Service servers living in the test process on a connection of their own
// to a private bus (tests/support/private_bus.h). Never the user's desktop bus.

#include "platform/secret_service_types.h"
#include "tests/support/private_bus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <vector>

namespace tc::test {

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app;
        uint replacesId = 0;
        QString summary, body;
        QVariantMap hints;
        int timeout = 0;
        QStringList actions;
        QString icon;
    };
    QStringList capabilities{QStringLiteral("body")};
    bool refuse = false;
    std::vector<Call> calls;
    uint nextId = 41;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout);
};

class FakeSecretItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Secret.Item")
public:
    FakeSecretItem(class FakeSecretService& service, QString path) : service_(service), path_(std::move(path)) {}
public slots:
    QDBusObjectPath Delete();

private:
    FakeSecretService& service_;
    QString path_;
};

class FakeSecretCollection : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Secret.Collection")
public:
    explicit FakeSecretCollection(FakeSecretService& service) : service_(service) {}
public slots:
    QDBusObjectPath CreateItem(const QVariantMap& properties, const tc::SecretServiceSecret& secret, bool replace,
                               QDBusObjectPath& prompt);

private:
    FakeSecretService& service_;
};

class FakeSecretService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Secret.Service")
public:
    struct Item {
        SecretServiceAttributes attributes;
        QByteArray value;
        QString label;
        std::unique_ptr<FakeSecretItem> object;
    };
    explicit FakeSecretService(QDBusConnection connection);
    ~FakeSecretService() override;
    QString addItem(const SecretServiceAttributes& attributes, const QByteArray& value, const QString& label);
    void deleteItem(const QString& path);

    std::map<QString, Item> items;
    QStringList sessionAlgorithms;
    bool noDefaultCollection = false;  // ReadAlias("default") answers "/" (no collection to store into)
    bool itemsLocked = false;          // every item is locked and unlocking needs a prompt

public slots:
    QDBusVariant OpenSession(const QString& algorithm, const QDBusVariant& input, QDBusObjectPath& result);
    QList<QDBusObjectPath> SearchItems(const QMap<QString, QString>& attributes, QList<QDBusObjectPath>& locked);
    QMap<QDBusObjectPath, tc::SecretServiceSecret> GetSecrets(const QList<QDBusObjectPath>& paths,
                                                              const QDBusObjectPath& session);
    QDBusObjectPath ReadAlias(const QString& name);
    QList<QDBusObjectPath> Unlock(const QList<QDBusObjectPath>& objects, QDBusObjectPath& prompt);

private:
    QDBusConnection connection_;
    FakeSecretCollection collection_;
    int nextItem_ = 1;
};

}  // namespace tc::test
