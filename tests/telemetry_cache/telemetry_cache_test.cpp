#include "core/logger.h"
#include "core/reports.h"
#include "platform/clock.h"
#include "telemetry/cache/telemetry_cache.h"
#include "telemetry/snapshots/state_snapshot_capture.h"
#include "tests/support/looked_up_english.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

class TelemetryCacheTest : public ::testing::Test {
protected:
    QString file() const { return folder.fileURL(QString::fromLatin1(TelemetryCache::kReportName)); }
    void writeText(const QByteArray& text)
    {
        folder.ensureExists();
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    test::TempDir dir;
    ReportsFolder folder{dir.file("reports")};
};

std::map<Domain, TelemetrySnapshot> allEight()
{
    std::map<Domain, TelemetrySnapshot> m;
    DiskTelemetry disk;
    disk.totalBytes = 100;
    m.emplace(Domain::disk, disk);
    MemoryTelemetry memory;
    memory.totalBytes = 16;
    memory.pressureLevel = MemoryPressureLevel::warn;
    m.emplace(Domain::memory, memory);
    CPUTelemetry cpu;
    cpu.load1 = 1.5;
    cpu.coreCount = 4;
    cpu.busyPercent = 37.5;
    ProcessUsage p;
    p.name = "proc";
    p.pid = 42;
    p.value = 12.5;
    p.unit = "%";
    cpu.topProcesses = {p};
    m.emplace(Domain::cpu, cpu);
    m.emplace(Domain::network, NetworkTelemetry{});
    AppsTelemetry apps;
    RunningApp app;
    app.name = "Editor";
    app.launchDate = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    apps.runningApps = {app};
    m.emplace(Domain::apps, apps);
    m.emplace(Domain::energy, EnergyTelemetry{});
    m.emplace(Domain::battery, BatteryTelemetry::unavailable());
    m.emplace(Domain::startup, StartupTelemetry{});
    return m;
}

TEST_F(TelemetryCacheTest, RoundTripSkipsDisk)
{
    TelemetryCache::save(folder, allEight());
    const auto loaded = TelemetryCache::load(folder);
    ASSERT_EQ(loaded.size(), 7u);
    EXPECT_EQ(loaded.count(Domain::disk), 0u);
    const auto& cpu = std::get<CPUTelemetry>(loaded.at(Domain::cpu));
    EXPECT_EQ(cpu.load1, 1.5);
    EXPECT_EQ(cpu.busyPercent, 37.5);  // the busy share travels with the record
    ASSERT_EQ(cpu.topProcesses.size(), 1u);
    EXPECT_EQ(cpu.topProcesses[0].pid, 42);
    EXPECT_EQ(std::get<MemoryTelemetry>(loaded.at(Domain::memory)).pressureLevel, MemoryPressureLevel::warn);
    EXPECT_EQ(std::get<AppsTelemetry>(loaded.at(Domain::apps)).runningApps[0].launchDate,
              QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC));  // whole seconds
    EXPECT_EQ(test::englishOf(std::get<BatteryTelemetry>(loaded.at(Domain::battery)).unavailableReason),
              "No battery detected");
}

TEST_F(TelemetryCacheTest, EmptyAndDiskOnlyMapsWriteAnEmptyObject)
{
    std::map<Domain, TelemetrySnapshot> diskOnly;
    diskOnly.emplace(Domain::disk, DiskTelemetry{});
    TelemetryCache::save(folder, diskOnly);
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object(), QJsonObject{});
    EXPECT_TRUE(TelemetryCache::load(folder).empty());
}

TEST_F(TelemetryCacheTest, DecodingIsAllOrNothing)
{
    TelemetryCache::save(folder, allEight());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject good = QJsonDocument::fromJson(f.readAll()).object();
    f.close();

    QJsonObject extra = good;
    extra.insert("disk", QJsonObject{{"x", 1}});
    extra.insert("battery", QJsonValue::Null);
    writeText(QJsonDocument(extra).toJson());
    const auto loaded = TelemetryCache::load(folder);
    EXPECT_EQ(loaded.size(), 6u);
    EXPECT_EQ(loaded.count(Domain::battery), 0u);

    QJsonObject bad = good;
    bad.insert("memory", QJsonArray{1, 2});
    writeText(QJsonDocument(bad).toJson());
    EXPECT_TRUE(TelemetryCache::load(folder).empty());

    writeText("{ not json");
    EXPECT_TRUE(TelemetryCache::load(folder).empty());
}

TEST_F(TelemetryCacheTest, NonFiniteValueKeepsThePreviousFile)
{
    TelemetryCache::save(folder, allEight());
    QFile before(file());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();

    std::map<Domain, TelemetrySnapshot> broken;
    CPUTelemetry cpu;
    cpu.load1 = std::nan("");
    broken.emplace(Domain::cpu, cpu);
    TelemetryCache::save(folder, broken);
    QFile after(file());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
}

TEST(StateSnapshotCaptureTest, PartsFollowTheRefresh)
{
    auto m = allEight();
    const StateSnapshotParts parts = stateSnapshotParts(m);
    ASSERT_TRUE(parts.cpu);
    EXPECT_DOUBLE_EQ(parts.cpu->usagePercent, 37.5);
    ASSERT_EQ(parts.cpu->topProcesses.size(), 1u);
    EXPECT_EQ(parts.cpu->topProcesses[0].value, 12.5);
    ASSERT_TRUE(parts.memory);
    EXPECT_EQ(parts.memory->pressureLevel, QStringLiteral("warn"));
    EXPECT_EQ(parts.memory->compressedGB, 0.0);
    ASSERT_TRUE(parts.disk);
    EXPECT_DOUBLE_EQ(parts.disk->usedPercent, 1.0);
    EXPECT_FALSE(parts.network);
    ASSERT_TRUE(parts.battery);  // present even without a battery
    EXPECT_EQ(parts.battery->percentage, 0);

    CPUTelemetry overloaded;  // a load of 3 per core is no share of time: the busy share is the figure
    overloaded.load1 = 3;
    overloaded.coreCount = 1;
    EXPECT_DOUBLE_EQ(cpuState(overloaded).usagePercent, 0.0);
    overloaded.busyPercent = 97.5;
    EXPECT_DOUBLE_EQ(cpuState(overloaded).usagePercent, 97.5);
    DiskTelemetry empty;
    EXPECT_EQ(diskState(empty).usedPercent, 0.0);
    EXPECT_EQ(diskState(empty).totalGB, 0.0);

    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    m.erase(Domain::battery);
    captureStateSnapshot(logger, m);
    const auto snaps = logger.recentSnapshots(5);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_FALSE(snaps[0].battery);
    EXPECT_TRUE(snaps[0].disk);
}

}  // namespace
}  // namespace tc

#include "telemetry/workspace/desktop_workspace.h"
#include "tests/support/looked_up_english.h"

#include <QDir>

namespace tc {
namespace {

TEST(DesktopWorkspaceTest, LooksUpInstalledEntries)
{
    test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("data/applications")));
    ASSERT_TRUE(QDir().mkpath(dir.file("proc")));
    QFile f(dir.file("data/applications/org.example.Editor.desktop"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nName=Example Editor\nIcon=example-editor\nExec=editor %F\n");
    f.close();

    LiveTelemetryConfig config = LiveTelemetryConfig::system();
    config.dataFolders = {dir.file("data")};
    config.roots.proc = dir.file("proc");
    DesktopWorkspace workspace(config);
    const auto app = workspace.applicationForBundleIdentifier("org.example.Editor");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, QStringLiteral("Example Editor"));
    EXPECT_EQ(app->icon, QStringLiteral("example-editor"));
    EXPECT_FALSE(workspace.applicationForBundleIdentifier("org.example.Missing"));
    EXPECT_TRUE(workspace.runningApplications().empty());  // no processes in the fake /proc
}

}  // namespace
}  // namespace tc
