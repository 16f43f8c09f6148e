#pragma once

// What the network detail sheets and the history section read and call, behind small interfaces so that tests
// run them on fakes: the history queries (answered on the main thread in call order), the CSV save
// destination, the atomic text writer, the file revealer, the GeoIP and LAN caches and the live snapshots
// a row key is looked up in. Nothing here starts a network lookup: every lookup only reads caches or files.

#include "ui/screens/network/network_history_model.h"
#include "ui/screens/network/network_sheet_model.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tc {

class Clock;
class FileRevealing;
class NetworkHistoryFeed;
class NetworkHistoryStore;

// The history queries the section and the sheets make. Every answer arrives on the main thread, in the order
// of the calls; none is made on the caller's thread.
class NetworkHistoryQueries {
public:
    virtual ~NetworkHistoryQueries();
    virtual void topApps(qint64 hours, qint64 limit, std::function<void(std::vector<AppTrafficTotal>)> done) = 0;
    virtual void topDestinations(qint64 hours, qint64 limit,
                                 std::function<void(std::vector<DestinationStat>)> done) = 0;
    virtual void byCountry(qint64 hours, std::function<void(std::vector<CountryStat>)> done) = 0;
    virtual void byCategory(qint64 hours, std::function<void(std::vector<CategoryStat>)> done) = 0;
    virtual void devices(std::function<void(std::vector<DevicePresence>)> done) = 0;
    virtual void appTimeline(const QString& app, qint64 hours,
                             std::function<void(std::vector<AppTrafficPoint>)> done) = 0;
    virtual void presence(const QString& mac, std::function<void(std::optional<PresenceRecord>)> done) = 0;
    // The store's CSV of `entity` (hours ignored for devices).
    virtual void csv(nethistory::Entity entity, qint64 hours, std::function<void(QString)> done) = 0;
    // Writes the JSON export and answers its path; nothing when it was not written.
    virtual void exportJSON(qint64 hours, std::function<void(std::optional<QString>)> done) = 0;
};

// The queries over the application's network-history store (its serial worker).
class StoreHistoryQueries final : public NetworkHistoryQueries {
public:
    explicit StoreHistoryQueries(NetworkHistoryStore& store) : store_(&store) {}
    // The shared store, made at the first query.
    StoreHistoryQueries() = default;
    void topApps(qint64 hours, qint64 limit, std::function<void(std::vector<AppTrafficTotal>)> done) override;
    void topDestinations(qint64 hours, qint64 limit, std::function<void(std::vector<DestinationStat>)> done) override;
    void byCountry(qint64 hours, std::function<void(std::vector<CountryStat>)> done) override;
    void byCategory(qint64 hours, std::function<void(std::vector<CategoryStat>)> done) override;
    void devices(std::function<void(std::vector<DevicePresence>)> done) override;
    void appTimeline(const QString& app, qint64 hours, std::function<void(std::vector<AppTrafficPoint>)> done) override;
    void presence(const QString& mac, std::function<void(std::optional<PresenceRecord>)> done) override;
    void csv(nethistory::Entity entity, qint64 hours, std::function<void(QString)> done) override;
    void exportJSON(qint64 hours, std::function<void(std::optional<QString>)> done) override;

private:
    NetworkHistoryStore& store();
    NetworkHistoryStore* store_ = nullptr;
};

// Asks the user where a CSV export goes. `done` runs once on the main thread with the chosen path, or
// nothing when the user cancelled. Must not block.
class CsvDestinationChooser {
public:
    virtual ~CsvDestinationChooser();
    virtual void choose(QWidget* parent, const QString& suggestedName,
                        std::function<void(std::optional<QString>)> done) = 0;
};

// A window-modal save dialog (open(), not exec()) with the one filter "CSV (*.csv)" and the suffix "csv".
class DialogCsvDestinationChooser final : public CsvDestinationChooser {
public:
    void choose(QWidget* parent, const QString& suggestedName,
                std::function<void(std::optional<QString>)> done) override;
};

// Writes `text` as UTF-8 to `path`, replacing it atomically (QSaveFile); false on any failure. Runs off the
// main thread.
bool writeTextFileAtomically(const QString& path, const QString& text);

struct NetworkDetailServices {
    NetworkHistoryQueries* history = nullptr;  // null: nothing loads, exports do nothing
    NetworkHistoryFeed* recordings = nullptr;  // tells when the history wrote rows (null: never)
    CsvDestinationChooser* csvDestination = nullptr;
    FileRevealing* revealer = nullptr;
    const Clock* clock = nullptr;  // "now" of the device counts
    std::function<bool(const QString& path, const QString& text)> writeText = writeTextFileAtomically;
    // Reads of the machine's caches (GeoIP files, vendor tables, the port scanner's results).
    std::function<std::optional<GeoInfo>(const QString& host)> geoLookup;
    netsheet::DeviceLookups deviceLookups;
    // The live rows a row key stands for: applications by pid (decimal) or process name, devices by MAC or
    // IP address.
    std::function<std::optional<ProcessNetworkUsage>(const QString& key)> processForKey;
    std::function<std::optional<LANDevice>(const QString& key)> deviceForKey;

    // The application's services: the shared history store, GeoIP service, port scanner and network store,
    // the save dialog, the desktop's revealer and the system clock. Made on first use.
    static NetworkDetailServices& system();
};

}  // namespace tc
