#include "app/shell/activation_recheck.h"
#include "app/shell/alert_test.h"
#include "app/shell/alert_test_backup.h"
#include "app/shell/app_info.h"
#include "app/shell/defaults_problems.h"
#include "app/shell/delivered_notifications.h"
#include "app/shell/relaunch.h"
#include "app/shell/status_item_model.h"
#include "app/shell/stored_files_at_start.h"
#include "core/logger.h"
#include "core/reports.h"
#include "core/permissions/permissions_manager.h"
#include "monitoring/alerts/alert_engine.h"
#include "monitoring/config/monitoring_store.h"
#include "monitoring/notifications/notification_senders.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "platform/system_uptime.h"
#include "tests/support/manual_clock.h"
#include "tests/support/permissions_world.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QVariant>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <chrono>
#include <cmath>
#include <future>

namespace tc {
namespace {

using namespace std::chrono_literals;

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct OneProfile : ProfileSource {
    MonitorProfile profile{QStringLiteral("writer"), 8};
    MonitorProfile currentProfile() const override { return profile; }
    void subscribe(QObject*, std::function<void()>) override {}
};

// Posts are "delivered" when the fake service accepts them.
struct AcceptingService : DesktopNotifying {
    bool refuse = false;
    void isAvailable(std::function<void(bool)> done) override { done(!refuse); }
    void notify(const QString&, const QString&, const QString&,
                std::function<void(std::optional<DesktopNotificationError>)> done) override
    {
        if (done)
            done(refuse ? std::optional<DesktopNotificationError>(DesktopNotificationError{"e", "m"}) : std::nullopt);
    }
};

struct LocalThrough : LocalNotificationPosting {
    DesktopNotifying& notifier;
    explicit LocalThrough(DesktopNotifying& n) : notifier(n) {}
    void post(const QString& t, const QString& b, const QString& id) override { notifier.notify(t, b, id, {}); }
};

struct SilentCompanion : CompanionNotifying {
    void send(const QString&, const QString&, const QString&, const std::optional<QString>&) override {}
};

struct FixedUptime : UptimeSource {
    double uptimeSeconds() const override { return 100; }
};

TEST(DeliveryRecordingNotifierTest, RecordsAcceptedIdentifiersOnce)
{
    auto service = std::make_shared<AcceptingService>();
    DeliveryRecordingNotifier notifier(service);
    std::optional<DesktopNotificationError> answer = DesktopNotificationError{};
    notifier.notify("t", "b", "a", [&](std::optional<DesktopNotificationError> e) { answer = e; });
    EXPECT_FALSE(answer) << "the caller still gets the service's answer";
    notifier.notify("t", "b", "a", {});
    service->refuse = true;
    notifier.notify("t", "b", "refused", [&](std::optional<DesktopNotificationError> e) { answer = e; });
    EXPECT_TRUE(answer);
    EXPECT_EQ(notifier.delivered(), QStringList{"a"});
}

struct AlertTestFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    OneProfile profiles;
    std::shared_ptr<AcceptingService> service = std::make_shared<AcceptingService>();
    DeliveryRecordingNotifier notifier{service};
    LocalThrough local{notifier};
    SilentCompanion companion;
    FixedUptime uptime;
    MonitoringStore store{defaults, profiles, logger};
    AlertEngine engine{{store, profiles, nullptr, defaults, local, companion, clock, logger, uptime}};
    AlertTestBackup backup{defaults};

    AlertTestServices services()
    {
        auto fetch = []() -> Task<std::vector<TelemetrySnapshot>> {
            MemoryTelemetry m;
            m.totalBytes = 1000;
            m.usedBytes = 500;
            m.freeBytes = 500;
            co_return std::vector<TelemetrySnapshot>{TelemetrySnapshot(m)};
        };
        return AlertTestServices{
            store, engine, profiles, backup, clock, fetch, [this] { return notifier.delivered(); }, dir.path()};
    }
};

TEST_F(AlertTestFixture, FiresThroughTheEngineAndPutsTheSavedItemBack)
{
    // A stored memory item of the writer profile with an unusual critical threshold.
    MonitorItemConfig mine = MonitorItemConfig::defaultItem(MetricKind::memory);
    mine.enabled = false;
    mine.alert.criticalThreshold = 90;
    store.updateItem(mine, "writer");
    const MonitorItemConfig saved = alertTestSavedItem(store, "writer");
    EXPECT_EQ(saved, store.config("writer").item(MetricKind::memory));

    const MonitorItemConfig rule = alertTestItem(saved);
    EXPECT_TRUE(rule.alert.enabled);
    EXPECT_EQ(rule.alert.comparator, AlertComparator::above);
    EXPECT_TRUE(rule.alert.warningEnabled);
    EXPECT_EQ(rule.alert.warningThreshold, 1.0);
    EXPECT_FALSE(rule.alert.criticalEnabled);
    EXPECT_EQ(rule.alert.criticalThreshold, 90);
    EXPECT_EQ(rule.enabled, saved.enabled);
    EXPECT_EQ(rule.tabs, saved.tabs);

    engine.states()[QStringLiteral("writer:memory")] = {AlertSeverity::warning, clock.now()};  // a cool-down
    auto handle = spawn(runAlertTest(services()));
    ASSERT_TRUE(test::pumpUntil([&] { return !notifier.delivered().isEmpty(); }));
    // During the wait: the test rule is stored and the saved item is kept under the marker.
    EXPECT_EQ(store.config("writer").item(MetricKind::memory).alert.warningThreshold,
              MonitorConfig::normalized({rule}, MetricKind::cpu).item(MetricKind::memory).alert.warningThreshold);
    ASSERT_TRUE(backup.pending());
    EXPECT_EQ(backup.pending()->profileId, "writer");
    EXPECT_FALSE(handle.isDone());

    clock.advance(2000ms);
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(handle.result(), std::optional<bool>(true));
    EXPECT_EQ(readText(dir.file("tesmir_alerttest.log")), "alertFired=true deliveredTotal=1\n");
    EXPECT_EQ(store.config("writer").item(MetricKind::memory), saved);
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(AlertTestBackup::kMarkerKey)));
    EXPECT_TRUE(engine.states().empty());
}

TEST_F(AlertTestFixture, NothingDeliveredReportsFalseAndAnInterruptedTestIsUndoneAtNextLaunch)
{
    service->refuse = true;
    auto handle = spawn(runAlertTest(services()));
    ASSERT_TRUE(test::pumpUntil([&] { return backup.pending().has_value(); }));
    clock.advance(2000ms);
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(readText(dir.file("tesmir_alerttest.log")), "alertFired=false deliveredTotal=0\n");
    EXPECT_EQ(store.config("writer").item(MetricKind::memory), MonitorItemConfig::defaultItem(MetricKind::memory))
        << "no stored item: the default item is what stays stored";

    // An interruption between storing the rule and putting the item back: the kept item returns.
    const MonitorItemConfig saved = alertTestSavedItem(store, "writer");
    backup.keep("writer", *toJson(saved));
    store.updateItem(alertTestItem(saved), "writer");
    UserDefaults nextLaunch(dir.file("defaults.json"));
    AlertTestBackup reopened(nextLaunch);
    MonitoringStore* target = &store;
    EXPECT_TRUE(reopened.restorePending(
        [target](const QString& id, const QJsonObject& item) { return restoreKeptMonitorItem(*target, id, item); }));
    EXPECT_EQ(store.config("writer").item(MetricKind::memory), saved);
    EXPECT_FALSE(nextLaunch.contains(QString::fromLatin1(AlertTestBackup::kMarkerKey)));
    EXPECT_FALSE(restoreKeptMonitorItem(store, "writer", QJsonObject{{"kind", 5}}));
}

TEST(RelaunchTest, QuitsOnlyAfterTheNewInstanceStarted)
{
    ManualClock clock;
    int quits = 0;
    EXPECT_FALSE(relaunchThenQuit([] { return false; }, clock, [&] { ++quits; }));
    EXPECT_FALSE(relaunchThenQuit({}, clock, [&] { ++quits; }));
    clock.advance(1000ms);
    EXPECT_EQ(quits, 0) << "a failed start keeps the application running";

    EXPECT_TRUE(relaunchThenQuit([] { return true; }, clock, [&] { ++quits; }));
    clock.advance(299ms);
    EXPECT_EQ(quits, 0);
    clock.advance(1ms);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(startDetachedInstance(QStringLiteral("/nonexistent/tesmir"), {}));
}

struct GatedProbe : FullDiskAccessProbe {
    mutable std::atomic<bool> answer{false};
    mutable std::atomic<bool> hold{false};
    mutable std::atomic<int> calls{0};
    bool probe() const override
    {
        while (hold.load()) std::this_thread::yield();
        ++calls;
        return answer.load();
    }
};

TEST(ActivationRecheckTest, ProbesOffTheMainThreadAndAppliesOnItInOrder)
{
    auto probe = std::make_shared<GatedProbe>();
    test::PermissionsWorld world(probe);
    const auto& manager = world.manager;
    ASSERT_TRUE(test::pumpUntil([&] { return !manager->isChecking() && probe->calls.load() > 0; }));
    test::pumpFor(20);

    ActivationRecheck recheck(manager);
    manager->ensureFullDiskAccess(QStringLiteral("why"));
    ASSERT_TRUE(manager->showFullDiskAccessPrompt());
    const int before = probe->calls.load();
    probe->hold = true;
    recheck.applicationDidBecomeActive();  // returns although the probe cannot answer yet
    probe->hold = false;
    ASSERT_TRUE(test::pumpUntil([&] { return probe->calls.load() == before + 1; }));
    test::pumpFor(20);
    EXPECT_EQ(manager->cachedFullDiskAccess(), std::optional<bool>(false));
    EXPECT_TRUE(manager->showFullDiskAccessPrompt());  // no access yet: the prompt still says what to do

    // Two activations: the second answer is the one that stays, and it hides the prompt.
    recheck.applicationDidBecomeActive();
    ASSERT_TRUE(test::pumpUntil([&] { return probe->calls.load() == before + 2; }));
    probe->answer = true;
    recheck.applicationDidBecomeActive();
    ASSERT_TRUE(test::pumpUntil([&] { return manager->cachedFullDiskAccess() == std::optional<bool>(true); }));
    test::pumpFor(20);
    EXPECT_EQ(manager->cachedFullDiskAccess(), std::optional<bool>(true));
    EXPECT_FALSE(manager->showFullDiskAccessPrompt());
}

TEST(DefaultsProblemsTest, EntriesNameTheKeyNeverTheValue)
{
    struct Case {
        const char* problem;
        const char* message;
        const char* key;
        const char* value;
        const char* reason;
    } cases[] = {
        {"Could not store \"customProfiles\": could not write /x/defaults.json: Read-only file system",
         "User defaults write failed", "key", "customProfiles",
         "could not write /x/defaults.json: Read-only file system"},
        {"Refused to store a number that is not finite under \"alpha\"", "User defaults write failed", "key", "alpha",
         "Refused to store a number that is not finite under"},
        {"/x/defaults.json is unreadable (bad JSON); its values read as absent until it is set aside",
         "User defaults problem", "detail",
         "/x/defaults.json is unreadable (bad JSON); its values read as absent until it is set aside", nullptr},
    };
    for (const Case& c : cases) {
        const DefaultsProblemEntry entry = defaultsProblemEntry(QString::fromUtf8(c.problem));
        EXPECT_EQ(entry.message, c.message) << c.problem;
        ASSERT_EQ(entry.metadata.size(), c.reason ? 2u : 1u);
        EXPECT_EQ(entry.metadata.at(c.key), c.value);
        if (c.reason) {
            EXPECT_EQ(entry.metadata.at("reason"), c.reason);
        }
    }

    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    reportDefaultsProblemsTo(defaults, logger);
    defaults.setDouble(QStringLiteral("secret.ratio"), std::nan(""));
    const auto logs = logger.recentLogs(10);
    ASSERT_FALSE(logs.empty());
    const LogEntry& last = logs.back();
    EXPECT_EQ(last.level, LogLevel::error);
    EXPECT_EQ(last.message, "User defaults write failed");
    ASSERT_TRUE(last.metadata);
    EXPECT_EQ(last.metadata->at(QStringLiteral("key")), "secret.ratio");
}

// At a windowed start every stored file the application loads is checked before it is loaded: the reports, the log,
// the network history and the user defaults. A refused runtime folder reaches the log once.
TEST(StoredFilesAtStartTest, EveryStoredFileIsCheckedAndARefusedRuntimeFolderLogged)
{
    test::TempDir dir;
    const QString data = dir.file("data");
    const QString reports = data + "/TesmirControl/reports";
    ASSERT_TRUE(QDir().mkpath(reports));
    ASSERT_TRUE(QDir().mkpath(dir.file("run")));  // mode 0755 (umask): others may read it
    for (const char* name : {"storage.json", "volume-abc.json"}) {
        QFile f(reports + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("{}") == 2);
    }
    ::chmod(QFile::encodeName(dir.file("run")).constData(), 0755);
    const Paths paths({dir.path(), data, dir.file("config"), "", dir.file("state"), dir.file("run")});

    QStringList listed;
    for (const StoredFile& f : applicationStoredFiles(paths)) listed << f.path.mid(dir.path().size() + 1);
    EXPECT_EQ(listed, QStringList({"data/TesmirControl/reports/storage.json",
                                   "data/TesmirControl/reports/volume-abc.json", "data/com.tesmir.control/logs.json",
                                   "data/TesmirControl/network_history.sqlite", "config/TesmirControl/defaults.json"}));
    const auto setAside = setAsideDamagedStoredFiles(paths, 1767225600);
    EXPECT_TRUE(setAside.empty());
    EXPECT_TRUE(setAsideNotices(setAside).notices.isEmpty());

    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    reportStartupFindings(setAside, paths, logger);
    int runtime = 0;
    for (const LogEntry& entry : logger.recentLogs(50)) {
        if (!entry.message.startsWith("XDG_RUNTIME_DIR is not used")) continue;
        ++runtime;
        ASSERT_TRUE(entry.metadata);
        EXPECT_TRUE(entry.metadata->at("reason").contains("its mode is 0755, not 0700"));
    }
    EXPECT_EQ(runtime, 1);
}

// Every kind of stored file, damaged in each way its loader would otherwise drop it without a word: found at start,
// set aside under a name that says why, logged once and told to the user in one notice; not found again at the next
// start.
TEST(StoredFilesAtStartTest, EachDamagedStoredFileIsSetAsideLoggedAndToldOnce)
{
    enum class Damage { text, fifo, sparse };
    struct Case {
        const char* file;  // below the temporary folder
        Damage damage;
        QByteArray bytes;  // text: the content; sparse: none (the file is made larger than its limit)
        qint64 sparseSize = 0;
        const char* tag;  // in the new name
        const char* reason;
    };
    const qint64 overReport = ReportsFolder::kReportReadCap + 1, overLog = TesmirLogger::maxFileBytes + 1,
                 overDefaults = UserDefaults::kMaxFileBytes + 1;
    const Case cases[] = {
        {"data/TesmirControl/reports/volume-abc.json", Damage::text, "{\"cut", 0, "not-json", "it is not JSON"},
        {"data/TesmirControl/reports/growth.json", Damage::fifo, {}, 0, "not-a-file", "not a regular file"},
        {"data/TesmirControl/reports/storage.json", Damage::sparse, {}, overReport, "too-large", "it is larger than"},
        {"data/com.tesmir.control/logs.json", Damage::text, "not a log", 0, "not-json", "it is not JSON"},
        {"data/com.tesmir.control/logs.json", Damage::sparse, {}, overLog, "too-large", "it is larger than"},
        {"data/TesmirControl/network_history.sqlite", Damage::text, "not a database, but long enough to say so", 0,
         "damaged-sqlite", "damaged SQLite database"},
        {"config/TesmirControl/defaults.json", Damage::text, "{\"appLanguage\": \"fr\"", 0, "not-json",
         "it is not JSON"},
        {"config/TesmirControl/defaults.json", Damage::text, "[\"a list\"]", 0, "not-json", "it is not a JSON object"},
        {"config/TesmirControl/defaults.json", Damage::sparse, {}, overDefaults, "too-large", "it is larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.tag);
        test::TempDir dir;
        const QString data = dir.file("data");
        const Paths paths({dir.path(), data, dir.file("config"), "", dir.file("state"), dir.file("run")});
        const QString path = dir.file(c.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        // A sound report beside it stays where it is.
        const QString sound = data + "/TesmirControl/reports/battery.json";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(sound).absolutePath()));
        {
            QFile f(sound);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("[]") == 2);
        }
        switch (c.damage) {
        case Damage::text: {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.bytes) == c.bytes.size());
            break;
        }
        case Damage::fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case Damage::sparse: {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(c.sparseSize));  // no disk used
            break;
        }
        }

        const auto setAside = setAsideDamagedStoredFiles(paths, 1767225600);
        ASSERT_EQ(setAside.size(), 1u);
        EXPECT_EQ(setAside[0].path, path);
        EXPECT_EQ(setAside[0].aside, path + "." + c.tag + "-1767225600");
        EXPECT_TRUE(setAside[0].reason.contains(QLatin1String(c.reason))) << setAside[0].reason.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(QFileInfo::exists(setAside[0].aside));
        EXPECT_TRUE(QFileInfo::exists(sound));

        ManualClock clock;
        TesmirLogger logger(QString(), clock);
        reportStartupFindings(setAside, paths, logger);
        int logged = 0;
        for (const LogEntry& entry : logger.recentLogs(50)) {
            if (entry.message != "Damaged file set aside") continue;
            ++logged;
            EXPECT_EQ(entry.level, LogLevel::error);
            ASSERT_TRUE(entry.metadata);
            EXPECT_EQ(entry.metadata->at("file"), path);
            EXPECT_EQ(entry.metadata->at("setAsideAs"), QFileInfo(setAside[0].aside).fileName());
        }
        EXPECT_EQ(logged, 1);

        const SetAsideNotices told = setAsideNotices(setAside);
        EXPECT_FALSE(told.title.isEmpty());
        EXPECT_FALSE(told.message.isEmpty());
        ASSERT_EQ(told.notices.size(), 1);
        EXPECT_TRUE(told.notices[0].contains(path)) << told.notices[0].toStdString();
        EXPECT_TRUE(told.notices[0].contains(setAside[0].reason));
        EXPECT_TRUE(told.notices[0].contains(QFileInfo(setAside[0].aside).fileName()));

        // Told once: the next start finds nothing to set aside.
        EXPECT_TRUE(setAsideDamagedStoredFiles(paths, 1767225601).empty());
    }

    // A file that could not be moved is named as left where it was.
    const SetAsideNotices stuck = setAsideNotices({{"/x/logs.json", QString(), "it is not JSON (unexpected end)"}});
    ASSERT_EQ(stuck.notices.size(), 1);
    EXPECT_TRUE(stuck.notices[0].contains("/x/logs.json could not be used because it is not JSON (unexpected end)"));
    EXPECT_TRUE(stuck.notices[0].contains("left as it is"));
}

// Thousands of damaged reports (a crafted flood, or a disk gone bad) cost the start what a few do: every one is set
// aside, but the log gets the first few by name and one entry for the rest, and the notice names the first few and
// says how many more, so neither the log file nor the alert grows with the number of files.
TEST(StoredFilesAtStartTest, ManyDamagedFilesAreToldInBoundedNoticesAndLogEntries)
{
    test::TempDir dir;
    const QString data = dir.file("data");
    const Paths paths({dir.path(), data, dir.file("config"), "", dir.file("state"), dir.file("run")});
    const QString reports = data + "/TesmirControl/reports";
    ASSERT_TRUE(QDir().mkpath(reports));
    constexpr int kDamaged = 6000;
    for (int i = 0; i < kDamaged; ++i) {
        QFile f(reports + QStringLiteral("/report-%1.json").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("{\"cut") == 5);
    }
    const auto setAside = setAsideDamagedStoredFiles(paths, 1767225600);
    ASSERT_EQ(setAside.size(), size_t(kDamaged));
    EXPECT_TRUE(QDir(reports).entryList({"*.json"}, QDir::Files).isEmpty());

    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    reportStartupFindings(setAside, paths, logger);
    int named = 0;
    int summaries = 0;
    for (const LogEntry& entry : logger.recentLogs(10'000)) {
        if (entry.message == "Damaged file set aside") ++named;
        if (entry.message == "More damaged files set aside") {
            ++summaries;
            ASSERT_TRUE(entry.metadata);
            EXPECT_EQ(entry.metadata->at("count"), QString::number(kDamaged - kLoggedSetAsideFiles));
            EXPECT_EQ(entry.metadata->at("notMoved"), "0");
        }
    }
    EXPECT_EQ(named, kLoggedSetAsideFiles);
    EXPECT_EQ(summaries, 1);

    const SetAsideNotices told = setAsideNotices(setAside);
    ASSERT_EQ(told.notices.size(), kNamedSetAsideFiles + 1);
    EXPECT_EQ(told.more, kDamaged - kNamedSetAsideFiles);
    EXPECT_TRUE(told.notices[0].contains(reports + "/report-0000.json")) << told.notices[0].toStdString();
    EXPECT_TRUE(told.notices.last().contains(QString::number(kDamaged - kNamedSetAsideFiles)))
        << told.notices.last().toStdString();
    qsizetype characters = 0;
    for (const QString& notice : told.notices) characters += notice.size();
    EXPECT_LT(characters, 4000);
}

TEST(StatusItemStateTest, LabelMetricLevelAndValue)
{
    FixedUptime uptime;
    MonitorConfig config = MonitorConfig::defaultConfig();
    config.labelMetric = MetricKind::memory;
    const StatusItemState none = statusItemState(config, {}, 10, {}, uptime);
    EXPECT_EQ(none.symbol, symbolName(MetricKind::memory));
    EXPECT_EQ(none.metricRaw, "memory");
    EXPECT_FALSE(none.value) << "no snapshot: the symbol alone";
    EXPECT_EQ(none.level, MetricLevel::unknown);

    MemoryTelemetry m;
    m.totalBytes = 1000;
    m.usedBytes = 500;
    SnapshotMap snapshots{{Domain::memory, TelemetrySnapshot(m)}};
    const StatusItemState shown = statusItemState(config, snapshots, 10, {}, uptime);
    EXPECT_EQ(shown.value, formattedValue(MetricKind::memory, snapshots, {}, uptime));
    ASSERT_TRUE(shown.value);
    EXPECT_EQ(shown.level, metricLevel(status(MetricKind::memory, snapshots, 10, {}, uptime)));

    EXPECT_EQ(metricLevel(DomainStatus::green), MetricLevel::normal);
    EXPECT_EQ(metricLevel(DomainStatus::yellow), MetricLevel::elevated);
    EXPECT_EQ(metricLevel(DomainStatus::red), MetricLevel::high);
    EXPECT_EQ(metricLevel(DomainStatus::unknown), MetricLevel::unknown);
}

TEST(ApplicationIdentityTest, VersionAndBuildReachTheApplicationObject)
{
    applyApplicationIdentity();
    EXPECT_EQ(QCoreApplication::applicationVersion(), applicationVersion());
    EXPECT_NE(applicationVersion(), "unknown");
    EXPECT_EQ(QCoreApplication::instance()->property(kApplicationBuildProperty).toString(), applicationBuild());
}

}  // namespace
}  // namespace tc
