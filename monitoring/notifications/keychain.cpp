#include "monitoring/notifications/keychain.h"

#include "core/logger.h"
#include "platform/secret_store.h"

#include <QDBusConnection>

namespace tc {

Keychain::Keychain(SecretStoring& store, TesmirLogger& logger) : store_(store), logger_(logger) {}

Keychain& Keychain::shared()
{
    static SecretServiceStore* store = new SecretServiceStore(QDBusConnection::sessionBus());
    static Keychain keychain(*store, TesmirLogger::shared());
    return keychain;
}

bool Keychain::hasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    }
    return false;
}

void Keychain::readKeychainString(const QString& account, std::function<void(std::optional<QString>)> done)
{
    store_.read(QString::fromLatin1(service), account, std::move(done));
}

void Keychain::readKeychainItem(const QString& account, std::function<void(SecretRead)> done)
{
    store_.readDetailed(QString::fromLatin1(service), account, std::move(done));
}

void Keychain::saveKeychainString(const QString& text, const QString& account, std::function<void(bool)> done)
{
    const LogMetadata md{{QStringLiteral("account"), account}};
    if (hasControlCharacter(text)) {
        logger_.warning(LogCategory::app, QStringLiteral("Keychain item not saved: invalid characters"), md);
        if (done) done(false);
        return;
    }
    TesmirLogger* logger = &logger_;
    store_.save(QString::fromLatin1(service), account, text, [logger, md, done](bool saved) {
        if (!saved) logger->warning(LogCategory::app, QStringLiteral("Keychain item could not be saved"), md);
        if (done) done(saved);
    });
}

void Keychain::deleteKeychainItem(const QString& account, std::function<void(bool)> done)
{
    const LogMetadata md{{QStringLiteral("account"), account}};
    TesmirLogger* logger = &logger_;
    store_.remove(QString::fromLatin1(service), account, [logger, md, done](bool removed) {
        if (!removed) logger->warning(LogCategory::app, QStringLiteral("Keychain item could not be deleted"), md);
        if (done) done(removed);
    });
}

}  // namespace tc
