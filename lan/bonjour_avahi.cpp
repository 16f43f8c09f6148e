#include "lan/bonjour_backend.h"

#include "platform/main_executor.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QPointer>

#include <QCoreApplication>

#include <map>
#include <mutex>

namespace tc {

BonjourBackend::~BonjourBackend() = default;

namespace {

const QString kAvahiService = QStringLiteral("org.freedesktop.Avahi");
const QString kServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kBrowserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int kInterfaceUnspecified = -1;
constexpr int kProtocolUnspecified = -1;
constexpr int kProtocolIPv4 = 0;

int timeoutMs(double seconds)
{
    if (!(seconds > 0)) return 1;
    return seconds > 3600 ? 3600000 : int(seconds * 1000.0);
}

// Lives on the main thread; every D-Bus call is asynchronous.
class AvahiClient : public QObject {
    Q_OBJECT
public:
    explicit AvahiClient(QDBusConnection bus) : bus_(std::move(bus)) {}

    void browse(const QString& type, std::function<void(const std::vector<BonjourService>&)> onResults)
    {
        subscribe();
        handlers_[type] = std::move(onResults);
        QDBusMessage call = QDBusMessage::createMethodCall(kAvahiService, QStringLiteral("/"), kServerInterface,
                                                           QStringLiteral("ServiceBrowserNew"));
        call << kInterfaceUnspecified << kProtocolUnspecified << type << QStringLiteral("local") << uint(0);
        // The browser's object path is not needed: reports are told apart by their service type. A failed
        // start (no Avahi on the bus) just leaves the type without reports.
        bus_.asyncCall(call);
    }

    void resolve(const BonjourService& service, double timeoutSeconds,
                 std::function<void(std::optional<BonjourResolution>)> done)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kAvahiService, QStringLiteral("/"), kServerInterface,
                                                           QStringLiteral("ResolveService"));
        call << kInterfaceUnspecified << kProtocolUnspecified << service.name << service.type << service.domain
             << kProtocolIPv4 << uint(0);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMs(timeoutSeconds)), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    const QVariantList args = reply.arguments();
                    if (w->isError() || reply.type() != QDBusMessage::ReplyMessage || args.size() < 10) {
                        done(std::nullopt);
                        return;
                    }
                    BonjourResolution resolution;
                    resolution.name = args.at(2).toString();
                    resolution.hostName = args.at(5).toString();
                    const QString address = args.at(7).toString();
                    if (!address.isEmpty()) resolution.addresses.append(address);
                    QList<QByteArray> items;
                    const QVariant txt = args.at(9);
                    if (txt.canConvert<QDBusArgument>())
                        items = qdbus_cast<QList<QByteArray>>(txt.value<QDBusArgument>());
                    else
                        items = txt.value<QList<QByteArray>>();
                    if (!items.isEmpty()) resolution.txt = items;
                    done(std::move(resolution));
                });
    }

    void resolveHost(const QString& hostName, double timeoutSeconds, std::function<void(QStringList)> done)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kAvahiService, QStringLiteral("/"), kServerInterface,
                                                           QStringLiteral("ResolveHostName"));
        call << kInterfaceUnspecified << kProtocolUnspecified << hostName << kProtocolIPv4 << uint(0);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMs(timeoutSeconds)), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    const QVariantList args = reply.arguments();
                    QStringList addresses;
                    if (!w->isError() && reply.type() == QDBusMessage::ReplyMessage && args.size() >= 5 &&
                        !args.at(4).toString().isEmpty())
                        addresses.append(args.at(4).toString());
                    done(addresses);
                });
    }

private slots:
    // ItemNew(int32 interface, int32 protocol, string name, string type, string domain, uint32 flags)
    void onItemNew(const QDBusMessage& message)
    {
        const QVariantList args = message.arguments();
        if (args.size() < 5) return;
        BonjourService service{args.at(2).toString(), args.at(3).toString(), args.at(4).toString()};
        const auto it = handlers_.find(service.type);
        if (it == handlers_.end()) return;
        it->second({service});
    }

private:
    void subscribe()
    {
        if (subscribed_) return;
        subscribed_ = true;
        // Before any browser exists: Avahi may report items before the call that made the browser returns.
        bus_.connect(kAvahiService, QString(), kBrowserInterface, QStringLiteral("ItemNew"), this,
                     SLOT(onItemNew(QDBusMessage)));
    }

    QDBusConnection bus_;
    bool subscribed_ = false;
    std::map<QString, std::function<void(const std::vector<BonjourService>&)>> handlers_;
};

class AvahiBonjourBackend : public BonjourBackend {
public:
    explicit AvahiBonjourBackend(QDBusConnection bus) : bus_(std::move(bus)) {}
    ~AvahiBonjourBackend() override
    {
        if (client_) client_->deleteLater();
    }

    void browse(const QString& type, std::function<void(const std::vector<BonjourService>&)> onResults) override
    {
        QPointer<AvahiClient> client = ensureClient();
        MainExecutor::post([client, type, onResults = std::move(onResults)]() mutable {
            if (client) client->browse(type, std::move(onResults));
        });
    }

    void resolve(const BonjourService& service, double timeoutSeconds,
                 std::function<void(std::optional<BonjourResolution>)> done) override
    {
        ensureClient()->resolve(service, timeoutSeconds, std::move(done));
    }

    void resolveHostIPv4(const QString& hostName, double timeoutSeconds, std::function<void(QStringList)> done) override
    {
        QString lower = hostName.toLower();
        if (lower.endsWith(u'.')) lower.chop(1);
        if (!lower.endsWith(QStringLiteral(".local"))) {
            done({});
            return;
        }
        ensureClient()->resolveHost(hostName, timeoutSeconds, std::move(done));
    }

private:
    // Made on first use; browse() may come from another thread, the client itself is only used on the
    // main thread.
    QPointer<AvahiClient> ensureClient()
    {
        std::call_once(made_, [this] {
            client_ = new AvahiClient(bus_);
            if (QObject* app = QCoreApplication::instance()) client_->moveToThread(app->thread());
        });
        return client_;
    }

    QDBusConnection bus_;
    std::once_flag made_;
    QPointer<AvahiClient> client_;
};

}  // namespace

std::shared_ptr<BonjourBackend> makeAvahiBonjourBackend(QDBusConnection bus)
{
    return std::make_shared<AvahiBonjourBackend>(std::move(bus));
}

}  // namespace tc

#include "bonjour_avahi.moc"
