#pragma once

// The D-Bus types of the Secret Service protocol (org.freedesktop.Secret.*), shared by the client and
// the fake service of the tests.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QMap>
#include <QMetaType>
#include <QString>

namespace tc {

// A secret as the protocol carries it: (session, parameters, value, content type), signature (oayays).
struct SecretServiceSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

using SecretServiceSecretMap = QMap<QDBusObjectPath, SecretServiceSecret>;  // a{o(oayays)}
using SecretServiceAttributes = QMap<QString, QString>;                     // a{ss}

QDBusArgument& operator<<(QDBusArgument& arg, const SecretServiceSecret& secret);
const QDBusArgument& operator>>(const QDBusArgument& arg, SecretServiceSecret& secret);

// Registers the types above with QtDBus; safe to call more than once, from any thread.
void registerSecretServiceTypes();

}  // namespace tc

Q_DECLARE_METATYPE(tc::SecretServiceSecret)
Q_DECLARE_METATYPE(tc::SecretServiceSecretMap)
