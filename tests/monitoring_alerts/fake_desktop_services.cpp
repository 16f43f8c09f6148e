#include "fake_desktop_services.h"

namespace tc::test {

namespace {
const QString kItemPrefix = QStringLiteral("/org/freedesktop/secrets/collection/login/");
}

uint FakeNotificationServer::Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap& hints,
                                    int timeout)
{
    if (refuse) {
        sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Refused"), QStringLiteral("not allowed"));
        return 0;
    }
    calls.push_back({app, replacesId, summary, body, hints, timeout, actions, icon});
    return replacesId ? replacesId : ++nextId;
}

QDBusObjectPath FakeSecretItem::Delete()
{
    const QString path = path_;
    service_.deleteItem(path);  // destroys this object
    return QDBusObjectPath(QStringLiteral("/"));
}

QDBusObjectPath FakeSecretCollection::CreateItem(const QVariantMap& properties, const tc::SecretServiceSecret& secret,
                                                 bool replace, QDBusObjectPath& prompt)
{
    prompt = QDBusObjectPath(QStringLiteral("/"));
    const auto attributes =
        qdbus_cast<SecretServiceAttributes>(properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
    if (replace) {
        for (auto it = service_.items.begin(); it != service_.items.end();) {
            const QString path = it->first;
            ++it;
            if (service_.items.at(path).attributes == attributes) service_.deleteItem(path);
        }
    }
    return QDBusObjectPath(service_.addItem(
        attributes, secret.value, properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString()));
}

FakeSecretService::FakeSecretService(QDBusConnection connection)
    : connection_(std::move(connection)), collection_(*this)
{
    registerSecretServiceTypes();
    connection_.registerObject(QStringLiteral("/org/freedesktop/secrets"), this, QDBusConnection::ExportAllSlots);
    connection_.registerObject(QStringLiteral("/org/freedesktop/secrets/collection/login"), &collection_,
                               QDBusConnection::ExportAllSlots);
    connection_.registerService(QStringLiteral("org.freedesktop.secrets"));
}

FakeSecretService::~FakeSecretService()
{
    connection_.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    for (auto& [path, item] : items) connection_.unregisterObject(path);
    connection_.unregisterObject(QStringLiteral("/org/freedesktop/secrets/collection/login"));
    connection_.unregisterObject(QStringLiteral("/org/freedesktop/secrets"));
}

QString FakeSecretService::addItem(const SecretServiceAttributes& attributes, const QByteArray& value,
                                   const QString& label)
{
    const QString path = kItemPrefix + QString::number(nextItem_++);
    Item item{attributes, value, label, std::make_unique<FakeSecretItem>(*this, path)};
    connection_.registerObject(path, item.object.get(), QDBusConnection::ExportAllSlots);
    items[path] = std::move(item);
    return path;
}

void FakeSecretService::deleteItem(const QString& path)
{
    const auto it = items.find(path);
    if (it == items.end()) return;
    connection_.unregisterObject(path);
    it->second.object.release()->deleteLater();
    items.erase(it);
}

QDBusVariant FakeSecretService::OpenSession(const QString& algorithm, const QDBusVariant&, QDBusObjectPath& result)
{
    sessionAlgorithms << algorithm;
    result = QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/1"));
    return QDBusVariant(QString());
}

QList<QDBusObjectPath> FakeSecretService::SearchItems(const QMap<QString, QString>& attributes,
                                                      QList<QDBusObjectPath>& locked)
{
    QList<QDBusObjectPath> found;
    for (const auto& [path, item] : items) {
        bool match = true;
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            match = match && item.attributes.value(it.key()) == it.value();
        if (match) found << QDBusObjectPath(path);
    }
    locked = {};
    if (itemsLocked) std::swap(found, locked);
    return found;
}

QMap<QDBusObjectPath, tc::SecretServiceSecret> FakeSecretService::GetSecrets(const QList<QDBusObjectPath>& paths,
                                                                             const QDBusObjectPath& session)
{
    SecretServiceSecretMap map;
    for (const QDBusObjectPath& p : paths) {
        const auto it = items.find(p.path());
        if (it != items.end())
            map.insert(p, SecretServiceSecret{session, QByteArray(), it->second.value, QStringLiteral("text/plain")});
    }
    return map;
}

QDBusObjectPath FakeSecretService::ReadAlias(const QString& name)
{
    return QDBusObjectPath(name == QStringLiteral("default") && !noDefaultCollection
                               ? QStringLiteral("/org/freedesktop/secrets/collection/login")
                               : QStringLiteral("/"));
}

QList<QDBusObjectPath> FakeSecretService::Unlock(const QList<QDBusObjectPath>& objects, QDBusObjectPath& prompt)
{
    if (itemsLocked) {
        prompt = QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/prompt/1"));
        return {};
    }
    prompt = QDBusObjectPath(QStringLiteral("/"));
    return objects;
}

}  // namespace tc::test
