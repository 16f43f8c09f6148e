#pragma once

// The DNS-SD facility of the Bonjour browser: browse a service type in "local", resolve one service, and
// find the IPv4 addresses of a ".local" host name. The Linux backend talks to Avahi over D-Bus; tests feed
// a fake. Without Avahi, browsing simply yields nothing.

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

struct BonjourService {
    QString name;
    QString type;
    QString domain;
    friend bool operator==(const BonjourService&, const BonjourService&) = default;
};

struct BonjourResolution {
    QString name;
    std::optional<QList<QByteArray>> txt;  // TXT items ("key=value" bytes); none when the service has none
    QStringList addresses;                 // address texts as resolved (IPv4 dotted decimal or IPv6)
    std::optional<QString> hostName;
};

class BonjourBackend {
public:
    virtual ~BonjourBackend();

    // Starts browsing `type` in the domain "local". onResults gets sets of services as they are reported
    // (each service may be reported again, for instance once per interface), on any thread. A browser that
    // cannot start reports nothing.
    virtual void browse(const QString& type, std::function<void(const std::vector<BonjourService>&)> onResults) = 0;

    // Resolves one service within `timeoutSeconds`; done gets the resolution, or none on failure or
    // time-out, exactly once, on the main thread. Called on the main thread; never blocks.
    virtual void resolve(const BonjourService& service, double timeoutSeconds,
                         std::function<void(std::optional<BonjourResolution>)> done) = 0;

    // The IPv4 addresses of a host name, through multicast DNS only: names not ending in ".local" get none
    // without any lookup. done is called exactly once on the main thread. Called on the main thread.
    virtual void resolveHostIPv4(const QString& hostName, double timeoutSeconds,
                                 std::function<void(QStringList)> done) = 0;
};

// Avahi (org.freedesktop.Avahi) on `bus`, the system bus in the product. Signals are subscribed to before
// any browser starts, so no early report is missed. Thread-safe: the D-Bus work happens on the main thread.
std::shared_ptr<BonjourBackend> makeAvahiBonjourBackend(QDBusConnection bus);

}  // namespace tc
