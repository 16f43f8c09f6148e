#include "core/privacy/portal_permission_store.h"

#include "platform/workspace.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMap>

#include <map>
#include <variant>

namespace tc {

namespace {

using Service = PermissionGrants::Service;
using Grants = QMap<QString, QStringList>;  // application id -> its permission values

const QString kStoreInterface = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");

// Whether a stored value grants the permission.
using AllowedRule = bool (*)(const QStringList& values);

bool saysYes(const QStringList& values) { return !values.isEmpty() && values.front() == QLatin1String("yes"); }
bool hasAccuracy(const QStringList& values)
{
    return !values.isEmpty() && !values.front().isEmpty() && values.front() != QLatin1String("NONE");
}

struct StoreCall {
    QDBusConnection bus;
    int timeoutMs;

    QDBusMessage call(const QString& method, const QVariantList& arguments) const
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QString::fromLatin1(PortalPermissionStore::kService),
                                           QString::fromLatin1(PortalPermissionStore::kPath), kStoreInterface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, timeoutMs);
    }

    // The grants of one resource: empty when the store has none (NotFound); an error text when it failed.
    std::variant<Grants, QString> lookup(const QString& table, const QString& id) const
    {
        const QDBusMessage reply = call(QStringLiteral("Lookup"), {table, id});
        if (reply.type() == QDBusMessage::ErrorMessage) {
            if (reply.errorName().endsWith(QLatin1String(".NotFound"))) return Grants{};
            return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        }
        if (reply.arguments().isEmpty() || !reply.arguments().constFirst().canConvert<QDBusArgument>())
            return QStringLiteral("unexpected reply");
        const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("a{sas}")) return QStringLiteral("unexpected reply");
        Grants grants;
        argument >> grants;
        return grants;
    }

    // The resources of a table; an error text when the store failed.
    std::variant<QStringList, QString> list(const QString& table) const
    {
        const QDBusMessage reply = call(QStringLiteral("List"), {table});
        if (reply.type() == QDBusMessage::ErrorMessage) {
            if (reply.errorName().endsWith(QLatin1String(".NotFound"))) return QStringList{};
            return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        }
        if (reply.arguments().isEmpty()) return QStringLiteral("unexpected reply");
        return reply.arguments().constFirst().toStringList();
    }
};

PermissionGrants::ReadResult failed(const QString& why)
{
    PermissionGrants::ReadResult result;
    result.error = PermissionGrants::ReadError{PermissionGrants::ReadError::Kind::storeFailed, why};
    return result;
}

}  // namespace

PortalPermissionStore::PortalPermissionStore(QDBusConnection bus, const Workspace& workspace, int timeoutMs)
    : bus_(std::move(bus)), workspace_(workspace), timeoutMs_(timeoutMs)
{}

bool PortalPermissionStore::checkDatabaseAccess() const
{
    if (!bus_.isConnected() || !bus_.interface()) return false;
    const QString name = QString::fromLatin1(kService);
    const QDBusReply<bool> registered = bus_.interface()->isServiceRegistered(name);
    if (registered.isValid() && registered.value()) return true;
    const QDBusReply<QStringList> activatable = bus_.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

PermissionGrants::ReadResult PortalPermissionStore::readService(Service service) const
{
    struct Resource {
        QString table;
        QString id;  // empty: every resource of the table
    };
    std::vector<Resource> resources;
    AllowedRule allowed = &saysYes;
    switch (service) {
    case Service::camera: resources = {{QStringLiteral("devices"), QStringLiteral("camera")}}; break;
    case Service::microphone: resources = {{QStringLiteral("devices"), QStringLiteral("microphone")}}; break;
    case Service::location:
        resources = {{QStringLiteral("location"), QStringLiteral("location")}};
        allowed = &hasAccuracy;
        break;
    case Service::screenRecording:
        resources = {{QStringLiteral("screenshot"), QStringLiteral("screenshot")}, {QStringLiteral("screencast"), {}}};
        break;
    default: {
        PermissionGrants::ReadResult result;
        result.error = PermissionGrants::ReadError{PermissionGrants::ReadError::Kind::notRecorded, {}};
        return result;
    }
    }

    const StoreCall store{bus_, timeoutMs_};
    std::map<QString, bool> merged;  // application id -> allowed by any resource
    auto take = [&](const Grants& grants) {
        for (auto it = grants.cbegin(); it != grants.cend(); ++it) {
            if (it.key().isEmpty()) continue;  // unsandboxed applications are not asked
            merged[it.key()] = merged[it.key()] || allowed(it.value());
        }
    };
    for (const Resource& r : resources) {
        QStringList ids{r.id};
        if (r.id.isEmpty()) {
            auto listed = store.list(r.table);
            if (const QString* why = std::get_if<QString>(&listed)) return failed(*why);
            ids = std::get<QStringList>(listed);
        }
        for (const QString& id : ids) {
            auto grants = store.lookup(r.table, id);
            if (const QString* why = std::get_if<QString>(&grants)) return failed(*why);
            take(std::get<Grants>(grants));
        }
    }

    PermissionGrants::ReadResult result;
    result.source = PermissionGrants::ReadResult::DataSource::userDatabase;
    for (const auto& [appId, isAllowed] : merged) {
        PermissionGrants::AppEntry entry;
        entry.bundleIdentifier = appId;
        const auto installed = workspace_.applicationForBundleIdentifier(appId);
        if (installed && installed->name) {
            entry.displayName = *installed->name;
        } else {
            const QStringList parts = appId.split(u'.', Qt::SkipEmptyParts);
            entry.displayName = parts.isEmpty() ? appId : parts.last();
        }
        if (installed) entry.appIcon = installed->icon;
        entry.service = service;
        entry.isAllowed = isAllowed;
        result.apps.push_back(std::move(entry));
    }
    return result;
}

}  // namespace tc
