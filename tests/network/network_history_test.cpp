#include "network/history/network_history_store.h"
#include "platform/clock.h"
#include "platform/main_executor.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace tc {
namespace {

QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

ProcessNetworkUsage proc(qint32 pid, const char* name, qint64 in, qint64 out)
{
    ProcessNetworkUsage p;
    p.pid = pid;
    p.processName = QString::fromUtf8(name);
    p.totalBytesIn = in;
    p.totalBytesOut = out;
    p.connectionCount = 1;
    return p;
}

AggregatedDestination dest(const char* host, qint64 connections, std::optional<QString> country = std::nullopt,
                           DestinationCategory category = DestinationCategory::unknown)
{
    AggregatedDestination d;
    d.host = QString::fromUtf8(host);
    d.connectionCount = connections;
    d.category = category;
    d.countryName = std::move(country);
    return d;
}

class NetworkHistoryTest : public ::testing::Test {
protected:
    NetworkHistoryTest() : clock(at("2025-03-05T10:30:00Z")), db(dir.file("history.sqlite"), clock) {}

    // Rows of one table as "col|col|..." lines, in key order.
    std::vector<std::string> rows(const char* sql)
    {
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(dir.file("history.sqlite")).constData(), &raw);
        std::vector<std::string> out;
        sqlite3_exec(
            raw, sql,
            [](void* p, int n, char** values, char**) {
                std::string line;
                for (int i = 0; i < n; ++i) line += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
                static_cast<std::vector<std::string>*>(p)->push_back(line);
                return 0;
            },
            &out, nullptr);
        sqlite3_close(raw);
        return out;
    }

    test::TempDir dir;
    ManualClock clock;
    NetworkHistoryDatabase db;
};

TEST_F(NetworkHistoryTest, SchemaNamesAndOrder)
{
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(
        rows("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"),
        (std::vector<std::string>{"table|app_traffic_hourly", "table|device_presence", "table|known_destinations",
                                  "table|destination_hourly", "index|idx_app_traffic_hour", "index|idx_dest_hour"}));
    EXPECT_EQ(rows("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
}

TEST_F(NetworkHistoryTest, AppTrafficCountsDifferencesPerHour)
{
    const QDateTime t0 = at("2025-03-05T10:00:05Z");
    db.recordAppTraffic({proc(1, "Safari", 100, 10), proc(2, "Safari", 50, 5), proc(3, "curl", 7, 7)}, t0);
    EXPECT_TRUE(rows("SELECT * FROM app_traffic_hourly").empty());  // first sighting only learns the counters

    db.recordAppTraffic({proc(1, "Safari", 150, 10), proc(2, "Safari", 60, 8), proc(3, "curl", 7, 7)}, t0.addSecs(5));
    // Two processes of one name add up; a process without traffic writes nothing.
    EXPECT_EQ(rows("SELECT * FROM app_traffic_hourly"), std::vector<std::string>{"Safari|1741168800|60|3"});

    // A counter that went down gives 0 in that direction; pid 3 missing is forgotten.
    db.recordAppTraffic({proc(1, "Safari", 10, 30)}, t0.addSecs(10));
    EXPECT_EQ(rows("SELECT * FROM app_traffic_hourly"), std::vector<std::string>{"Safari|1741168800|60|23"});
    db.recordAppTraffic({proc(1, "Safari", 10, 30), proc(3, "curl", 100, 100)}, t0.addSecs(15));
    EXPECT_EQ(rows("SELECT app FROM app_traffic_hourly WHERE app = 'curl'"), std::vector<std::string>{});

    // The next hour starts a new row.
    db.recordAppTraffic({proc(1, "Safari", 11, 30)}, at("2025-03-05T11:00:00Z"));
    EXPECT_EQ(rows("SELECT hour_timestamp, bytes_in FROM app_traffic_hourly ORDER BY hour_timestamp"),
              (std::vector<std::string>{"1741168800|60", "1741172400|1"}));
}

TEST_F(NetworkHistoryTest, DestinationsFirstSightingAndUpserts)
{
    const QDateTime t = at("2025-03-05T10:10:00Z");
    // The first recording into an empty table reports nothing new.
    EXPECT_TRUE(db.recordDestinations({dest("a.com", 3, QStringLiteral("Germany")), dest("", 9)}, t).empty());
    auto fresh = db.recordDestinations({dest("a.com", 2), dest("b.com", -4, std::nullopt, DestinationCategory::cdn)},
                                       t.addSecs(5));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].host, QStringLiteral("b.com"));
    // Country kept when the later call has none; category follows the latest call; negative counts as 0.
    EXPECT_EQ(rows("SELECT host, connections, country, category FROM destination_hourly ORDER BY host"),
              (std::vector<std::string>{"a.com|5|Germany|Other", "b.com|0|NULL|CDN"}));
    EXPECT_EQ(rows("SELECT host, first_seen, last_seen FROM known_destinations ORDER BY host"),
              (std::vector<std::string>{"a.com|1741169400|1741169405", "b.com|1741169405|1741169405"}));
}

TEST_F(NetworkHistoryTest, DevicesKeepFirstSeenAndSkipUnknownMacs)
{
    const QDateTime t = at("2025-03-05T10:10:00Z");
    EXPECT_TRUE(
        db.recordDevices({{"aa:bb", "10.0.0.2", "Printer"}, {"(incomplete)", "10.0.0.3", "x"}, {"", "1", "y"}}, t)
            .empty());
    auto fresh =
        db.recordDevices({{"aa:bb", "10.0.0.9", "Office Printer"}, {"cc:dd", "10.0.0.4", "Phone"}}, t.addSecs(60));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].macAddress, QStringLiteral("cc:dd"));
    EXPECT_EQ(rows("SELECT * FROM device_presence ORDER BY mac"),
              (std::vector<std::string>{"aa:bb|Office Printer|10.0.0.9|1741169400|1741169460",
                                        "cc:dd|Phone|10.0.0.4|1741169460|1741169460"}));
    auto p = db.presence(QStringLiteral("aa:bb"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->firstSeen, t);
    EXPECT_EQ(*p->lastIP, QStringLiteral("10.0.0.9"));
    EXPECT_FALSE(db.presence(QStringLiteral("ee:ff")));
}

TEST_F(NetworkHistoryTest, RetentionSweepsAtMostHourly)
{
    const QDateTime now = at("2025-03-05T10:00:00Z");
    const qint64 old = now.toSecsSinceEpoch() - 2592000 - 3600;
    db.recordDestinations({dest("old.com", 1)}, QDateTime::fromSecsSinceEpoch(old, Qt::UTC));
    db.recordAppTraffic({}, now);  // the first recording sweeps
    EXPECT_TRUE(rows("SELECT host FROM known_destinations").empty());
    EXPECT_TRUE(rows("SELECT host FROM destination_hourly").empty());

    db.recordDestinations({dest("old2.com", 1)}, QDateTime::fromSecsSinceEpoch(old, Qt::UTC));
    db.recordAppTraffic({}, now.addSecs(3600));  // within the hour: no sweep
    EXPECT_EQ(rows("SELECT host FROM known_destinations"), std::vector<std::string>{"old2.com"});
    db.recordAppTraffic({}, now.addSecs(3601));
    EXPECT_TRUE(rows("SELECT host FROM known_destinations").empty());
}

TEST_F(NetworkHistoryTest, WindowedQueries)
{
    // Now is 10:30: a 24-hour window holds the buckets from 11:00 yesterday through 10:00 today.
    db.recordDestinations({dest("seed", 1)}, at("2025-03-01T00:00:00Z"));
    db.recordDestinations({dest("edge.com", 1, QStringLiteral("Austria"))}, at("2025-03-04T10:59:00Z"));
    db.recordDestinations({dest("in.com", 4, QStringLiteral("Austria"), DestinationCategory::cloud),
                           dest("b.com", 2, std::nullopt, DestinationCategory::social)},
                          at("2025-03-04T11:00:00Z"));
    db.recordDestinations({dest("in.com", 5, QStringLiteral("Zambia"), DestinationCategory::cloud), dest("c.com", 1)},
                          at("2025-03-05T10:20:00Z"));

    const auto top = db.topDestinations(24, 10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].host, QStringLiteral("in.com"));
    EXPECT_EQ(top[0].connections, 9);
    EXPECT_EQ(*top[0].country, QStringLiteral("Zambia"));  // the greatest stored name
    EXPECT_EQ(top[0].category, QStringLiteral("Cloud"));
    EXPECT_FALSE(top[1].country);
    EXPECT_EQ(db.topDestinations(24, 1).size(), 1u);

    const auto countries = db.byCountry(24);
    ASSERT_EQ(countries.size(), 3u);
    EXPECT_EQ(countries[0].country, QStringLiteral("Zambia"));
    EXPECT_EQ(countries[1].country, QStringLiteral("Austria"));
    EXPECT_EQ(countries[2].country, QStringLiteral("Unknown"));
    EXPECT_EQ(countries[2].connections, 3);
    EXPECT_EQ(countries[2].hosts, 2);

    const auto categories = db.byCategory(24);
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].category, QStringLiteral("Cloud"));

    // Application timeline: one point per stored hour, ascending; an unknown name has none.
    db.recordAppTraffic({proc(1, "Mail", 0, 0)}, at("2025-03-05T08:00:00Z"));
    db.recordAppTraffic({proc(1, "Mail", 10, 0)}, at("2025-03-05T08:10:00Z"));
    db.recordAppTraffic({proc(1, "Mail", 30, 5)}, at("2025-03-05T09:10:00Z"));
    const auto line = db.appTimeline(QStringLiteral("Mail"), 24);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].hour, at("2025-03-05T08:00:00Z"));
    EXPECT_EQ(line[1].bytesIn, 20);
    EXPECT_NE(line[0].id, line[1].id);
    EXPECT_TRUE(db.appTimeline(QStringLiteral("Nobody"), 24).empty());
    const auto apps = db.topApps(24, 200);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].bytesOut, 5);
}

TEST_F(NetworkHistoryTest, CsvTexts)
{
    EXPECT_EQ(db.appsCSV(24), QStringLiteral("app,bytes_in,bytes_out,total\n"));
    EXPECT_EQ(db.devicesCSV(), QStringLiteral("name,mac,last_ip,first_seen,last_seen\n"));

    db.recordAppTraffic({proc(1, "My App, Inc.", 0, 0), proc(2, "Say \"hi\"", 0, 0), proc(3, "=cmd|x", 0, 0)},
                        at("2025-03-05T10:00:00Z"));
    db.recordAppTraffic({proc(1, "My App, Inc.", 30, 0), proc(2, "Say \"hi\"", 20, 0), proc(3, "=cmd|x", 10, 1)},
                        at("2025-03-05T10:01:00Z"));
    EXPECT_EQ(db.appsCSV(24), QStringLiteral("app,bytes_in,bytes_out,total\n"
                                             "\"My App, Inc.\",30,0,30\n"
                                             "\"Say \"\"hi\"\"\",20,0,20\n"
                                             "'=cmd|x,10,1,11\n"));

    db.recordDevices({{"aa", "1.2.3.4", "x"}}, at("2025-03-05T09:00:00Z"));
    db.recordDevices({{"bb", "", "-1+2\r\nsum"}}, at("2025-03-05T10:07:09Z"));
    EXPECT_EQ(db.devicesCSV(), QStringLiteral("name,mac,last_ip,first_seen,last_seen\n"
                                              "\"'-1+2\r\nsum\",bb,,2025-03-05T10:07:09Z,2025-03-05T10:07:09Z\n"
                                              "x,aa,1.2.3.4,2025-03-05T09:00:00Z,2025-03-05T09:00:00Z\n"));

    db.recordDestinations({dest("seed", 1)}, at("2025-03-05T10:00:00Z"));
    EXPECT_EQ(db.destinationsCSV(24), QStringLiteral("host,connections,country,category\nseed,1,,Other\n"));
}

TEST_F(NetworkHistoryTest, JsonExport)
{
    // An empty history: every array empty.
    const auto first = db.exportJSON(24, dir.file("export"));
    ASSERT_TRUE(first);
    QFile f(*first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    EXPECT_EQ(root.value("generatedAt").toString(), QStringLiteral("2025-03-05T10:30:00Z"));
    EXPECT_EQ(root.value("windowHours").toInt(), 24);
    for (const char* key : {"topApps", "topDestinations", "byCountry", "byCategory", "devices"})
        EXPECT_TRUE(root.value(key).isArray() && root.value(key).toArray().isEmpty()) << key;

    // Exporting again replaces the file.
    db.recordDevices({{"aa", "1.2.3.4", "x"}}, at("2025-03-05T09:00:00Z"));
    const auto second = db.exportJSON(24, dir.file("export"));
    ASSERT_EQ(second, first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray devices = QJsonDocument::fromJson(f.readAll()).object().value("devices").toArray();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].toObject().value("lastSeen").toString(), QStringLiteral("2025-03-05T09:00:00Z"));
}

// Exports name the distributions-and-stores category by its Linux name; the history keeps its stored word.
TEST_F(NetworkHistoryTest, ExportsNameTheDistributionsCategoryByItsLinuxName)
{
    db.recordDestinations({dest("deb.debian.org", 4, std::nullopt, DestinationCategory::apple)},
                          at("2025-03-05T10:00:00Z"));
    EXPECT_EQ(db.destinationsCSV(24),
              QStringLiteral("host,connections,country,category\ndeb.debian.org,4,,Distro & stores\n"));
    const auto path = db.exportJSON(24, dir.file("export"));
    ASSERT_TRUE(path);
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(root.value("topDestinations").toArray()[0].toObject().value("category").toString(), "Distro & stores");
    EXPECT_EQ(root.value("byCategory").toArray()[0].toObject().value("category").toString(), "Distro & stores");
    EXPECT_FALSE(QString::fromUtf8(QJsonDocument(root).toJson()).contains("Apple"));
    EXPECT_EQ(db.topDestinations(24, 10)[0].category, "Apple");  // the stored word stays
}

TEST_F(NetworkHistoryTest, ExportThatCannotBeWrittenReturnsNothing)
{
    QFile blocker(dir.file("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the export folder should be
    blocker.close();
    EXPECT_FALSE(db.exportJSON(24, dir.file("blocked")));
}

TEST(NetworkHistoryOpenTest, UnopenableDatabaseRecordsNothing)
{
    test::TempDir dir;
    ManualClock clock;
    NetworkHistoryDatabase db(dir.file("missing/folder/h.sqlite"), clock);
    EXPECT_FALSE(db.isOpen());
    db.recordAppTraffic({proc(1, "a", 1, 1)}, clock.now());
    EXPECT_TRUE(db.recordDestinations({dest("x", 1)}, clock.now()).empty());
    EXPECT_TRUE(db.topApps(24, 10).empty());
    EXPECT_FALSE(db.presence(QStringLiteral("x")));
}

TEST(NetworkHistoryStoreTest, ResultsComeBackOnTheMainThreadInCallOrder)
{
    test::TempDir dir;
    ManualClock clock(at("2025-03-05T10:30:00Z"));
    NetworkHistoryStore store(dir.file("h.sqlite"), clock);
    std::vector<QString> seen;
    store.recordDestinations({dest("seed", 1)}, clock.now(), [&](auto fresh) {
        EXPECT_TRUE(MainExecutor::isMainThread());
        EXPECT_TRUE(fresh.empty());
        seen.push_back(QStringLiteral("pass1"));
    });
    for (int i = 0; i < 5; ++i)
        store.recordDestinations({dest(QStringLiteral("h%1").arg(i).toUtf8().constData(), 1)}, clock.now(),
                                 [&seen](auto fresh) {
                                     ASSERT_EQ(fresh.size(), 1u);
                                     seen.push_back(fresh[0].host);
                                 });
    store.read<QString>([](NetworkHistoryDatabase& db) { return db.destinationsCSV(24); },
                        [&](QString csv) { seen.push_back(QString::number(csv.count(QLatin1Char('\n')))); });
    ASSERT_TRUE(test::pumpUntil([&] { return seen.size() == 7; }));
    EXPECT_EQ(seen, (std::vector<QString>{"pass1", "h0", "h1", "h2", "h3", "h4", "7"}));
}

// Each recording is announced on the main thread, by its kind, once its rows are written: a query made on
// the signal sees them.
TEST(NetworkHistoryStoreTest, RecordingsAreAnnouncedOnceWritten)
{
    test::TempDir dir;
    ManualClock clock(at("2025-03-05T10:30:00Z"));
    NetworkHistoryStore store(dir.file("h.sqlite"), clock);
    std::vector<QString> seen;
    QObject::connect(&store.feed(), &NetworkHistoryFeed::recorded, [&](NetworkHistoryKind kind) {
        EXPECT_TRUE(MainExecutor::isMainThread());
        switch (kind) {
        case NetworkHistoryKind::apps:
            store.read<std::size_t>([](NetworkHistoryDatabase& db) { return db.topApps(24, 10).size(); },
                                    [&](std::size_t n) { seen.push_back(QStringLiteral("apps %1").arg(n)); });
            break;
        case NetworkHistoryKind::destinations:
            store.read<std::size_t>([](NetworkHistoryDatabase& db) { return db.topDestinations(24, 10).size(); },
                                    [&](std::size_t n) { seen.push_back(QStringLiteral("destinations %1").arg(n)); });
            break;
        case NetworkHistoryKind::devices:
            store.read<std::size_t>([](NetworkHistoryDatabase& db) { return db.devices().size(); },
                                    [&](std::size_t n) { seen.push_back(QStringLiteral("devices %1").arg(n)); });
            break;
        }
    });
    store.recordAppTraffic({proc(1, "a", 100, 100)}, clock.now());  // the first sample only sets the base
    ASSERT_TRUE(test::pumpUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen, std::vector<QString>{"apps 0"});
    seen.clear();
    store.recordAppTraffic({proc(1, "a", 300, 100)}, clock.now().addSecs(5));
    store.recordDestinations({dest("h1", 1), dest("h2", 1)}, clock.now(), [&](auto) { seen.push_back("done"); });
    store.recordDevices(
        {HistoryDevice{QStringLiteral("aa:bb:cc:dd:ee:ff"), QStringLiteral("192.0.2.9"), QStringLiteral("NAS")}},
        clock.now(), {});
    ASSERT_TRUE(test::pumpUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen, (std::vector<QString>{"done", "apps 1", "destinations 2", "devices 1"}));
}

}  // namespace
}  // namespace tc
