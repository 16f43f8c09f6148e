#pragma once

// The Bonjour browser: browses 17 DNS-SD service types from its first start until the process ends,
// resolves every newly seen service (name and type) once, and keeps per IPv4 address a display name, a
// device-type hint and a model. Readers (the LAN pass) look addresses up under the lock; that is the only
// way out of the browser. Nothing here reports errors: a failed browser or resolution just adds nothing.

#include "lan/bonjour_backend.h"
#include "lan/lan_device.h"
#include "platform/serial_queue.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tc {

class BonjourBrowser : public std::enable_shared_from_this<BonjourBrowser> {
public:
    struct Info {
        std::optional<QString> name;
        std::optional<LANDeviceType> type;
        std::optional<QString> model;
        friend bool operator==(const Info&, const Info&) = default;
    };

    struct ServiceType {
        const char* type;
        std::optional<LANDeviceType> device;
    };
    // The browsed service types with the device type each suggests, in order.
    static const std::array<ServiceType, 17>& serviceTypes();

    static constexpr double kResolveTimeoutSeconds = 6.0;

    static std::shared_ptr<BonjourBrowser> create(std::shared_ptr<BonjourBackend> backend,
                                                  double resolveTimeoutSeconds = kResolveTimeoutSeconds);
    // The one browser of the process (Avahi on the system bus), made on first use and never released.
    static BonjourBrowser& shared();

    // Schedules the start on the browser's queue and returns at once; only the first start sets up the 17
    // browsers. Callable from any thread, any number of times.
    void start();

    // What is known about an IPv4 address text; none when nothing is.
    std::optional<Info> info(const QString& ipv4Address) const;

    // For inspection: the number of browsers set up, and whether a name|type key was handed to resolution.
    int browserCount() const;
    bool hasSeen(const QString& name, const QString& type) const;

    // The text after the first "@", trimmed of blanks (not line breaks), when that is not empty; otherwise
    // the whole name.
    static QString cleanServiceName(const QString& name);
    // The value of the first TXT key present among "model", "am", "ty" (exact keys), decoded as strict
    // UTF-8; none when absent, empty data or not UTF-8 (no fall-back to the next key).
    static std::optional<QString> modelFromTXT(const std::optional<QList<QByteArray>>& txt);
    // The dotted-decimal IPv4 texts among the resolved addresses, in order.
    static QStringList ipv4Addresses(const QStringList& addresses);

private:
    BonjourBrowser(std::shared_ptr<BonjourBackend> backend, double resolveTimeoutSeconds);

    void startWork();
    void handleResults(const std::vector<BonjourService>& results, std::optional<LANDeviceType> hint);
    void startResolution(const BonjourService& service, std::optional<LANDeviceType> hint);
    void didResolve(const BonjourResolution& resolution, std::optional<LANDeviceType> hint);
    void record(const QStringList& addresses, const QString& name, std::optional<LANDeviceType> hint,
                const std::optional<QString>& model);

    std::shared_ptr<BonjourBackend> backend_;
    double resolveTimeout_;
    std::unique_ptr<SerialQueue> queue_;
    int browsers_ = 0;      // on the queue only
    bool started_ = false;  // on the queue only

    mutable std::mutex lock_;  // guards byIP_ and seen_
    QHash<QString, Info> byIP_;
    QSet<QString> seen_;
};

}  // namespace tc
