#include "platform/secret_store.h"

#include "platform/secret_service_types.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QStringDecoder>
#include <QVariantMap>

#include <memory>

namespace tc {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kNoPath = QStringLiteral("/");

using Reply = std::function<void(const QDBusMessage&)>;
using ObjectPaths = QList<QDBusObjectPath>;

bool ok(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

QVariant argAt(const QDBusMessage& reply, int i)
{
    const auto args = reply.arguments();
    return i < args.size() ? args.at(i) : QVariant();
}

ObjectPaths pathsAt(const QDBusMessage& reply, int i) { return qdbus_cast<ObjectPaths>(argAt(reply, i)); }

QDBusObjectPath pathAt(const QDBusMessage& reply, int i) { return qdbus_cast<QDBusObjectPath>(argAt(reply, i)); }

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

// The protocol steps, each asynchronous; `done` is called exactly once. Steps stop quietly when the store
// is gone (the callers' callbacks are then not called).
struct SecretServiceStore::Ops {
    QPointer<SecretServiceStore> store;

    void call(const QString& path, const QString& interface, const QString& method, const QVariantList& args,
              Reply handler) const
    {
        if (!store) return;
        auto message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(args);
        auto* watcher = new QDBusPendingCallWatcher(store->connection_.asyncCall(message), store);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, store,
                         [handler = std::move(handler)](QDBusPendingCallWatcher* w) {
                             const QDBusMessage reply = w->reply();
                             w->deleteLater();
                             handler(reply);
                         });
    }

    static SecretServiceAttributes attributes(const QString& service, const QString& account)
    {
        return {{QStringLiteral("service"), service},
                {QStringLiteral("account"), account},
                {QStringLiteral("xdg:schema"), QString::fromLatin1(schemaName)}};
    }

    // done(unlocked, locked), or done with ok=false on failure.
    void search(const QString& service, const QString& account,
                std::function<void(bool, ObjectPaths, ObjectPaths)> done) const
    {
        call(kServicePath, kServiceInterface, QStringLiteral("SearchItems"),
             {QVariant::fromValue(attributes(service, account))}, [done](const QDBusMessage& r) {
                 if (!ok(r))
                     done(false, {}, {});
                 else
                     done(true, pathsAt(r, 0), pathsAt(r, 1));
             });
    }

    // A "plain" session: the secret travels over the user's own bus only.
    void openSession(std::function<void(std::optional<QDBusObjectPath>)> done) const
    {
        call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))}, [done](const QDBusMessage& r) {
                 const QDBusObjectPath session = ok(r) ? pathAt(r, 1) : QDBusObjectPath();
                 if (session.path().isEmpty() || session.path() == kNoPath)
                     done(std::nullopt);
                 else
                     done(session);
             });
    }

    void closeSession(const QDBusObjectPath& session) const
    {
        call(session.path(), kSessionInterface, QStringLiteral("Close"), {}, [](const QDBusMessage&) {});
    }

    // Unlocks `locked` when that needs no prompt; done with the unlocked paths (empty on failure).
    void unlock(const ObjectPaths& locked, std::function<void(ObjectPaths)> done) const
    {
        if (locked.isEmpty()) {
            done({});
            return;
        }
        call(kServicePath, kServiceInterface, QStringLiteral("Unlock"), {QVariant::fromValue(locked)},
             [done](const QDBusMessage& r) {
                 if (!ok(r) || pathAt(r, 1).path() != kNoPath)
                     done({});
                 else
                     done(pathsAt(r, 0));
             });
    }

    // Deletes the items one after another; done(false) at the first failure or prompt.
    void deleteAll(ObjectPaths items, std::function<void(bool)> done) const
    {
        if (items.isEmpty()) {
            done(true);
            return;
        }
        const QDBusObjectPath first = items.takeFirst();
        Ops self = *this;
        call(first.path(), kItemInterface, QStringLiteral("Delete"), {}, [self, items, done](const QDBusMessage& r) {
            if (!ok(r) || pathAt(r, 0).path() != kNoPath)
                done(false);
            else
                self.deleteAll(items, done);
        });
    }
};

SecretStoring::~SecretStoring() = default;

void SecretStoring::readDetailed(const QString& service, const QString& account, std::function<void(SecretRead)> done)
{
    read(service, account, [done](std::optional<QString> secret) { done(SecretRead{std::move(secret), false}); });
}

SecretServiceStore::SecretServiceStore(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection))
{
    registerSecretServiceTypes();
}

SecretServiceStore::~SecretServiceStore() = default;

void SecretServiceStore::read(const QString& service, const QString& account,
                              std::function<void(std::optional<QString>)> done)
{
    readDetailed(service, account, [done](SecretRead r) { done(std::move(r.secret)); });
}

void SecretServiceStore::readDetailed(const QString& service, const QString& account,
                                      std::function<void(SecretRead)> done)
{
    if (!connection_.isConnected()) {
        done({});
        return;
    }
    Ops ops{this};
    ops.search(service, account, [ops, done](bool found, ObjectPaths unlocked, ObjectPaths locked) {
        if (!found) {
            done({});
            return;
        }
        const bool onlyLocked = unlocked.isEmpty() && !locked.isEmpty();
        auto fetch = [ops, done, onlyLocked](ObjectPaths items) {
            if (items.isEmpty()) {
                done(SecretRead{std::nullopt, onlyLocked});
                return;
            }
            const QDBusObjectPath item = items.first();
            ops.openSession([ops, item, done](std::optional<QDBusObjectPath> session) {
                if (!session) {
                    done({});
                    return;
                }
                ops.call(kServicePath, kServiceInterface, QStringLiteral("GetSecrets"),
                         {QVariant::fromValue(ObjectPaths{item}), QVariant::fromValue(*session)},
                         [ops, item, session, done](const QDBusMessage& r) {
                             ops.closeSession(*session);
                             if (!ok(r)) {
                                 done({});
                                 return;
                             }
                             const auto secrets = qdbus_cast<SecretServiceSecretMap>(argAt(r, 0));
                             const auto it = secrets.find(item);
                             done(SecretRead{it == secrets.end() ? std::nullopt : strictUtf8(it->value), false});
                         });
            });
        };
        if (!unlocked.isEmpty())
            fetch(unlocked);
        else
            ops.unlock(locked, fetch);
    });
}

void SecretServiceStore::save(const QString& service, const QString& account, const QString& secret,
                              std::function<void(bool)> done)
{
    if (!connection_.isConnected()) {
        done(false);
        return;
    }
    Ops ops{this};
    const QByteArray bytes = secret.toUtf8();
    // The new item is created first, replacing a matching one in the default collection; nothing is deleted
    // before it exists, so a locked or missing collection leaves the old secret in place. Other items of
    // (service, account), e.g. in another collection, are removed afterwards so a read cannot find a stale one.
    auto removeOthers = [ops, service, account, done](const QDBusObjectPath& created) {
        ops.search(service, account, [ops, created, done](bool found, ObjectPaths unlocked, ObjectPaths locked) {
            ObjectPaths others;
            if (found) {
                for (const QDBusObjectPath& p : unlocked + locked) {
                    if (p != created) others << p;
                }
            }
            ops.deleteAll(others, [done](bool) { done(true); });
        });
    };
    ops.call(kServicePath, kServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")},
             [ops, service, account, bytes, done, removeOthers](const QDBusMessage& r) {
                 const QDBusObjectPath collection = ok(r) ? pathAt(r, 0) : QDBusObjectPath();
                 if (collection.path().isEmpty() || collection.path() == kNoPath) {
                     done(false);
                     return;
                 }
                 ops.openSession([ops, collection, service, account, bytes, done,
                                  removeOthers](std::optional<QDBusObjectPath> session) {
                     if (!session) {
                         done(false);
                         return;
                     }
                     QVariantMap properties;
                     properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"),
                                       QStringLiteral("TesmirControl: ") + account);
                     properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                                       QVariant::fromValue(Ops::attributes(service, account)));
                     SecretServiceSecret secretValue{*session, QByteArray(), bytes,
                                                     QStringLiteral("text/plain; charset=utf8")};
                     ops.call(collection.path(), kCollectionInterface, QStringLiteral("CreateItem"),
                              {properties, QVariant::fromValue(secretValue), true},
                              [ops, session, done, removeOthers](const QDBusMessage& reply) {
                                  ops.closeSession(*session);
                                  const QDBusObjectPath item = ok(reply) ? pathAt(reply, 0) : QDBusObjectPath();
                                  if (item.path().isEmpty() || item.path() == kNoPath) {
                                      done(false);
                                      return;
                                  }
                                  removeOthers(item);
                              });
                 });
             });
}

void SecretServiceStore::remove(const QString& service, const QString& account, std::function<void(bool)> done)
{
    if (!connection_.isConnected()) {
        done(false);
        return;
    }
    Ops ops{this};
    ops.search(service, account, [ops, done](bool found, ObjectPaths unlocked, ObjectPaths locked) {
        if (!found)
            done(false);
        else
            ops.deleteAll(unlocked + locked, done);
    });
}

}  // namespace tc
