#include "ui/screens/network/network_history_services.h"

#include "core/logger.h"
#include "lan/port_scanner.h"
#include "network/geo/geoip_service.h"
#include "network/history/network_history_store.h"
#include "network/network_store.h"
#include "platform/clock.h"
#include "platform/reveal.h"

#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>

namespace tc {

NetworkHistoryQueries::~NetworkHistoryQueries() = default;
CsvDestinationChooser::~CsvDestinationChooser() = default;

NetworkHistoryStore& StoreHistoryQueries::store()
{
    if (!store_) store_ = &NetworkHistoryStore::shared();
    return *store_;
}

void StoreHistoryQueries::topApps(qint64 hours, qint64 limit, std::function<void(std::vector<AppTrafficTotal>)> done)
{
    store().read<std::vector<AppTrafficTotal>>([=](NetworkHistoryDatabase& db) { return db.topApps(hours, limit); },
                                               std::move(done));
}

void StoreHistoryQueries::topDestinations(qint64 hours, qint64 limit,
                                          std::function<void(std::vector<DestinationStat>)> done)
{
    store().read<std::vector<DestinationStat>>(
        [=](NetworkHistoryDatabase& db) { return db.topDestinations(hours, limit); }, std::move(done));
}

void StoreHistoryQueries::byCountry(qint64 hours, std::function<void(std::vector<CountryStat>)> done)
{
    store().read<std::vector<CountryStat>>([=](NetworkHistoryDatabase& db) { return db.byCountry(hours); },
                                           std::move(done));
}

void StoreHistoryQueries::byCategory(qint64 hours, std::function<void(std::vector<CategoryStat>)> done)
{
    store().read<std::vector<CategoryStat>>([=](NetworkHistoryDatabase& db) { return db.byCategory(hours); },
                                            std::move(done));
}

void StoreHistoryQueries::devices(std::function<void(std::vector<DevicePresence>)> done)
{
    store().read<std::vector<DevicePresence>>([](NetworkHistoryDatabase& db) { return db.devices(); }, std::move(done));
}

void StoreHistoryQueries::appTimeline(const QString& app, qint64 hours,
                                      std::function<void(std::vector<AppTrafficPoint>)> done)
{
    store().read<std::vector<AppTrafficPoint>>([=](NetworkHistoryDatabase& db) { return db.appTimeline(app, hours); },
                                               std::move(done));
}

void StoreHistoryQueries::presence(const QString& mac, std::function<void(std::optional<PresenceRecord>)> done)
{
    store().read<std::optional<PresenceRecord>>([=](NetworkHistoryDatabase& db) { return db.presence(mac); },
                                                std::move(done));
}

void StoreHistoryQueries::csv(nethistory::Entity entity, qint64 hours, std::function<void(QString)> done)
{
    store().read<QString>(
        [=](NetworkHistoryDatabase& db) {
            switch (entity) {
            case nethistory::Entity::apps: return db.appsCSV(hours);
            case nethistory::Entity::destinations: return db.destinationsCSV(hours);
            case nethistory::Entity::devices: return db.devicesCSV();
            }
            return QString();
        },
        std::move(done));
}

void StoreHistoryQueries::exportJSON(qint64 hours, std::function<void(std::optional<QString>)> done)
{
    store().read<std::optional<QString>>([=](NetworkHistoryDatabase& db) { return db.exportJSON(hours); },
                                         std::move(done));
}

void DialogCsvDestinationChooser::choose(QWidget* parent, const QString& suggestedName,
                                         std::function<void(std::optional<QString>)> done)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({QStringLiteral("CSV (*.csv)")});
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(suggestedName);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done, answered](int result) {
        if (*answered) return;
        *answered = true;
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.front().isEmpty())
            done(files.front());
        else
            done(std::nullopt);
    });
    dialog->open();
}

bool writeTextFileAtomically(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

NetworkDetailServices& NetworkDetailServices::system()
{
    static NetworkDetailServices* services = [] {
        auto* s = new NetworkDetailServices;
        s->history = new StoreHistoryQueries;
        s->recordings = &NetworkHistoryStore::shared().feed();
        s->csvDestination = new DialogCsvDestinationChooser;
        s->revealer = &systemFileRevealer();
        s->clock = &Clock::system();
        s->geoLookup = [](const QString& host) { return GeoIPService::shared().lookup(host); };
        s->deviceLookups.vendor = [](const QString& mac) -> std::optional<QString> {
            if (auto v = lookupOUIVendor(mac)) return v->vendor;
            return std::nullopt;
        };
        s->deviceLookups.openPorts = [](const QString& ip) { return PortScanner::shared().openPorts(ip); };
        s->processForKey = [](const QString& key) -> std::optional<ProcessNetworkUsage> {
            const auto& talkers = NetworkStore::shared().connectionData().topTalkers;
            for (const ProcessNetworkUsage& p : talkers)
                if (QString::number(p.pid) == key) return p;
            for (const ProcessNetworkUsage& p : talkers)
                if (p.processName == key) return p;
            return std::nullopt;
        };
        s->deviceForKey = [](const QString& key) -> std::optional<LANDevice> {
            const auto& devices = NetworkStore::shared().lanData().devices;
            for (const LANDevice& d : devices)
                if (!d.macAddress.isEmpty() && d.macAddress.compare(key, Qt::CaseInsensitive) == 0) return d;
            for (const LANDevice& d : devices)
                if (d.ipAddress == key) return d;
            return std::nullopt;
        };
        return s;
    }();
    return *services;
}

}  // namespace tc
