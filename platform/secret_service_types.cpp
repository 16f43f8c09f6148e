#include "platform/secret_service_types.h"

#include <QDBusMetaType>

#include <mutex>

namespace tc {

QDBusArgument& operator<<(QDBusArgument& arg, const SecretServiceSecret& secret)
{
    arg.beginStructure();
    arg << secret.session << secret.parameters << secret.value << secret.contentType;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SecretServiceSecret& secret)
{
    arg.beginStructure();
    arg >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    arg.endStructure();
    return arg;
}

void registerSecretServiceTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<SecretServiceSecret>();
        qDBusRegisterMetaType<SecretServiceSecretMap>();
        qDBusRegisterMetaType<SecretServiceAttributes>();
    });
}

}  // namespace tc
