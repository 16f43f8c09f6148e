#pragma once

// The hourly network history in SQLite: bytes per application and hour, remote hosts per hour with their
// country and category, first and last sightings of hosts and of local-network devices; rows are kept for
// 30 days after they were last recorded.
//
// This object is not thread-safe: NetworkHistoryStore owns one and uses it on its own serial queue only.
// Every value is bound to its statement; only the retention cutoff (an integer) is written into SQL text.

#include "network/network_types.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

struct sqlite3;

namespace tc {

class Clock;

struct AppTrafficTotal {
    QString app;
    qint64 bytesIn = 0;
    qint64 bytesOut = 0;
};

struct AppTrafficPoint {
    QUuid id;
    QDateTime hour;
    qint64 bytesIn = 0;
    qint64 bytesOut = 0;
};

struct DestinationStat {
    QString host;
    qint64 connections = 0;
    std::optional<QString> country;
    QString category;
};

struct CountryStat {
    QString country;
    qint64 connections = 0;
    qint64 hosts = 0;
};

struct CategoryStat {
    QString category;
    qint64 connections = 0;
};

struct DevicePresence {
    QString mac;
    QString name;
    std::optional<QString> lastIP;
    QDateTime firstSeen;
    QDateTime lastSeen;
};

struct PresenceRecord {
    QDateTime firstSeen;
    QDateTime lastSeen;
    std::optional<QString> lastIP;
};

class NetworkHistoryDatabase {
public:
    static constexpr int kRetentionDays = 30;
    // The file's name in the application's data folder.
    static constexpr const char* kFileName = "network_history.sqlite";

    // Opens (creating when missing) the database at `path` and creates the schema. `clock` gives "now" for
    // the windowed queries and the export. A failure to open is logged; the object then records nothing
    // and every query answers empty.
    NetworkHistoryDatabase(const QString& path, const Clock& clock);
    ~NetworkHistoryDatabase();
    NetworkHistoryDatabase(const NetworkHistoryDatabase&) = delete;
    NetworkHistoryDatabase& operator=(const NetworkHistoryDatabase&) = delete;

    // network_history.sqlite in the application's data folder, or tesmir_network_history.sqlite in the
    // private temporary folder when there is none. Makes the folder.
    static QString defaultPath();

    bool isOpen() const { return db_ != nullptr; }

    // Recorders. Each runs in one transaction and logs a write failure once per call.
    void recordAppTraffic(const std::vector<ProcessNetworkUsage>& processes, const QDateTime& time);
    std::vector<AggregatedDestination> recordDestinations(const std::vector<AggregatedDestination>& destinations,
                                                          const QDateTime& time);
    std::vector<HistoryDevice> recordDevices(const std::vector<HistoryDevice>& devices, const QDateTime& time);
    void sweepRetention(const QDateTime& time);

    // Queries over the hour buckets at or after now - hours × 3600.
    std::vector<AppTrafficTotal> topApps(qint64 hours, qint64 limit);
    std::vector<AppTrafficPoint> appTimeline(const QString& app, qint64 hours);
    std::optional<PresenceRecord> presence(const QString& mac);
    std::vector<DestinationStat> topDestinations(qint64 hours, qint64 limit);
    std::vector<CountryStat> byCountry(qint64 hours);
    std::vector<CategoryStat> byCategory(qint64 hours);
    std::vector<DevicePresence> devices();

    QString appsCSV(qint64 hours);
    QString destinationsCSV(qint64 hours);
    QString devicesCSV();

    // Writes network-history.json (pretty-printed, sorted keys) into `exportFolder` (default: "export" in the
    // application's data folder) and returns its path; nothing, logged, when it cannot be written.
    std::optional<QString> exportJSON(qint64 hours, const QString& exportFolder = QString());

private:
    bool exec(const char* sql);
    qint64 nowSeconds() const;

    sqlite3* db_ = nullptr;
    const Clock& clock_;
    std::map<qint32, std::pair<qint64, qint64>> previousTotals_;
    std::optional<QDateTime> lastRetentionSweep_;  // none: the distant past
};

// A CSV field: quoted when it holds a comma, a double quote, a line feed or a carriage return (inner quotes
// doubled); a text beginning with "=", "+", "-" or "@" first gets a leading single quote.
QString csvField(const QString& text);

}  // namespace tc
