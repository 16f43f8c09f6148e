#include "network/history/network_history_database.h"

#include "platform/path_text.h"
#include "core/format.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <set>

namespace tc {

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kRetentionSeconds = qint64(NetworkHistoryDatabase::kRetentionDays) * 86400;

qint64 unixSeconds(const QDateTime& t) { return t.toSecsSinceEpoch(); }
qint64 hourBucket(qint64 seconds)
{
    // floor(t / 3600) × 3600, also before 1970.
    qint64 q = seconds / kHour;
    if (seconds % kHour < 0) --q;
    return q * kHour;
}
QDateTime fromUnix(qint64 s) { return QDateTime::fromSecsSinceEpoch(s, Qt::UTC); }

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    void bind32(int i, int v) { sqlite3_bind_int(stmt_, i, v); }
    void bind(int i, const QString& s)
    {
        const QByteArray u = s.toUtf8();
        sqlite3_bind_text(stmt_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const std::optional<QString>& s)
    {
        if (s)
            bind(i, *s);
        else
            sqlite3_bind_null(stmt_, i);
    }
    int step() { return sqlite3_step(stmt_); }
    qint64 int64(int c) const { return sqlite3_column_int64(stmt_, c); }
    bool isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    QString text(int c) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, c)) : QString();
    }
    std::optional<QString> optText(int c) const
    {
        if (isNull(c)) return std::nullopt;
        return text(c);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Tracks the first write failure of one recording call, logged once at its end.
struct WriteFailures {
    sqlite3* db;
    QString first;
    void check(bool ok)
    {
        if (!ok && first.isEmpty()) first = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("not open");
    }
    ~WriteFailures()
    {
        if (!first.isEmpty())
            TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Network history write failed"), std::nullopt,
                                         LogMetadata{{QStringLiteral("error"), first}});
    }
};

// Holds the calls of one recording in one transaction.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db)
    {
        if (db_) sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    }
    ~Transaction()
    {
        if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_;
};

bool hadRows(sqlite3* db, const char* sql)
{
    Statement s(db, sql);
    if (!s.ok() || s.step() != SQLITE_ROW) return false;
    return s.int64(0) != 0;
}

}  // namespace

QString csvField(const QString& text)
{
    QString t = text;
    if (!t.isEmpty() &&
        (t[0] == QLatin1Char('=') || t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-') || t[0] == QLatin1Char('@')))
        t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) ||
        t.contains(QLatin1Char('\r'))) {
        t.replace(QLatin1String("\""), QLatin1String("\"\""));
        t = QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

NetworkHistoryDatabase::NetworkHistoryDatabase(const QString& path, const Clock& clock) : clock_(clock)
{
    if (path.isEmpty() || sqlite3_open(pathBytes(path).constData(), &db_) != SQLITE_OK) {
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Failed to open network history database"));
        return;
    }
    exec("CREATE TABLE IF NOT EXISTS app_traffic_hourly (app TEXT NOT NULL, hour_timestamp INTEGER NOT NULL, "
         "bytes_in INTEGER NOT NULL, bytes_out INTEGER NOT NULL, PRIMARY KEY (app, hour_timestamp))");
    exec("CREATE TABLE IF NOT EXISTS device_presence (mac TEXT PRIMARY KEY, display_name TEXT, last_ip TEXT, "
         "first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS known_destinations (host TEXT PRIMARY KEY, first_seen INTEGER NOT NULL, "
         "last_seen INTEGER NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS destination_hourly (host TEXT NOT NULL, hour_timestamp INTEGER NOT NULL, "
         "connections INTEGER NOT NULL, country TEXT, category TEXT, PRIMARY KEY (host, hour_timestamp))");
    exec("CREATE INDEX IF NOT EXISTS idx_app_traffic_hour ON app_traffic_hourly(hour_timestamp)");
    exec("CREATE INDEX IF NOT EXISTS idx_dest_hour ON destination_hourly(hour_timestamp)");
}

NetworkHistoryDatabase::~NetworkHistoryDatabase()
{
    if (db_) sqlite3_close(db_);
}

QString NetworkHistoryDatabase::defaultPath()
{
    const Paths& paths = Paths::system();
    const QString dir = paths.appDataDir();
    if (!dir.isEmpty()) {
        Paths::ensurePrivateDir(dir);
        return dir + QLatin1Char('/') + QLatin1String(kFileName);
    }
    const QString temp = paths.privateTempDir();
    return temp.isEmpty() ? QString() : temp + QStringLiteral("/tesmir_network_history.sqlite");
}

bool NetworkHistoryDatabase::exec(const char* sql)
{
    if (!db_) return false;
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (message) {
        TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Network history SQL error"), std::nullopt,
                                     LogMetadata{{QStringLiteral("error"), QString::fromUtf8(message)}});
        sqlite3_free(message);
    }
    return false;
}

qint64 NetworkHistoryDatabase::nowSeconds() const { return unixSeconds(clock_.now()); }

void NetworkHistoryDatabase::recordAppTraffic(const std::vector<ProcessNetworkUsage>& processes, const QDateTime& time)
{
    const qint64 hour = hourBucket(unixSeconds(time));
    std::map<QString, std::pair<qint64, qint64>> byName;
    std::set<qint32> seen;
    for (const ProcessNetworkUsage& p : processes) {
        seen.insert(p.pid);
        qint64 in = 0, out = 0;
        if (auto it = previousTotals_.find(p.pid); it != previousTotals_.end()) {
            // Saturating differences: counters that went down (pid reused, reset) count as 0.
            if (p.totalBytesIn > it->second.first) in = qint64(quint64(p.totalBytesIn) - quint64(it->second.first));
            if (p.totalBytesOut > it->second.second)
                out = qint64(quint64(p.totalBytesOut) - quint64(it->second.second));
        }
        previousTotals_[p.pid] = {p.totalBytesIn, p.totalBytesOut};
        if (in > 0 || out > 0) {
            auto& entry = byName[p.processName];
            entry.first += in;
            entry.second += out;
        }
    }
    std::erase_if(previousTotals_, [&](const auto& kv) { return !seen.count(kv.first); });

    if (!byName.empty()) {
        WriteFailures failures{db_, {}};
        Transaction tx(db_);
        Statement upsert(
            db_, "INSERT INTO app_traffic_hourly (app, hour_timestamp, bytes_in, bytes_out) VALUES (?, ?, ?, ?) "
                 "ON CONFLICT(app, hour_timestamp) DO UPDATE SET bytes_in = bytes_in + excluded.bytes_in, "
                 "bytes_out = bytes_out + excluded.bytes_out");
        failures.check(upsert.ok());
        if (upsert.ok()) {
            for (const auto& [name, bytes] : byName) {
                upsert.reset();
                upsert.bind(1, name);
                upsert.bind(2, hour);
                upsert.bind(3, bytes.first);
                upsert.bind(4, bytes.second);
                failures.check(upsert.step() == SQLITE_DONE);
            }
        }
    }
    sweepRetention(time);
}

void NetworkHistoryDatabase::sweepRetention(const QDateTime& time)
{
    if (lastRetentionSweep_ && lastRetentionSweep_->secsTo(time) <= kHour) return;
    lastRetentionSweep_ = time;
    const qint64 cutoff = unixSeconds(time) - kRetentionSeconds;
    const QByteArray c = QByteArray::number(cutoff);
    exec(("DELETE FROM app_traffic_hourly WHERE hour_timestamp < " + c).constData());
    exec(("DELETE FROM destination_hourly WHERE hour_timestamp < " + c).constData());
    exec(("DELETE FROM device_presence WHERE last_seen < " + c).constData());
    exec(("DELETE FROM known_destinations WHERE last_seen < " + c).constData());
}

std::vector<AggregatedDestination>
NetworkHistoryDatabase::recordDestinations(const std::vector<AggregatedDestination>& destinations,
                                           const QDateTime& time)
{
    std::vector<AggregatedDestination> fresh;
    const qint64 now = unixSeconds(time);
    const qint64 hour = hourBucket(now);
    const bool had = hadRows(db_, "SELECT EXISTS(SELECT 1 FROM known_destinations)");
    if (!db_) return {};

    WriteFailures failures{db_, {}};
    Transaction tx(db_);
    Statement lookup(db_, "SELECT 1 FROM known_destinations WHERE host = ? LIMIT 1");
    Statement known(db_, "INSERT INTO known_destinations (host, first_seen, last_seen) VALUES (?, ?, ?) "
                         "ON CONFLICT(host) DO UPDATE SET last_seen = excluded.last_seen");
    Statement hourly(db_, "INSERT INTO destination_hourly (host, hour_timestamp, connections, country, category) "
                          "VALUES (?, ?, ?, ?, ?) ON CONFLICT(host, hour_timestamp) DO UPDATE SET "
                          "connections = connections + excluded.connections, "
                          "country = COALESCE(excluded.country, country), category = excluded.category");
    failures.check(known.ok() && hourly.ok());
    for (const AggregatedDestination& d : destinations) {
        if (d.host.isEmpty()) continue;
        bool isNew = true;
        if (lookup.ok()) {
            lookup.reset();
            lookup.bind(1, d.host);
            isNew = lookup.step() != SQLITE_ROW;
        }
        if (isNew) fresh.push_back(d);
        if (known.ok()) {
            known.reset();
            known.bind(1, d.host);
            known.bind(2, now);
            known.bind(3, now);
            failures.check(known.step() == SQLITE_DONE);
        }
        if (hourly.ok()) {
            hourly.reset();
            hourly.bind(1, d.host);
            hourly.bind(2, hour);
            hourly.bind32(3, int(std::clamp<qint64>(d.connectionCount, 0, std::numeric_limits<int>::max())));
            hourly.bind(4, d.countryName);
            hourly.bind(5, destinationCategoryWord(d.category));
            failures.check(hourly.step() == SQLITE_DONE);
        }
    }
    return had ? fresh : std::vector<AggregatedDestination>{};
}

std::vector<HistoryDevice> NetworkHistoryDatabase::recordDevices(const std::vector<HistoryDevice>& devices,
                                                                 const QDateTime& time)
{
    std::vector<HistoryDevice> fresh;
    const qint64 now = unixSeconds(time);
    const bool had = hadRows(db_, "SELECT EXISTS(SELECT 1 FROM device_presence)");
    if (!db_) return {};

    WriteFailures failures{db_, {}};
    Transaction tx(db_);
    Statement lookup(db_, "SELECT 1 FROM device_presence WHERE mac = ? LIMIT 1");
    Statement upsert(db_, "INSERT INTO device_presence (mac, display_name, last_ip, first_seen, last_seen) "
                          "VALUES (?, ?, ?, ?, ?) ON CONFLICT(mac) DO UPDATE SET display_name = excluded.display_name, "
                          "last_ip = excluded.last_ip, last_seen = excluded.last_seen");
    failures.check(upsert.ok());
    for (const HistoryDevice& d : devices) {
        if (d.macAddress.isEmpty() || d.macAddress == QLatin1String("(incomplete)")) continue;
        bool isNew = true;
        if (lookup.ok()) {
            lookup.reset();
            lookup.bind(1, d.macAddress);
            isNew = lookup.step() != SQLITE_ROW;
        }
        if (isNew) fresh.push_back(d);
        if (upsert.ok()) {
            upsert.reset();
            upsert.bind(1, d.macAddress);
            upsert.bind(2, d.displayName);
            upsert.bind(3, d.ipAddress);
            upsert.bind(4, now);
            upsert.bind(5, now);
            failures.check(upsert.step() == SQLITE_DONE);
        }
    }
    return had ? fresh : std::vector<HistoryDevice>{};
}

std::vector<AppTrafficTotal> NetworkHistoryDatabase::topApps(qint64 hours, qint64 limit)
{
    std::vector<AppTrafficTotal> out;
    Statement s(db_, "SELECT app, SUM(bytes_in), SUM(bytes_out) FROM app_traffic_hourly WHERE hour_timestamp >= ? "
                     "GROUP BY app ORDER BY SUM(bytes_in) + SUM(bytes_out) DESC LIMIT ?");
    if (!s.ok()) return out;
    s.bind(1, nowSeconds() - hours * kHour);
    s.bind32(2, int(std::clamp<qint64>(limit, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    while (s.step() == SQLITE_ROW) out.push_back({s.text(0), s.int64(1), s.int64(2)});
    return out;
}

std::vector<AppTrafficPoint> NetworkHistoryDatabase::appTimeline(const QString& app, qint64 hours)
{
    std::vector<AppTrafficPoint> out;
    Statement s(db_, "SELECT hour_timestamp, bytes_in, bytes_out FROM app_traffic_hourly WHERE app = ? AND "
                     "hour_timestamp >= ? ORDER BY hour_timestamp ASC");
    if (!s.ok()) return out;
    s.bind(1, app);
    s.bind(2, nowSeconds() - hours * kHour);
    while (s.step() == SQLITE_ROW) out.push_back({QUuid::createUuid(), fromUnix(s.int64(0)), s.int64(1), s.int64(2)});
    return out;
}

std::optional<PresenceRecord> NetworkHistoryDatabase::presence(const QString& mac)
{
    Statement s(db_, "SELECT first_seen, last_seen, last_ip FROM device_presence WHERE mac = ? LIMIT 1");
    if (!s.ok()) return std::nullopt;
    s.bind(1, mac);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return PresenceRecord{fromUnix(s.int64(0)), fromUnix(s.int64(1)), s.optText(2)};
}

std::vector<DestinationStat> NetworkHistoryDatabase::topDestinations(qint64 hours, qint64 limit)
{
    std::vector<DestinationStat> out;
    Statement s(db_, "SELECT host, SUM(connections), MAX(country), MAX(category) FROM destination_hourly "
                     "WHERE hour_timestamp >= ? GROUP BY host ORDER BY SUM(connections) DESC LIMIT ?");
    if (!s.ok()) return out;
    s.bind(1, nowSeconds() - hours * kHour);
    s.bind(2, limit);
    while (s.step() == SQLITE_ROW) out.push_back({s.text(0), s.int64(1), s.optText(2), s.text(3)});
    return out;
}

std::vector<CountryStat> NetworkHistoryDatabase::byCountry(qint64 hours)
{
    std::vector<CountryStat> out;
    Statement s(db_,
                "SELECT COALESCE(country, 'Unknown'), SUM(connections), COUNT(DISTINCT host) "
                "FROM destination_hourly WHERE hour_timestamp >= ? GROUP BY country ORDER BY SUM(connections) DESC");
    if (!s.ok()) return out;
    s.bind(1, nowSeconds() - hours * kHour);
    while (s.step() == SQLITE_ROW) out.push_back({s.text(0), s.int64(1), s.int64(2)});
    return out;
}

std::vector<CategoryStat> NetworkHistoryDatabase::byCategory(qint64 hours)
{
    std::vector<CategoryStat> out;
    Statement s(db_, "SELECT COALESCE(category, 'Other'), SUM(connections) FROM destination_hourly "
                     "WHERE hour_timestamp >= ? GROUP BY category ORDER BY SUM(connections) DESC");
    if (!s.ok()) return out;
    s.bind(1, nowSeconds() - hours * kHour);
    while (s.step() == SQLITE_ROW) out.push_back({s.text(0), s.int64(1)});
    return out;
}

std::vector<DevicePresence> NetworkHistoryDatabase::devices()
{
    std::vector<DevicePresence> out;
    Statement s(db_, "SELECT mac, display_name, last_ip, first_seen, last_seen FROM device_presence "
                     "ORDER BY last_seen DESC");
    if (!s.ok()) return out;
    while (s.step() == SQLITE_ROW)
        out.push_back({s.text(0), s.isNull(1) ? QStringLiteral("?") : s.text(1), s.optText(2), fromUnix(s.int64(3)),
                       fromUnix(s.int64(4))});
    return out;
}

QString NetworkHistoryDatabase::appsCSV(qint64 hours)
{
    QString out = QStringLiteral("app,bytes_in,bytes_out,total\n");
    for (const auto& a : topApps(hours, 1000))
        out += csvField(a.app) + QLatin1Char(',') + QString::number(a.bytesIn) + QLatin1Char(',') +
               QString::number(a.bytesOut) + QLatin1Char(',') + QString::number(a.bytesIn + a.bytesOut) +
               QLatin1Char('\n');
    return out;
}

QString NetworkHistoryDatabase::destinationsCSV(qint64 hours)
{
    QString out = QStringLiteral("host,connections,country,category\n");
    for (const auto& d : topDestinations(hours, 1000))
        out += csvField(d.host) + QLatin1Char(',') + QString::number(d.connections) + QLatin1Char(',') +
               csvField(d.country.value_or(QString())) + QLatin1Char(',') +
               csvField(destinationCategoryLabelOfWord(d.category)) + QLatin1Char('\n');
    return out;
}

QString NetworkHistoryDatabase::devicesCSV()
{
    QString out = QStringLiteral("name,mac,last_ip,first_seen,last_seen\n");
    for (const auto& d : devices())
        out += csvField(d.name) + QLatin1Char(',') + csvField(d.mac) + QLatin1Char(',') +
               csvField(d.lastIP.value_or(QString())) + QLatin1Char(',') + fmt::isoDate(d.firstSeen) +
               QLatin1Char(',') + fmt::isoDate(d.lastSeen) + QLatin1Char('\n');
    return out;
}

std::optional<QString> NetworkHistoryDatabase::exportJSON(qint64 hours, const QString& exportFolder)
{
    QJsonObject root;
    root.insert(QStringLiteral("generatedAt"), fmt::isoDate(clock_.now()));
    root.insert(QStringLiteral("windowHours"), QJsonValue(hours));
    QJsonArray apps;
    for (const auto& a : topApps(hours, 100))
        apps.append(QJsonObject{{QStringLiteral("app"), a.app},
                                {QStringLiteral("bytesIn"), QJsonValue(a.bytesIn)},
                                {QStringLiteral("bytesOut"), QJsonValue(a.bytesOut)},
                                {QStringLiteral("total"), QJsonValue(a.bytesIn + a.bytesOut)}});
    root.insert(QStringLiteral("topApps"), apps);
    QJsonArray dests;
    for (const auto& d : topDestinations(hours, 200))
        dests.append(QJsonObject{{QStringLiteral("host"), d.host},
                                 {QStringLiteral("connections"), QJsonValue(d.connections)},
                                 {QStringLiteral("country"), d.country.value_or(QString())},
                                 {QStringLiteral("category"), destinationCategoryLabelOfWord(d.category)}});
    root.insert(QStringLiteral("topDestinations"), dests);
    QJsonArray countries;
    for (const auto& c : byCountry(hours))
        countries.append(QJsonObject{{QStringLiteral("country"), c.country},
                                     {QStringLiteral("connections"), QJsonValue(c.connections)},
                                     {QStringLiteral("hosts"), QJsonValue(c.hosts)}});
    root.insert(QStringLiteral("byCountry"), countries);
    QJsonArray categories;
    for (const auto& c : byCategory(hours))
        categories.append(QJsonObject{{QStringLiteral("category"), destinationCategoryLabelOfWord(c.category)},
                                      {QStringLiteral("connections"), QJsonValue(c.connections)}});
    root.insert(QStringLiteral("byCategory"), categories);
    QJsonArray devs;
    for (const auto& d : devices())
        devs.append(QJsonObject{{QStringLiteral("name"), d.name},
                                {QStringLiteral("mac"), d.mac},
                                {QStringLiteral("lastIP"), d.lastIP.value_or(QString())},
                                {QStringLiteral("firstSeen"), fmt::isoDate(d.firstSeen)},
                                {QStringLiteral("lastSeen"), fmt::isoDate(d.lastSeen)}});
    root.insert(QStringLiteral("devices"), devs);

    QString folder = exportFolder;
    if (folder.isEmpty()) {
        const QString data = Paths::system().appDataDir();
        if (data.isEmpty()) {
            TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Network history export has no folder"));
            return std::nullopt;
        }
        folder = data + QStringLiteral("/export");
    }
    const QString path = folder + QStringLiteral("/network-history.json");
    if (!Paths::ensurePrivateDir(folder) ||
        !writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented))) {
        TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Network history export could not be written"),
                                     std::nullopt, LogMetadata{{QStringLiteral("path"), path}});
        return std::nullopt;
    }
    return path;
}

}  // namespace tc
