#include "filter-extension/daemon/polkit_authority.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QVariantMap>

#include <atomic>
#include <mutex>

namespace tc::filter {

namespace {

struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

using PolkitDetails = QMap<QString, QString>;

QDBusArgument& operator<<(QDBusArgument& a, const PolkitSubject& s)
{
    a.beginStructure();
    a << s.kind << s.details;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, PolkitSubject& s)
{
    a.beginStructure();
    a >> s.kind >> s.details;
    a.endStructure();
    return a;
}

}  // namespace

}  // namespace tc::filter

Q_DECLARE_METATYPE(tc::filter::PolkitSubject)

namespace tc::filter {

Authorization checkAuthorization(const ProcessSubject& subject, const QString& action)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        qDBusRegisterMetaType<PolkitSubject>();
        qDBusRegisterMetaType<PolkitDetails>();
    });
    static std::atomic<int> connections{0};
    // A connection of this call's own: a call may wait for the user while another is made on another thread.
    const QString name = QStringLiteral("tc-filter-polkit-%1").arg(++connections);
    Authorization result;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
        if (!bus.isConnected()) {
            result.problem = QStringLiteral("the system bus cannot be reached: %1").arg(bus.lastError().message());
        } else {
            PolkitSubject s{QStringLiteral("unix-process"),
                            {{QStringLiteral("pid"), QVariant::fromValue(quint32(subject.pid))},
                             {QStringLiteral("start-time"), QVariant::fromValue(quint64(subject.startTime))},
                             {QStringLiteral("uid"), QVariant::fromValue(qint32(subject.uid))}}};
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
            constexpr quint32 allowUserInteraction = 1;
            call << QVariant::fromValue(s) << action << QVariant::fromValue(PolkitDetails{})
                 << QVariant::fromValue(allowUserInteraction) << QString();
            const QDBusMessage reply = bus.call(
                call, QDBus::Block, int(std::chrono::milliseconds(kAuthorizationTimeout).count()));
            if (reply.type() != QDBusMessage::ReplyMessage) {
                result.problem = QStringLiteral("polkit did not answer: %1").arg(reply.errorMessage());
            } else if (reply.arguments().size() != 1 || !reply.arguments()[0].canConvert<QDBusArgument>()) {
                result.problem = QStringLiteral("polkit's answer is not understood");
            } else {
                const QDBusArgument a = reply.arguments()[0].value<QDBusArgument>();
                bool authorized = false, challenge = false;
                PolkitDetails details;
                a.beginStructure();
                a >> authorized >> challenge >> details;
                a.endStructure();
                result.answered = true;
                result.granted = authorized;
                if (!authorized) result.problem = QStringLiteral("the user did not confirm it");
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return result;
}

}  // namespace tc::filter
