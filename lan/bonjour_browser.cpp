#include "lan/bonjour_browser.h"

#include "lan/oui/oui_csv.h"
#include "platform/main_executor.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QStringDecoder>

#include <arpa/inet.h>
#include <atomic>
#include <map>

namespace tc {

const std::array<BonjourBrowser::ServiceType, 17>& BonjourBrowser::serviceTypes()
{
    static const std::array<ServiceType, 17> types{{
        {"_airplay._tcp", LANDeviceType::tv},
        {"_raop._tcp", LANDeviceType::smartHome},
        {"_googlecast._tcp", LANDeviceType::tv},
        {"_spotify-connect._tcp", LANDeviceType::smartHome},
        {"_sonos._tcp", LANDeviceType::smartHome},
        {"_hap._tcp", LANDeviceType::smartHome},
        {"_ipp._tcp", LANDeviceType::printer},
        {"_ipps._tcp", LANDeviceType::printer},
        {"_printer._tcp", LANDeviceType::printer},
        {"_pdl-datastream._tcp", LANDeviceType::printer},
        {"_scanner._tcp", LANDeviceType::printer},
        {"_smb._tcp", LANDeviceType::pc},
        {"_afpovertcp._tcp", LANDeviceType::pc},
        {"_ssh._tcp", LANDeviceType::pc},
        {"_rfb._tcp", LANDeviceType::pc},
        {"_companion-link._tcp", LANDeviceType::apple},
        {"_device-info._tcp", std::nullopt},
    }};
    return types;
}

BonjourBrowser::BonjourBrowser(std::shared_ptr<BonjourBackend> backend, double resolveTimeoutSeconds)
    : backend_(std::move(backend)), resolveTimeout_(resolveTimeoutSeconds),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.bonjour"), QoS::defaultQoS))
{}

std::shared_ptr<BonjourBrowser> BonjourBrowser::create(std::shared_ptr<BonjourBackend> backend,
                                                       double resolveTimeoutSeconds)
{
    return std::shared_ptr<BonjourBrowser>(new BonjourBrowser(std::move(backend), resolveTimeoutSeconds));
}

BonjourBrowser& BonjourBrowser::shared()
{
    static auto* instance =
        new std::shared_ptr<BonjourBrowser>(create(makeAvahiBonjourBackend(QDBusConnection::systemBus())));
    return **instance;
}

void BonjourBrowser::start()
{
    std::weak_ptr<BonjourBrowser> weak = weak_from_this();
    queue_->async([weak] {
        if (auto self = weak.lock()) self->startWork();
    });
}

void BonjourBrowser::startWork()
{
    if (started_) return;
    started_ = true;
    std::weak_ptr<BonjourBrowser> weak = weak_from_this();
    for (const ServiceType& row : serviceTypes()) {
        const std::optional<LANDeviceType> hint = row.device;
        backend_->browse(QString::fromLatin1(row.type), [weak, hint](const std::vector<BonjourService>& results) {
            auto self = weak.lock();
            if (!self) return;
            self->queue_->async([weak, results, hint] {
                if (auto alive = weak.lock()) alive->handleResults(results, hint);
            });
        });
        ++browsers_;
    }
}

void BonjourBrowser::handleResults(const std::vector<BonjourService>& results, std::optional<LANDeviceType> hint)
{
    std::weak_ptr<BonjourBrowser> weak = weak_from_this();
    for (const BonjourService& service : results) {
        const QString key = service.name + u'|' + service.type;
        {
            std::lock_guard guard(lock_);
            if (seen_.contains(key)) continue;
            seen_.insert(key);
        }
        MainExecutor::post([weak, service, hint] {
            if (auto self = weak.lock()) self->startResolution(service, hint);
        });
    }
}

void BonjourBrowser::startResolution(const BonjourService& service, std::optional<LANDeviceType> hint)
{
    std::weak_ptr<BonjourBrowser> weak = weak_from_this();
    backend_->resolve(service, resolveTimeout_, [weak, hint](std::optional<BonjourResolution> resolution) {
        // A failed or timed-out resolution leaves nothing behind; its key stays seen.
        if (!resolution) return;
        if (auto self = weak.lock()) self->didResolve(*resolution, hint);
    });
}

void BonjourBrowser::didResolve(const BonjourResolution& resolution, std::optional<LANDeviceType> hint)
{
    const QString name = cleanServiceName(resolution.name);
    const std::optional<QString> model = modelFromTXT(resolution.txt);
    const QStringList addresses = ipv4Addresses(resolution.addresses);
    if (!addresses.isEmpty() || !resolution.hostName || resolution.hostName->isEmpty()) {
        record(addresses, name, hint, model);
        return;
    }
    // No IPv4 record: the host name's IPv4 addresses, asked asynchronously.
    std::weak_ptr<BonjourBrowser> weak = weak_from_this();
    backend_->resolveHostIPv4(*resolution.hostName, resolveTimeout_, [weak, name, hint, model](QStringList found) {
        if (auto self = weak.lock()) self->record(ipv4Addresses(found), name, hint, model);
    });
}

void BonjourBrowser::record(const QStringList& addresses, const QString& name, std::optional<LANDeviceType> hint,
                            const std::optional<QString>& model)
{
    for (const QString& address : addresses) {
        std::lock_guard guard(lock_);
        const Info existing = byIP_.value(address);
        Info updated;
        updated.name = !name.isEmpty() ? std::optional<QString>(name) : existing.name;
        updated.type = hint ? hint : existing.type;
        updated.model = model && !model->isEmpty() ? model : existing.model;
        byIP_.insert(address, updated);
    }
}

std::optional<BonjourBrowser::Info> BonjourBrowser::info(const QString& ipv4Address) const
{
    std::lock_guard guard(lock_);
    const auto it = byIP_.constFind(ipv4Address);
    if (it == byIP_.cend()) return std::nullopt;
    return it.value();
}

int BonjourBrowser::browserCount() const
{
    return queue_->sync([this] { return browsers_; });
}

bool BonjourBrowser::hasSeen(const QString& name, const QString& type) const
{
    std::lock_guard guard(lock_);
    return seen_.contains(name + u'|' + type);
}

QString BonjourBrowser::cleanServiceName(const QString& name)
{
    const qsizetype at = name.indexOf(u'@');
    if (at < 0) return name;
    const QString after = trimBlanks(QStringView(name).mid(at + 1));
    return after.isEmpty() ? name : after;
}

std::optional<QString> BonjourBrowser::modelFromTXT(const std::optional<QList<QByteArray>>& txt)
{
    if (!txt || txt->isEmpty()) return std::nullopt;
    // Key map as DNS-SD reads it: split at the first "="; the first occurrence of a key counts.
    std::map<QByteArray, QByteArray> keys;
    for (const QByteArray& item : *txt) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray key = eq < 0 ? item : item.left(eq);
        if (key.isEmpty()) continue;
        keys.emplace(key, eq < 0 ? QByteArray() : item.mid(eq + 1));
    }
    for (const char* wanted : {"model", "am", "ty"}) {
        const auto it = keys.find(QByteArray(wanted));
        if (it == keys.end()) continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(it->second);
        if (decoder.hasError()) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

QStringList BonjourBrowser::ipv4Addresses(const QStringList& addresses)
{
    QStringList out;
    for (const QString& address : addresses) {
        in_addr raw{};
        const QByteArray text = address.toLatin1();
        if (address.contains(u':') || ::inet_pton(AF_INET, text.constData(), &raw) != 1) continue;
        char buffer[16] = {};
        if (::inet_ntop(AF_INET, &raw, buffer, sizeof buffer) && buffer[0] != '\0')
            out.append(QString::fromLatin1(buffer));
    }
    return out;
}

}  // namespace tc
