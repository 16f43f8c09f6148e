#include "app/shell/alert_test_backup.h"
#include "app/shell/launch_plan.h"
#include "app/shell/launch_record.h"
#include "app/shell/login_item.h"
#include "app/shell/status_item_model.h"
#include "app/shell/test_reports.h"
#include "tests/support/manual_clock.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "tests/support/isolated_process.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

using namespace std::chrono_literals;
using L = LaunchStep;

std::vector<L> steps(const std::vector<PlannedStep>& plan)
{
    std::vector<L> out;
    for (const auto& p : plan) out.push_back(p.step);
    return out;
}

TEST(LaunchPlanTest, HeadlessNeedsTheExactSwitch)
{
    EXPECT_TRUE(isHeadlessRun(QStringList{"app", "--run-scheduled-jobs"}));
    EXPECT_FALSE(isHeadlessRun(QStringList{"app", "--run-scheduled-jobsX"}));
    EXPECT_FALSE(isHeadlessRun(QStringList{"app", "-run-scheduled-jobs"}));
    const char* argv[] = {"app", "--test-alert", "--run-scheduled-jobs"};
    EXPECT_TRUE(isHeadlessRun(3, argv));
}

TEST(LaunchPlanTest, WindowedPlanOrderAndDelays)
{
    const auto plain = windowedLaunchPlan({"app"}, std::nullopt);
    const std::vector<PlannedStep> expected{
        {0ms, L::loadDeviceDatabase}, {1500ms, L::startScheduler}, {0ms, L::startServices}};
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(windowedLaunchPlan({"app"}, QStringLiteral("window")), expected);

    const auto menuBar = windowedLaunchPlan({"app"}, QStringLiteral("menuBar"));
    ASSERT_GE(menuBar.size(), 2u);
    EXPECT_EQ(menuBar[0], (PlannedStep{0ms, L::accessoryPolicy}));
    EXPECT_EQ(menuBar[1], (PlannedStep{300ms, L::applyMenuBarMode}));
    EXPECT_EQ(windowedLaunchPlan({"app"}, QStringLiteral("menuBar"), false), expected);
    EXPECT_EQ(windowedLaunchPlan({"app"}, QStringLiteral("MenuBar")), expected);

    const auto all = windowedLaunchPlan(
        {"app", "--fw-deactivate", "--test-diskscan", "--test-alert", "--test-notification", "--fw-activate"},
        std::nullopt);
    EXPECT_EQ(steps(all), (std::vector<L>{L::loadDeviceDatabase, L::startScheduler, L::startServices,
                                          L::testNotification, L::testAlert, L::testDiskScan, L::firewallActivate}));
    EXPECT_EQ(all[4].delay, 2000ms);
    EXPECT_EQ(all[6].delay, 500ms);
    const auto off = windowedLaunchPlan({"app", "--fw-deactivate", "--test-alertX"}, std::nullopt);
    EXPECT_EQ(steps(off).back(), L::firewallDeactivate);
    EXPECT_EQ(off.size(), 4u);
}

TEST(LaunchPlanTest, RunnerRunsInlineThenTasksInOrderThenTimers)
{
    ManualClock clock;
    std::vector<L> ran;
    std::map<L, std::function<void()>> performers;
    for (auto step :
         {L::accessoryPolicy, L::applyMenuBarMode, L::loadDeviceDatabase, L::startScheduler, L::startServices})
        performers[step] = [&ran, step] { ran.push_back(step); };
    runLaunchPlan(windowedLaunchPlan({"app"}, QStringLiteral("menuBar")), clock, performers);
    EXPECT_EQ(ran, (std::vector<L>{L::accessoryPolicy}));
    test::pumpFor(20);
    EXPECT_EQ(ran, (std::vector<L>{L::accessoryPolicy, L::loadDeviceDatabase, L::startServices}));
    clock.advance(300ms);
    test::pumpFor(20);
    EXPECT_EQ(ran.back(), L::applyMenuBarMode);
    clock.advance(1200ms);
    test::pumpFor(20);
    EXPECT_EQ(ran.back(), L::startScheduler);
}

TEST(TestReportsTest, NotificationAndAlertReports)
{
    NotificationTestResult r;
    r.granted = true;
    r.authStatus = QStringLiteral("authorized");
    r.delivered = true;
    r.deliveredTotal = 3;
    EXPECT_EQ(formatNotificationReport(r), "granted=true\nauthStatus=authorized\nalertSetting=n/a\n"
                                           "notifCenterSetting=n/a\nsoundSetting=n/a\ndelivered=true\n"
                                           "deliveredTotal=3\n");
    EXPECT_EQ(formatAlertReport(false, 0), "alertFired=false deliveredTotal=0\n");
}

TEST(TestReportsTest, DiskScanReport)
{
    DiskScanTestInput in;
    const qint64 gib = 1073741824;
    in.scannedBytes = 10 * gib;
    in.volumeTotalBytes = 100 * gib;
    in.volumeFreeBytes = 95 * gib;  // used 5 < scanned: systemOther 0
    in.categories = {{"apps", gib}, {"photos", 3 * gib}, {"mail", gib / 2}};
    for (int i = 0; i < 10; ++i) in.topFolders.push_back({QStringLiteral("/home/u/dir%1/home/u").arg(i), gib});
    const QString text = formatDiskScanReport(in, QStringLiteral("/home/u"));
    EXPECT_TRUE(text.startsWith("scanned=10.00 GB used=5.00 GB systemOther=0.00 GB\n\nCATEGORIES:\n"
                                "  photos: 3.00 GB\n  apps: 1.00 GB\n  mail: 0.50 GB\n\nTOP FOLDERS:\n"
                                "  1.00 GB  ~/dir0~\n"));
    EXPECT_EQ(text.count("~/dir"), 8);
    EXPECT_TRUE(text.endsWith("\nTOP FILES:\n"));
}

TEST(TestReportsTest, NamesCannotForgeLinesOfTheDiskScanReport)
{
    DiskScanTestInput in;
    in.categories = {{"odd\ncat", 1}};
    in.topFiles = {{QStringLiteral("/home/u/big\n  999.00 GB  ~INJECTED-LINE"), 1073741824},
                   {QStringLiteral("/home/u/tab\there\\x\r") + QChar(0x1b), 1}};
    const QString text = formatDiskScanReport(in, QStringLiteral("/home/u"));
    EXPECT_TRUE(text.contains("  1.00 GB  ~/big\\n  999.00 GB  ~INJECTED-LINE\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("~/tab\\there\\\\x\\r\\x1b\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("  odd\\ncat: ")) << text.toStdString();
    for (const QString& line : text.split('\n')) EXPECT_FALSE(line.startsWith("  999.00 GB")) << text.toStdString();
}

TEST(TestReportsTest, WritesIntoTheHomeFolder)
{
    test::TempDir home;
    ASSERT_TRUE(writeHomeReport(home.path(), QString::fromLatin1(kAlertTestReport), "a\n"));
    ASSERT_TRUE(writeHomeReport(home.path(), QString::fromLatin1(kAlertTestReport), "b\n"));
    QFile f(home.file(kAlertTestReport));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "b\n");
    EXPECT_FALSE(writeHomeReport(home.file("missing"), "x.log", "c"));
}

TEST(AlertTestBackupTest, KeptItemIsRestoredOnceAndDamageIsCleared)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    AlertTestBackup backup(defaults);
    QJsonObject item{{"kind", "memory"}, {"enabled", true}};
    backup.keep("developer", item);
    int calls = 0;
    EXPECT_FALSE(backup.restorePending([&](const QString&, const QJsonObject&) { return ++calls, false; }));
    EXPECT_TRUE(backup.pending().has_value());  // failed restore keeps the marker
    EXPECT_TRUE(backup.restorePending([&](const QString& id, const QJsonObject& saved) {
        ++calls;
        return id == "developer" && saved == item;
    }));
    EXPECT_FALSE(backup.pending());
    EXPECT_FALSE(backup.restorePending([&](const QString&, const QJsonObject&) { return ++calls, true; }));
    EXPECT_EQ(calls, 2);
    defaults.setString(QString::fromLatin1(AlertTestBackup::kMarkerKey), "garbage");
    EXPECT_FALSE(backup.restorePending([](const QString&, const QJsonObject&) { return true; }));
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(AlertTestBackup::kMarkerKey)));
}

TEST(LoginItemTest, EntryIsWrittenAndRemoved)
{
    test::TempDir dir;
    const QString autostart = dir.file("autostart");
    LoginItemManager manager(autostart, "com.tesmir.control", "/opt/Tesmir Control/bin/tesmir%control");
    EXPECT_FALSE(manager.isEnabled());
    manager.setEnabled(true);
    EXPECT_TRUE(manager.isEnabled());
    QFile f(manager.entryPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Exec=\"/opt/Tesmir Control/bin/tesmir%%control\"\n"));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Desktop Entry]\nHidden=true\n");
    f.close();
    LoginItemManager hidden(autostart, "com.tesmir.control", "/usr/bin/tesmircontrol");
    EXPECT_FALSE(hidden.isEnabled());
    hidden.setEnabled(false);
    EXPECT_FALSE(QFile::exists(hidden.entryPath()));
    hidden.setEnabled(false);  // not registered: quietly nothing
    EXPECT_FALSE(hidden.isEnabled());
    EXPECT_EQ(LoginItemManager::execValue("/usr/bin/tesmircontrol"), "/usr/bin/tesmircontrol");
}

// Launch at login follows the desktop's own switches both ways: an entry switched off by Hidden=true or by
// X-GNOME-Autostart-enabled=false (as the desktop's startup tool writes it) reads as off, and switching on then
// writes an entry that starts the program; the last line of a key wins.
TEST(LoginItemTest, TheDesktopsSwitchesAreFollowedBothWays)
{
    struct Case {
        const char* entry;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=x\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\n[Other]\nX-GNOME-Autostart-enabled=false\n", true},  // another group's key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        test::TempDir dir;
        const QString autostart = dir.file("autostart");
        ASSERT_TRUE(QDir().mkpath(autostart));
        LoginItemManager probe(autostart, "com.tesmir.control", "/usr/bin/tesmircontrol");
        QFile f(probe.entryPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.entry);
        f.close();
        LoginItemManager manager(autostart, "com.tesmir.control", "/usr/bin/tesmircontrol");
        EXPECT_EQ(manager.isEnabled(), c.enabled);
        manager.setEnabled(true);
        EXPECT_TRUE(manager.isEnabled());
        EXPECT_TRUE(LoginItemManager::entryRegisters(manager.entryPath()));
        manager.setEnabled(false);
        EXPECT_FALSE(manager.isEnabled());
    }
}

// Something other than a small regular file in place of the entry is read as no entry, without waiting.
TEST(LoginItemTest, AFifoOrADeviceInPlaceOfTheEntryNeitherHangsNorRegisters)
{
    test::TempDir dir;
    const QString fifo = dir.file("fifo.desktop");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.file("device.desktop");
    ASSERT_TRUE(QFile::link("/dev/null", device));
    const QString large = dir.file("large.desktop");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\n" + QByteArray(2 * 1024 * 1024, '#'));
    }
    for (const QString& path : {fifo, device, large}) {
        SCOPED_TRACE(path.toStdString());
        auto answer = std::async(std::launch::async, [path] { return LoginItemManager::entryRegisters(path); });
        const bool ended = answer.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
        if (!ended) {
            // Let a reader stuck on the FIFO go before failing.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        EXPECT_TRUE(ended);
        EXPECT_FALSE(answer.get());
    }
}

TEST(StatusItemModelTest, TintsTitlesAndTooltips)
{
    EXPECT_EQ(fixedTintHex(trayTint(MetricLevel::elevated)), "F59E0B");
    EXPECT_EQ(fixedTintHex(trayTint(MetricLevel::high)), "B00020");
    EXPECT_EQ(trayTint(MetricLevel::unknown), TrayTint::secondary);
    EXPECT_EQ(trayTint(MetricLevel::normal), TrayTint::label);
    EXPECT_EQ(statusItemTitle(QStringLiteral("42%")), " 42%");
    EXPECT_EQ(statusItemTitle(std::nullopt), "");
    EXPECT_EQ(statusItemToolTip("Tesmir Control", std::nullopt), "Tesmir Control");
    EXPECT_EQ(statusItemToolTip("Tesmir Control", QStringLiteral("42%")), "Tesmir Control\n42%");
    EXPECT_EQ(metricDescriptionKey("cpu"), "metric.cpu");
}

TEST(LaunchRecordTest, FirstLaunchIsRecordedOnce)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    EXPECT_TRUE(recordLaunch(defaults, logger, clock));
    EXPECT_EQ(defaults.boolValue("NSQuitAlwaysKeepsWindows"), false);
    EXPECT_TRUE(defaults.dateValue("firstLaunchDate").has_value());
    EXPECT_FALSE(recordLaunch(defaults, logger, clock));
    int launched = 0, first = 0;
    for (const auto& e : logger.recentLogs(50)) {
        launched += e.message == "Tesmir Control launched";
        first += e.message == "First launch recorded";
    }
    EXPECT_EQ(launched, 2);
    EXPECT_EQ(first, 1);
    defaults.setString("firstLaunchDate", "odd");
    EXPECT_FALSE(recordLaunch(defaults, logger, clock));
}

TEST(HeadlessProcessTest, RunScheduledJobsEndsByItselfWithoutADisplay)
{
    TC_SKIP_WITHOUT_NETWORK_ISOLATION();
    test::TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("HOME", home.path());
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.insert(var, home.file(QString::fromLatin1(var).toLower()));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("no-bus"));
    QProcess process;
    process.setProcessEnvironment(env);
    test::startIsolated(process, QStringLiteral(TC_APP_EXECUTABLE), {"--run-scheduled-jobs", "--test-alert"});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(process.waitForFinished(120000)) << "the headless run did not end by itself";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(home.file("tesmir_alerttest.log")));
    UserDefaults defaults(home.file("xdg_config_home/TesmirControl/defaults.json"));
    EXPECT_EQ(defaults.boolValue("NSQuitAlwaysKeepsWindows"), false);
}

// Two windowed starts on one home: the second asks the first to come forward and ends; the first runs on and
// answers every later newcomer (here the test itself).
TEST(SingleInstanceProcessTest, ASecondWindowedStartBringsTheFirstForwardAndEnds)
{
    TC_SKIP_WITHOUT_NETWORK_ISOLATION();
    test::TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.insert(var, home.file(QString::fromLatin1(var).toLower()));
    ASSERT_TRUE(Paths::ensurePrivateDir(home.file("run")));  // a runtime folder as the session makes it: 0700
    env.insert("XDG_RUNTIME_DIR", home.file("run"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("no-bus"));
    const QString folder = home.file("run/TesmirControl");

    QProcess first;
    first.setProcessEnvironment(env);
    test::startIsolated(first, QStringLiteral(TC_APP_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(folder + "/instance.socket"); }, 120000))
        << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    test::startIsolated(second, QStringLiteral(TC_APP_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(second.waitForFinished(120000)) << "the second start kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("already running"));
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first instance answers a newcomer once it has brought its window forward.
    auto claim =
        std::async(std::launch::async, [folder] { return SingleInstance(folder).claim(std::chrono::seconds(30)); });
    ASSERT_TRUE(
        test::pumpUntil([&] { return claim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(claim.get(), SingleInstance::Claim::forwarded);
    EXPECT_EQ(first.state(), QProcess::Running);

    // A stop from outside (SIGTERM) takes the quit steps: the run ends by itself with status 0, its objects are
    // destroyed (the socket goes; so does the private temporary folder, with the last Paths), where the signal
    // used to kill it and leave both behind.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << "ended by the signal, without its quit steps";
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/instance.socket"));
}

}  // namespace
}  // namespace tc
