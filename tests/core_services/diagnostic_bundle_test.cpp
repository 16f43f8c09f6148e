#include "core/diagnostics/diagnostic_bundle.h"
#include "core/diagnostics/system_info.h"
#include "core/logger.h"
#include "core/permissions/permission_platform.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/fake_command_runner.h"
#include "tests/support/fake_workspace.h"
#include "platform/process.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

class FixedProbe final : public FullDiskAccessProbe {
public:
    explicit FixedProbe(bool granted) : granted_(granted) {}
    bool probe() const override { return granted_; }

private:
    bool granted_;
};

DiagnosticSystemInfo fakeInfo()
{
    return {"Debian GNU/Linux 12 (bookworm)", "6.1.0-13-amd64", "", "Intel", 16, "de_DE", "Europe/Berlin"};
}

class DiagnosticBundleTest : public ::testing::Test {
protected:
    DiagnosticBundleTest()
        : clock(QDateTime(QDate(2025, 1, 31), QTime(17, 5, 9), Qt::UTC)), defaults(dir.file("defaults.json")),
          logger(QString(), clock)
    {}

    DiagnosticBundle::Sources sources()
    {
        DiagnosticBundle::Sources s;
        s.logger = &logger;
        s.workspace = &workspace;
        s.fullDiskAccessProbe = &probe;
        s.defaults = &defaults;
        s.clock = &clock;
        s.home = dir.path();
        s.systemInfo = fakeInfo;
        s.cpuUsage = [] { return 0.25; };
        s.memoryPressure = [] { return 0.5; };
        return s;
    }
    DiagnosticProfile profile() const { return {"general", "General User", 12, 0.7}; }

    test::TempDir dir;
    ManualClock clock;
    UserDefaults defaults;
    TesmirLogger logger;
    FakeWorkspace workspace;
    FixedProbe probe{true};
};

TEST_F(DiagnosticBundleTest, CollectReadsTheLoggerBeforeAnnouncingItself)
{
    // The logger holds its "initialized" entry; add two more.
    logger.info(LogCategory::app, "one");
    logger.warning(LogCategory::disk, "two");
    std::vector<WorkspaceApplication> apps;
    for (int i = 0; i < 12; ++i) {
        WorkspaceApplication a;
        a.pid = 100 + i;
        if (i != 2) a.localizedName = QStringLiteral("App %1").arg(i);
        apps.push_back(a);
    }
    workspace.setRunningApplications(apps);
    clock.advance(std::chrono::seconds(125 * 60));

    // The home folder's volume holds something, even where the temporary folder is a fresh tmpfs.
    {
        QFile f(dir.file("used"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(64 * 1024, 'x')), 64 * 1024);
    }
    const DiagnosticBundle b = DiagnosticBundle::collect(profile(), {"High CPU Usage"}, sources());
    ASSERT_EQ(b.recentLogs.size(), 3u);
    EXPECT_EQ(b.recentLogs.back().message, "two");
    EXPECT_TRUE(b.recentErrors.empty());
    EXPECT_TRUE(b.stateSnapshots.empty());
    EXPECT_EQ(b.logStats.totalLogs, 3);
    EXPECT_EQ(b.systemSnapshot.runningAppCount, 12);
    EXPECT_EQ(b.systemSnapshot.topProcesses, (std::vector<QString>{"App 0", "App 1", "App 3", "App 4"}));
    EXPECT_EQ(b.systemSnapshot.cpuUsage, 0.25);
    EXPECT_EQ(b.currentThresholds, (ThresholdSnapshot{0.7, 0.7, 0.8, 12}));
    EXPECT_EQ(b.grantedPermissions, std::vector<QString>{"Home folder readable"});
    EXPECT_FALSE(b.firstLaunchDate);
    EXPECT_EQ(b.tesmirVersion, "Unknown");
    EXPECT_EQ(b.tesmirBuild, "Unknown");
    EXPECT_EQ(b.activeProfileName, "General User");
    EXPECT_EQ(b.sessionDuration, 125 * 60.0);
    EXPECT_EQ(b.bundleCreatedAt, clock.now());
    EXPECT_EQ(b.bundleVersion, "2.0");
    EXPECT_GT(b.systemSnapshot.storageUsedPercent, 0.0);
    EXPECT_LE(b.systemSnapshot.storageUsedPercent, 1.0);

    const auto after = logger.recentLogs(10);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.back().message, "Diagnostic bundle created");
    EXPECT_EQ(after.back().metadata->at("log_count"), "3");
    EXPECT_EQ(after.back().metadata->at("snapshot_count"), "0");
}

TEST_F(DiagnosticBundleTest, FirstLaunchDateOnlyWhenStoredAsDate)
{
    defaults.setString("firstLaunchDate", "yesterday");
    EXPECT_FALSE(DiagnosticBundle::collect(profile(), {}, sources()).firstLaunchDate);
    const QDateTime when(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    defaults.setDate("firstLaunchDate", when);
    EXPECT_EQ(DiagnosticBundle::collect(profile(), {}, sources()).firstLaunchDate, when);
}

TEST_F(DiagnosticBundleTest, JsonIsSortedEscapedAndDecodable)
{
    logger.captureStateSnapshot(std::nullopt, std::nullopt, StateSnapshot::DiskState{1, 2, 1, 0.5}, std::nullopt,
                                std::nullopt);
    const DiagnosticBundle b = DiagnosticBundle::collect(profile(), {}, sources());
    const auto bytes = b.encodeJSON();
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->contains(R"("timezone": "Europe\/Berlin")"));
    EXPECT_FALSE(bytes->contains("firstLaunchDate"));
    EXPECT_TRUE(bytes->contains(R"("bundleCreatedAt": "2025-01-31T17:05:09Z")"));
    EXPECT_TRUE(bytes->contains(R"("activeInsights": [)"));
    // Sorted at the top level: the first keys in order.
    EXPECT_LT(bytes->indexOf("\"activeInsights\""), bytes->indexOf("\"activeProfileId\""));
    EXPECT_LT(bytes->indexOf("\"activeProfileName\""), bytes->indexOf("\"bundleCreatedAt\""));
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    ASSERT_TRUE(doc.isObject());
    const auto back = DiagnosticBundle::fromJson(doc.object());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->timezone, "Europe/Berlin");
    EXPECT_EQ(back->stateSnapshots.size(), 1u);

    DiagnosticBundle broken = b;
    broken.sessionDuration = std::nan("");
    EXPECT_FALSE(broken.encodeJSON());
}

TEST(DiagnosticTextTest, EmptyBundleReport)
{
    DiagnosticBundle b;
    b.bundleCreatedAt = QDateTime(QDate(2025, 1, 31), QTime(17, 5, 9), Qt::UTC);
    b.sessionDuration = 59;
    b.systemSnapshot.storageUsedPercent = 0.4567;
    b.systemSnapshot.storageAvailableGB = 123.456;
    const QString text = b.textReport();
    const QStringList lines = text.split(u'\n');
    EXPECT_EQ(lines[0], "Tesmir Diagnostic Report v2.0");
    EXPECT_EQ(lines[2], "Generated: 2025-01-31 17:05:09 +0000");
    EXPECT_EQ(lines[17], "Session Duration: 0m");
    EXPECT_EQ(lines[18], "Permissions: None granted");
    EXPECT_EQ(lines[24], "Storage: 45.7% used");
    EXPECT_EQ(lines[25], "Storage Available: 123.5 GB");
    EXPECT_EQ(lines[33], "Session Duration: 0s");
    EXPECT_EQ(lines[37], "None");
    EXPECT_EQ(lines[39], "RECENT ERRORS (0)");
    EXPECT_EQ(lines[41], "No errors recorded");
    EXPECT_EQ(lines[43], "RECENT LOGS (0 entries)");
    EXPECT_EQ(lines[45], "");
    EXPECT_EQ(lines[46], "");
    EXPECT_EQ(lines[47], "STATE SNAPSHOTS (0)");
    EXPECT_TRUE(text.endsWith(QString(41, u'-') + u'\n'));
}

TEST(DiagnosticTextTest, ListsAreCutToTheirNewest)
{
    DiagnosticBundle b;
    const QDateTime t0(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 500; ++i) {
        b.recentLogs.push_back({QUuid::createUuid(), t0, LogLevel::info, LogCategory::navigation,
                                QStringLiteral("log %1").arg(i), std::nullopt});
    }
    for (int i = 0; i < 12; ++i) {
        b.recentErrors.push_back({QUuid::createUuid(), t0.addSecs(i), LogLevel::error, LogCategory::app,
                                  QStringLiteral("err %1").arg(i), std::nullopt});
    }
    for (int i = 0; i < 20; ++i) {
        StateSnapshot s;
        s.timestamp = t0.addSecs(i);
        s.battery = StateSnapshot::BatteryState{80, false, false, std::nullopt, std::nullopt};
        b.stateSnapshots.push_back(s);
    }
    b.grantedPermissions = {"Home folder readable"};
    b.sessionDuration = 3725;
    const QString text = b.textReport();
    EXPECT_TRUE(text.contains("RECENT LOGS (500 entries)"));
    EXPECT_TRUE(text.contains("\n[INFO] [NAV] log 470\n"));
    EXPECT_FALSE(text.contains("log 469\n"));
    EXPECT_TRUE(text.contains("RECENT ERRORS (12)\n-------------------------------------\n"
                              "[2025-01-01 00:00:02 +0000] err 2\n"));
    EXPECT_TRUE(text.contains("Permissions: Home folder readable\n"));
    EXPECT_TRUE(text.contains("Session Duration: 1h 2m\n"));
    EXPECT_EQ(text.count("Snapshot at "), 5);
    EXPECT_TRUE(text.contains("  Battery: 80% \n\nSnapshot at 2025-01-01 00:00:16 +0000"));
    EXPECT_TRUE(text.endsWith("Snapshot at 2025-01-01 00:00:19 +0000\n  Battery: 80% "));
}

TEST(DiagnosticTextTest, SnapshotSummaryAndDuration)
{
    StateSnapshot s;
    s.timestamp = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    s.cpu = StateSnapshot::CPUState{150.04, std::nullopt, {}};
    s.memory = StateSnapshot::MemoryState{3.25, 16, std::nullopt, 0, 0, {}};
    s.disk = StateSnapshot::DiskState{73, 100, 27, 0.73};
    s.battery = StateSnapshot::BatteryState{55, true, true, std::nullopt, std::nullopt};
    EXPECT_EQ(DiagnosticBundle::snapshotSummary(s),
              "Snapshot at 2025-01-01 00:00:00 +0000\n  CPU: 150.0%\n  Memory: 3.2/16.0 GB\n  Disk: 73.0% used\n"
              "  Battery: 55% (charging)");
    EXPECT_EQ(diagnosticDurationText(3600), "1h 0m");
    EXPECT_EQ(diagnosticDurationText(125 * 60 + 59), "2h 5m");
    EXPECT_EQ(diagnosticDurationText(std::nan("")), "0m");
}

TEST_F(DiagnosticBundleTest, FailedZipIsReportedAsFailure)
{
    FakeCommandRunner runner;
    runner.setFallback([](const FakeCommandRunner::Call&) { return FakeCommandRunner::result({}, 12); });
    const DiagnosticBundle b = DiagnosticBundle::collect(profile(), {}, sources());
    test::TempDir temp;
    EXPECT_FALSE(b.exportZip(temp.path(), temp.file("kept"), runner, clock, logger));
    const auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].proc.executable, "/usr/bin/zip");
    const QString stamp = QString::number(clock.now().toSecsSinceEpoch());
    EXPECT_EQ(calls[0].proc.arguments, (QStringList{"-r", "-j", temp.file("TesmirDiagnostic_" + stamp + ".zip"),
                                                    temp.file("TesmirDiagnostic_" + stamp)}));
    EXPECT_EQ(calls[0].timeout, 120.0);
    const auto errors = logger.recentErrors(5);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().message, "Failed to create diagnostic zip");
    EXPECT_EQ(errors.back().metadata->count("error"), 1u);
    EXPECT_EQ(errors.back().metadata->count("error_type"), 0u);

    // An encoding failure leaves no trace and logs nothing.
    DiagnosticBundle broken = b;
    broken.sessionDuration = INFINITY;
    test::TempDir empty;
    EXPECT_FALSE(broken.exportZip(empty.path(), empty.file("kept"), runner, clock, logger));
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
    EXPECT_EQ(logger.recentErrors(5).size(), errors.size());
}

// zip may end with status 0 and write nothing (a full disk, a wrapper script): no archive, no success.
TEST_F(DiagnosticBundleTest, ZipThatWritesNothingIsAFailure)
{
    FakeCommandRunner runner;
    runner.setFallback([](const FakeCommandRunner::Call&) { return FakeCommandRunner::result({}, 0); });
    const DiagnosticBundle b = DiagnosticBundle::collect(profile(), {}, sources());
    test::TempDir temp;
    EXPECT_FALSE(b.exportZip(temp.path(), temp.file("kept"), runner, clock, logger));
    ASSERT_EQ(runner.calls().size(), 1u);
    const auto errors = logger.recentErrors(5);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().message, "Failed to create diagnostic zip");
    EXPECT_EQ(errors.back().metadata->at("error"), "zip created no archive");
    EXPECT_FALSE(QFileInfo::exists(temp.file("kept")));
}

TEST_F(DiagnosticBundleTest, RealZipHoldsBothFiles)
{
    if (!QFile::exists("/usr/bin/zip") || !QFile::exists("/usr/bin/unzip")) GTEST_SKIP() << "zip not installed";
    auto bundle = std::make_shared<const DiagnosticBundle>(DiagnosticBundle::collect(profile(), {}, sources()));
    test::TempDir temp;
    test::TempDir keep;
    const QString keepDir = keep.file("data/Diagnostics");
    auto handle = spawn(exportDiagnosticBundle(bundle, temp.path(), keepDir, &systemCommandRunner(), &clock, &logger));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 30000));
    ASSERT_TRUE(handle.result());
    const std::optional<QString> archive = *handle.result();
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->endsWith(".zip"));
    // Kept outside the temporary folder, which is removed when the program ends.
    EXPECT_EQ(QFileInfo(*archive).path(), keepDir);
    EXPECT_TRUE(QFile::exists(*archive));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());  // working folder and archive moved or gone

    struct Lister {
        std::optional<ShellResult> operator()() const
        {
            return ShellCommandRunner::runProcess({"/usr/bin/unzip", {"-Z1", path}, std::nullopt, {}});
        }
        QString path;
    };
    auto list = spawn([](QString path) -> Task<std::optional<ShellResult>> {
        Lister lister{std::move(path)};
        auto r = co_await runOffMain(QoS::utility, std::move(lister));
        co_return r;
    }(*archive));
    ASSERT_TRUE(test::pumpUntil([&] { return list.isDone(); }, 30000));
    ASSERT_TRUE(list.result() && *list.result());
    QStringList names = (*list.result())->stdoutText.split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    EXPECT_EQ(names, (QStringList{"diagnostic.json", "summary.txt"}));
}

TEST(SystemInfoTest, Parsers)
{
    EXPECT_EQ(parseOsReleasePrettyName("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(parseOsReleasePrettyName("NAME=x\n"), "");
    const auto p = parseMemoryPressure("MemTotal:  1000 kB\nMemFree: 10 kB\nMemAvailable:   250 kB\n");
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(*p, 0.75);
    EXPECT_FALSE(parseMemoryPressure("MemTotal: 0 kB\nMemAvailable: 0 kB\n"));
    EXPECT_FALSE(parseMemoryPressure("MemTotal: 100 kB\n"));
    const DiagnosticSystemInfo info = readSystemInfo();
    EXPECT_FALSE(info.macOSBuild.isEmpty());
    EXPECT_GT(info.ramGB, 0);  // a machine that runs the tests has at least 1 GiB
}

}  // namespace
}  // namespace tc
