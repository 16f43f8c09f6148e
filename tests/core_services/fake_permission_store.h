#pragma once

// A fake desktop portal permission store on a private bus: Lookup(table, id) answers the grants set in `tables`
// (a{sas} and a variant), or org.freedesktop.portal.Error.NotFound; List(table) answers the table's resources.
// A table named in `failing` answers every call with an error.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <map>

namespace tc::test {

class FakePermissionStore : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.PermissionStore")
public:
    using Grants = QMap<QString, QStringList>;

    explicit FakePermissionStore(QDBusConnection connection) : connection_(std::move(connection))
    {
        qDBusRegisterMetaType<Grants>();
    }

    std::map<QString, std::map<QString, Grants>> tables;  // table -> resource id -> grants
    QSet<QString> failing;
    int calls = 0;

public slots:
    void Lookup(const QString& table, const QString& id, const QDBusMessage& message)
    {
        ++calls;
        message.setDelayedReply(true);
        if (failing.contains(table)) {
            connection_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                      QStringLiteral("store broken")));
            return;
        }
        const auto t = tables.find(table);
        if (t == tables.end() || !t->second.count(id)) {
            connection_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                      QStringLiteral("No entry for ") + id));
            return;
        }
        connection_.send(message.createReply(
            QVariantList{QVariant::fromValue(t->second.at(id)), QVariant::fromValue(QDBusVariant(QString()))}));
    }
    QStringList List(const QString& table, const QDBusMessage& message)
    {
        ++calls;
        if (failing.contains(table)) {
            message.setDelayedReply(true);
            connection_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                      QStringLiteral("store broken")));
            return {};
        }
        QStringList ids;
        if (const auto t = tables.find(table); t != tables.end())
            for (const auto& [id, grants] : t->second) ids << id;
        return ids;
    }

private:
    QDBusConnection connection_;
};

}  // namespace tc::test
