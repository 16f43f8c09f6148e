#include "diagnosis/engine/diagnostics_engine.h"

#include "core/l10n.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <limits>

namespace tc {
namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC);
const DiagnosticsEngine engine;

QString t(const char* key) { return L10n::string(key); }

UserProfile profile(const char* id) { return *UserProfile::builtIn(id); }

FolderSize folder(const QString& path, qint64 size, FolderCategory category = FolderCategory::userFiles)
{
    FolderSize f;
    f.path = path;
    f.sizeBytes = size;
    f.category = category;
    return f;
}

ProcessUsage process(const QString& name, std::optional<double> value, ProcessType type = ProcessType::unknown,
                     const char* unit = "MB")
{
    return makeProcessUsage(1, name, value, unit, std::nullopt, type);
}

DiskTelemetry diskOf(qint64 total, qint64 free)
{
    DiskTelemetry d;
    d.totalBytes = total;
    d.freeBytes = free;
    return d;
}

DomainReport disk(const DiskTelemetry& d, const UserProfile& p = profile("general"))
{
    return engine.diskReport(d, TelemetrySnapshot(d), kNow, p);
}

TEST(DiagnosticsEngine, OrderAndSelection)
{
    EXPECT_TRUE(engine.analyze({}, profile("general"), kNow).empty());
    const std::vector<TelemetrySnapshot> all = {DiskTelemetry{},    MemoryTelemetry{}, CPUTelemetry{},
                                                NetworkTelemetry{}, AppsTelemetry{},   EnergyTelemetry{},
                                                BatteryTelemetry{}, StartupTelemetry{}};
    const auto reports = engine.analyze(all, profile("general"), kNow);
    ASSERT_EQ(reports.size(), 7u);
    const Domain order[] = {Domain::disk, Domain::memory, Domain::cpu,    Domain::network,
                            Domain::apps, Domain::energy, Domain::battery};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(reports[i].domain, order[i]);
        EXPECT_EQ(reports[i].lastUpdated, kNow);
    }
    const auto two = engine.analyze({BatteryTelemetry{}, MemoryTelemetry{}}, profile("general"), kNow);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].domain, Domain::memory);
    EXPECT_NE(engine.analyze(all, profile("general"), kNow)[0].id, reports[0].id);

    std::map<Domain, TelemetrySnapshot> mismatched{{Domain::cpu, MemoryTelemetry{}}};
    EXPECT_FALSE(engine.domainReport(Domain::cpu, mismatched, kNow, profile("general")));
}

TEST(SimulationEngine, Estimates)
{
    const SimulationEngine sim;
    DiskTelemetry d;
    d.largestFolders = {folder("/a", 3221225472LL), folder("/x/derived", 1), folder("/b/DerivedData", 1073741824LL)};
    auto review = sim.estimate(ActionKind::reviewLargeFolders, d);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->freedSpaceGB, 3.0);
    EXPECT_FALSE(review->freedMemoryGB);
    EXPECT_EQ(review->notes, "Best case if you clean the largest folder.");
    EXPECT_FALSE(sim.estimate(ActionKind::reviewLargeFolders, MemoryTelemetry{}));
    EXPECT_EQ(sim.estimate(ActionKind::cleanDerivedData, d)->freedSpaceGB, 1.0);

    MemoryTelemetry m;
    m.topProcesses = {process("a", 2048), process("b", std::nullopt), process("c", 1024), process("d", 4096)};
    EXPECT_EQ(sim.estimate(ActionKind::quitUnusedApps, m)->freedMemoryGB, 3.0);
    m.topProcesses = {process("a", 0), process("b", 0), process("c", 0)};
    auto none = sim.estimate(ActionKind::quitUnusedApps, m);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->freedMemoryGB);
    EXPECT_EQ(none->notes, "Estimate from top memory consumers.");
    m.topProcesses = {process("a", std::nullopt), process("b", 1024)};
    EXPECT_FALSE(sim.estimate(ActionKind::restartMemoryHog, m)->freedMemoryGB);
    EXPECT_FALSE(sim.estimate(ActionKind::inspectCPUHogs, m));
}

TEST(DiskDiagnosis, ObservationStatusAndMetrics)
{
    struct Case {
        qint64 total, free;
        const char* observation;
    } cases[] = {
        {1000, 100, "diag.disk.obsLow"},     {1000, 200, "diag.disk.obsAdequate"}, {1000, 350, "diag.disk.obsHealthy"},
        {1000, 99, "diag.disk.obsCritical"}, {0, 0, "diag.disk.obsHealthy"},
    };
    for (const Case& c : cases) EXPECT_EQ(disk(diskOf(c.total, c.free)).diagnostic.observation, t(c.observation));

    // Profile expecting 25 GB, 20 GiB free at 50 %: yellow yet a healthy observation.
    const qint64 gib = 1073741824LL;
    const auto r = disk(diskOf(40 * gib, 20 * gib), profile("developer"));
    EXPECT_EQ(r.status, DomainStatus::yellow);
    EXPECT_EQ(r.diagnostic.observation, t("diag.disk.obsHealthy"));

    // Empty volume size: 100 % free and 0 % used; no folders: two metrics and the settings action alone.
    const auto zero = disk(diskOf(0, 0));
    ASSERT_EQ(zero.metrics.size(), 2u);
    EXPECT_TRUE(zero.metrics[0].detail->startsWith("100"));
    EXPECT_TRUE(zero.metrics[1].detail->startsWith("0"));
    EXPECT_FALSE(zero.diagnostic.interpretation);
    ASSERT_EQ(zero.actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ActionType::OpenSystemPrefs>(zero.actions[0].actionType.kind));
    EXPECT_EQ(zero.diagnostic.dataPoints.size(), 3u);
}

TEST(DiskDiagnosis, FoldersCausesAndActions)
{
    DiskTelemetry d = diskOf(100'000'000'000LL, 50'000'000'000LL);
    d.largestFolders = {folder("/home/u/.cache/Caches/", 1073741824LL, FolderCategory::cache),
                        folder("/home/u/derivedData", 10),
                        folder("/home/u/DerivedData", 5'000'000'000LL, FolderCategory::buildArtifact)};
    const auto r = disk(d);
    ASSERT_EQ(r.metrics.size(), 4u);  // regenerable share 6.07e9 > 1 GiB
    EXPECT_EQ(r.metrics[2].value, "Caches");
    EXPECT_TRUE(r.metrics[2].detail->endsWith(" \u2022 Cache"));
    EXPECT_EQ(*r.diagnostic.possibleCause, L10n::format("diag.disk.regeneratableCause", {L10n::arg(QString("cache"))}));
    EXPECT_EQ(*r.diagnostic.interpretation, L10n::format("diag.disk.largestFolderInterpretation",
                                                         {L10n::arg(QString("Caches")), L10n::arg(QString("1.1"))}));
    ASSERT_EQ(r.actions.size(), 3u);
    EXPECT_EQ(std::get<ActionType::Reveal>(r.actions[0].actionType.kind).path, "/home/u/.cache/Caches/");
    EXPECT_FALSE(r.actions[0].requiresConfirmation);
    EXPECT_EQ(std::get<ActionType::Reveal>(r.actions[1].actionType.kind).path, "/home/u/DerivedData");
    EXPECT_TRUE(r.actions[1].requiresConfirmation);

    // Regenerable bytes of exactly 1 GiB show no metric; one more byte shows it.
    DiskTelemetry edge = diskOf(1000, 500);
    edge.largestFolders = {folder("/d", 1073741824LL, FolderCategory::downloads),
                           folder("/c", 1073741824LL, FolderCategory::cache)};
    const auto e1 = disk(edge);
    EXPECT_EQ(e1.metrics.size(), 3u);
    EXPECT_FALSE(e1.diagnostic.possibleCause);
    EXPECT_TRUE(e1.diagnostic.interpretation);
    edge.largestFolders[1].sizeBytes += 1;
    EXPECT_EQ(disk(edge).metrics.size(), 4u);
}

TEST(DiskDiagnosis, UnreadableVolumeIsUnknownNotHealthy)
{
    DiskTelemetry d = diskOf(0, 0);
    d.unavailableReason = LookedUpText("telemetry.disk.sizeUnavailable");
    const auto r = disk(d);
    EXPECT_EQ(r.status, DomainStatus::unknown);
    EXPECT_EQ(r.diagnostic.observation, t("domain.dataUnavailable"));
    EXPECT_EQ(r.diagnostic.certainty, DiagnosticCertainty::none);
    ASSERT_GE(r.metrics.size(), 2u);
    EXPECT_TRUE(r.metrics[0].isUnavailable);
    EXPECT_EQ(r.metrics[0].value, QString(QChar(0x2014)));
}

MemoryTelemetry memoryOf(qint64 total, qint64 free)
{
    MemoryTelemetry m;
    m.totalBytes = total;
    m.freeBytes = free;
    m.usedBytes = total - free;
    m.pressureLevel = MemoryPressureLevel::nominal;
    return m;
}

DomainReport memory(const MemoryTelemetry& m) { return engine.memoryReport(m, TelemetrySnapshot(m), kNow); }

TEST(MemoryDiagnosis, TopConsumerThresholds)
{
    const qint64 total = 16LL * 1073741824LL;
    MemoryTelemetry m = memoryOf(total, total / 10);
    m.topProcesses = {process("first", std::nullopt), process("Second", 1536)};
    const auto r = memory(m);
    EXPECT_EQ(*r.diagnostic.interpretation,
              L10n::format("diag.mem.topConsumerInterp", {L10n::arg(QString("Second")), L10n::arg(QString("9.4"))}));
    EXPECT_TRUE(r.diagnostic.possibleCause);
    ASSERT_FALSE(r.actions.empty());
    EXPECT_EQ(r.actions[0].title,
              L10n::format("diag.mem.quittingWouldFree", {L10n::arg(QString("Second")), L10n::arg(qint64(1536))}));
    EXPECT_FALSE(r.actions[0].impact->freedMemoryGB);  // the first entry has no value
    EXPECT_TRUE(r.actions[0].impact->notes);
    EXPECT_EQ(r.actions.size(), 1u);  // two processes: no review suggestion

    MemoryTelemetry at15 = memoryOf(1000, 150);
    at15.topProcesses = {process("p", 1)};
    const auto r15 = memory(at15);
    EXPECT_FALSE(r15.diagnostic.possibleCause);
    EXPECT_EQ(r15.actions.size(), 1u);  // still below 0.2: quit suggestion
    MemoryTelemetry at20 = memoryOf(1000, 200);
    at20.topProcesses = {process("p", 1)};
    EXPECT_TRUE(memory(at20).actions.empty());
}

TEST(MemoryDiagnosis, MetricsDataPointsAndReview)
{
    MemoryTelemetry m = memoryOf(0, 0);
    m.pressureLevel = MemoryPressureLevel::critical;  // without swap: effectively warn
    m.swapUsedBytes = 0;
    m.topProcesses = {process("a", 1000.7), process("b", 500.2), process("c", std::nullopt)};
    auto r = memory(m);
    EXPECT_EQ(r.status, DomainStatus::yellow);
    EXPECT_EQ(r.diagnostic.observation, t("diag.mem.obsElevated"));
    m.swapUsedBytes = 2147483648LL;
    r = memory(m);
    EXPECT_EQ(r.status, DomainStatus::red);
    EXPECT_TRUE(r.diagnostic.dataPoints[0].endsWith("(100%)"));
    EXPECT_EQ(r.diagnostic.dataPoints[3], t("diag.mem.compressed") + ": " + t("status.unavailable"));
    const auto swap = std::find_if(r.metrics.begin(), r.metrics.end(),
                                   [](const Metric& x) { return x.title == t("diag.mem.swapUsed"); });
    ASSERT_NE(swap, r.metrics.end());
    EXPECT_FALSE(swap->detail);
    ASSERT_EQ(r.actions.size(), 1u);  // total 0: no quit suggestion; review with 1500
    EXPECT_EQ(r.actions[0].detail, L10n::format("diag.mem.top3Combined", {L10n::arg(qint64(1500))}));

    m.swapUsedBytes = 2147483649LL;
    m.unavailableReasons.compressed = LookedUpText::verbatim(QStringLiteral("no reading"));
    r = memory(m);
    EXPECT_TRUE(std::any_of(r.metrics.begin(), r.metrics.end(),
                            [](const Metric& x) { return x.isUnavailable && x.unavailableReason == "no reading"; }));
    EXPECT_TRUE(std::any_of(r.metrics.begin(), r.metrics.end(),
                            [](const Metric& x) { return x.detail == t("diag.mem.highSwap"); }));

    MemoryTelemetry empty = memoryOf(1000, 500);
    EXPECT_EQ(memory(empty).diagnostic.certainty, DiagnosticCertainty::low);
    empty.topProcesses = {process("x", std::nullopt)};
    EXPECT_EQ(memory(empty).diagnostic.certainty, DiagnosticCertainty::medium);
}

TEST(MemoryDiagnosis, UnreadableUsageAndNonFiniteValues)
{
    MemoryTelemetry m = memoryOf(0, 0);
    m.unavailableReasons.usage = LookedUpText::verbatim(QStringLiteral("meminfo unreadable"));
    const auto r = memory(m);
    EXPECT_EQ(r.status, DomainStatus::unknown);
    EXPECT_EQ(r.diagnostic.observation, t("domain.dataUnavailable"));
    EXPECT_TRUE(r.metrics[0].isUnavailable);

    MemoryTelemetry inf = memoryOf(1000, 10);
    inf.topProcesses = {process("huge", std::numeric_limits<double>::infinity())};
    const auto ri = memory(inf);
    ASSERT_FALSE(ri.actions.empty());
    EXPECT_EQ(ri.actions[0].title, QString(QChar(0x2014)));
}

TEST(CpuDiagnosis, LoadPerCoreBoundaries)
{
    struct Case {
        double load1;
        qint64 cores;
        DomainStatus status;
        const char* observation;
    } cases[] = {
        {7.2, 8, DomainStatus::green, "diag.cpu.obsModerate"}, {7.3, 8, DomainStatus::yellow, "diag.cpu.obsHigh"},
        {12.0, 8, DomainStatus::yellow, "diag.cpu.obsHigh"},   {4.0, 8, DomainStatus::green, "diag.cpu.obsIdle"},
        {2.0, 0, DomainStatus::red, "diag.cpu.obsCritical"},
    };
    for (const Case& c : cases) {
        CPUTelemetry cpu;
        cpu.load1 = c.load1;
        cpu.coreCount = c.cores;
        const auto r = engine.cpuReport(cpu, kNow);
        EXPECT_EQ(r.status, c.status) << c.load1;
        EXPECT_EQ(r.diagnostic.observation, t(c.observation)) << c.load1;
        EXPECT_EQ(r.metrics.size(), 3u);
    }
    CPUTelemetry exact;
    exact.load1 = 8.0;
    exact.coreCount = 8;
    exact.topProcesses = {process("t", 90, ProcessType::unknown, "%")};
    const auto r = engine.cpuReport(exact, kNow);
    EXPECT_EQ(r.metrics[1].detail, t("diag.cpu.loadWithinCapacity"));
    EXPECT_FALSE(r.diagnostic.possibleCause);
    EXPECT_EQ(r.actions.size(), 1u);
}

TEST(CpuDiagnosis, TopProcessAndUserApps)
{
    CPUTelemetry cpu;
    cpu.load1 = 0.4;
    cpu.coreCount = 4;
    cpu.topProcesses = {process("unmeasured", std::nullopt, ProcessType::systemDaemon, "%")};
    for (const char* name : {"A", "B", "C", "D", "E"})
        cpu.topProcesses.push_back(process(name, 10, ProcessType::userApp, "%"));
    const auto r = engine.cpuReport(cpu, kNow);
    ASSERT_EQ(r.metrics.size(), 4u);
    EXPECT_EQ(r.metrics[3].value, "A");
    EXPECT_EQ(*r.metrics[3].detail, "10 % \u2022 User App");
    ASSERT_EQ(r.actions.size(), 1u);
    EXPECT_EQ(r.actions[0].title, L10n::format("diag.cpu.userAppsUsing", {L10n::arg(QString("A, B, C"))}));
    EXPECT_EQ(r.diagnostic.dataPoints.size(), 5u);
}

TEST(NetworkDiagnosis, Thresholds)
{
    struct Case {
        double down, up;
        DomainStatus status;
        const char* observation;
    } cases[] = {
        {15728640, 0, DomainStatus::yellow, "diag.net.obsElevated"},
        {15728641, 0, DomainStatus::red, "diag.net.obsBusy"},
        {0, 6 * 1048576.0, DomainStatus::yellow, "diag.net.obsElevated"},
        {5 * 1048576.0, 5 * 1048576.0, DomainStatus::green, "diag.net.obsNormal"},
        {100000, 100000, DomainStatus::green, "diag.net.obsQuiet"},
    };
    for (const Case& c : cases) {
        NetworkTelemetry n;
        n.downRateBytesPerSec = c.down;
        n.upRateBytesPerSec = c.up;
        const auto r = engine.networkReport(n, kNow);
        EXPECT_EQ(r.status, c.status) << c.down;
        EXPECT_EQ(r.diagnostic.observation, t(c.observation)) << c.down;
        EXPECT_EQ(r.actions.size(), c.status == DomainStatus::green ? 1u : 2u);
        EXPECT_EQ(r.metrics.size(), 2u);
    }
    NetworkTelemetry bad;
    bad.downRateBytesPerSec = std::nan("");
    bad.totalReceivedBytes = 1e300;
    const auto r = engine.networkReport(bad, kNow);
    EXPECT_EQ(r.metrics[0].value, QString(QChar(0x2014)));
    EXPECT_EQ(r.metrics[2].value, QString(QChar(0x2014)));
}

RunningApp app(const QString& name, std::optional<qint64> launchedSecsAgo, bool active = false,
               std::optional<QString> bundle = QString("id"))
{
    RunningApp a;
    a.name = name;
    if (launchedSecsAgo) a.launchDate = kNow.addSecs(-*launchedSecsAgo);
    a.isActive = active;
    a.bundleIdentifier = bundle;
    return a;
}

TEST(AppsDiagnosis, CountsAgainstProfile)
{
    const UserProfile general = profile("general");
    for (auto [n, status] : {std::pair{12, DomainStatus::green},
                             {13, DomainStatus::yellow},
                             {18, DomainStatus::yellow},
                             {19, DomainStatus::red}}) {
        AppsTelemetry apps;
        for (int i = 0; i < n; ++i) apps.runningApps.push_back(app(QString::number(i), std::nullopt));
        const auto r = engine.appsReport(apps, kNow, general);
        EXPECT_EQ(r.status, status) << n;
        if (n == 13) {
            EXPECT_EQ(r.diagnostic.observation,
                      L10n::format("profile.appCountHigh",
                                   {L10n::arg(qint64(13)), L10n::arg(general.displayName()), L10n::arg(qint64(12))}));
        }
        // No launch dates: no longest-running metric, the review names the first app.
        EXPECT_EQ(r.actions.size(), 2u);
        EXPECT_EQ(r.actions[0].title, L10n::format("diag.apps.review", {L10n::arg(QString("0"))}));
    }
    AppsTelemetry empty;
    const auto r = engine.appsReport(empty, kNow, general);
    ASSERT_EQ(r.metrics.size(), 1u);
    EXPECT_EQ(r.metrics[0].value, "0");
    EXPECT_EQ(r.diagnostic.dataPoints[1], t("diag.apps.noActive"));
    EXPECT_EQ(r.actions.size(), 1u);
}

TEST(AppsDiagnosis, LongestRunningIsStable)
{
    AppsTelemetry apps;
    apps.runningApps = {app("undated", std::nullopt, true), app("b", 7200), app("c", 7200), app("d", 60)};
    const auto r = engine.appsReport(apps, kNow, profile("developer"));
    ASSERT_EQ(r.metrics.size(), 3u);
    EXPECT_EQ(r.metrics[1].value, "undated");
    EXPECT_FALSE(r.metrics[1].detail);
    EXPECT_EQ(r.metrics[2].value, "b");
    EXPECT_EQ(r.metrics[2].detail, L10n::format("diag.apps.runningFor", {L10n::arg(QString("2h 0m"))}));
    EXPECT_EQ(r.actions.size(), 1u);  // 4 apps: no review
}

TEST(EnergyDiagnosis, Availability)
{
    EnergyTelemetry e;
    e.detail = LookedUpText::verbatim(QStringLiteral("2 sensors"));
    auto r = engine.energyReport(e, kNow);
    EXPECT_EQ(r.status, DomainStatus::unknown);
    EXPECT_EQ(r.metrics[0].value, "2 sensors");
    EXPECT_TRUE(r.metrics[0].isUnavailable);
    EXPECT_EQ(r.metrics[0].unavailableReason, t("diag.energy.requiresPermissions"));
    e.isAvailable = true;
    r = engine.energyReport(e, kNow);
    EXPECT_EQ(r.status, DomainStatus::green);
    EXPECT_EQ(r.diagnostic.certainty, DiagnosticCertainty::high);

    // No sensor read, only the thermal state estimated: no claim about temperatures, and no certainty.
    ThermalTelemetry estimate;
    estimate.isAvailable = true;
    estimate.sensors = {{"system_thermal", "System Thermal State", 65.0, ThermalSensor::SensorCategory::cpu}};
    estimate.chipInfo = QStringLiteral("Intel Core (estimated from thermal state)");
    e.thermalData = estimate;
    r = engine.energyReport(e, kNow);
    EXPECT_EQ(r.status, DomainStatus::green);
    EXPECT_EQ(r.diagnostic.observation, t("diag.energy.estimatedNormal"));
    EXPECT_NE(r.diagnostic.observation, t("diag.energy.sensorsNormal"));
    EXPECT_EQ(r.diagnostic.certainty, DiagnosticCertainty::none);
    e.thermalData->sensors[0].temperature = 100.0;  // the estimate of a critical state
    EXPECT_EQ(engine.energyReport(e, kNow).status, DomainStatus::red);
}

TEST(BatteryDiagnosis, HealthAndCharge)
{
    struct Case {
        std::optional<qint64> health, charge;
        bool charging;
        DomainStatus status;
        const char* observation;
    } cases[] = {
        {79, 95, false, DomainStatus::yellow, "diag.battery.obsBelowOptimal"},
        {80, 95, false, DomainStatus::green, "diag.battery.obsGood"},
        {59, 95, false, DomainStatus::red, "diag.battery.obsDegraded"},
        {std::nullopt, 19, false, DomainStatus::yellow, "diag.battery.obsLow"},
        {std::nullopt, 19, true, DomainStatus::green, "diag.battery.obsCharging"},
        {std::nullopt, 20, false, DomainStatus::green, "diag.battery.obsModerate"},
        {std::nullopt, 50, false, DomainStatus::green, "diag.battery.obsGood"},
        {std::nullopt, std::nullopt, false, DomainStatus::unknown, "domain.dataUnavailable"},
        {100, std::nullopt, false, DomainStatus::green, "domain.dataUnavailable"},
    };
    for (const Case& c : cases) {
        BatteryTelemetry b;
        b.isAvailable = true;
        b.healthPercentage = c.health;
        b.currentCapacity = c.charge;
        b.isCharging = c.charging;
        const auto r = engine.batteryReport(b, kNow);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.diagnostic.observation, t(c.observation));
        if (!c.charge) {
            EXPECT_TRUE(r.diagnostic.dataPoints.empty());
        }
    }
    BatteryTelemetry worn;
    worn.isAvailable = true;
    worn.healthPercentage = 70;
    worn.isPluggedIn = true;
    worn.currentCapacity = 50;
    worn.cycleCount = 1001;
    auto r = engine.batteryReport(worn, kNow);
    EXPECT_EQ(r.metrics[0].detail, t("diag.battery.pluggedIn"));
    EXPECT_EQ(r.metrics[1].detail, "Fair");
    EXPECT_EQ(r.metrics[2].detail, t("diag.battery.highCycles"));
    worn.cycleCount.reset();
    r = engine.batteryReport(worn, kNow);
    EXPECT_EQ(r.diagnostic.possibleCause, L10n::format("diag.battery.normalWear", {L10n::arg(qint64(0))}));

    const auto none = engine.batteryReport(BatteryTelemetry{}, kNow);
    EXPECT_EQ(none.status, DomainStatus::unknown);
    EXPECT_EQ(none.metrics[0].unavailableReason, t("diag.battery.notDetected"));
    EXPECT_EQ(none.diagnostic.interpretation, t("diag.battery.notDetectedDesktop"));
    EXPECT_TRUE(none.actions.empty());
}

}  // namespace
}  // namespace tc
