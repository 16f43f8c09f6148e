#include "core/json_coding.h"
#include "telemetry/records/snapshot_records.h"
#include "tests/support/looked_up_english.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tc;

namespace {

ProcessUsage usage(std::optional<double> value, QString unit = QStringLiteral("MB"))
{
    return makeProcessUsage(1, QStringLiteral("p"), value, unit, std::nullopt, ProcessType::unknown);
}

}  // namespace

TEST(TelemetryRecords, FormattedValueTable)
{
    const QString dash = QString(QChar(0x2014));
    struct Case {
        std::optional<double> value;
        QString unit;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, "%", dash},
        {0.5, "%", "0.5 %"},
        {0.0, "%", "0 %"},
        {1.0, "%", "1 %"},
        {12.6, "%", "13 %"},
        {512.9, "MB", "512 MB"},
        {-3.7, "MB", "-3 MB"},
        {std::numeric_limits<double>::quiet_NaN(), "%", dash},
        {std::numeric_limits<double>::infinity(), "MB", dash},
        {1e30, "MB", dash},
    };
    for (const auto& c : cases) EXPECT_EQ(usage(c.value, c.unit).formattedValue(), c.expected) << c.unit.toStdString();
}

TEST(TelemetryRecords, SortByValueIsStableWithAbsentAsZero)
{
    std::vector<ProcessUsage> list{usage(3), usage(std::nullopt), usage(5), usage(0)};
    list[1].name = "absent";
    list[3].name = "zero";
    sortProcessesByValue(list);
    EXPECT_EQ(list[0].value, 5);
    EXPECT_EQ(list[1].value, 3);
    EXPECT_EQ(list[2].name, "absent");
    EXPECT_EQ(list[3].name, "zero");
}

TEST(TelemetryRecords, UptimeAndLaunchOrder)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case {
        qint64 ago;
        QString text;
    };
    for (const auto& c :
         {Case{59, "0m"}, Case{3600, "1h 0m"}, Case{3661, "1h 1m"}, Case{90000, "25h 0m"}, Case{-50, "0m"}}) {
        RunningApp app;
        app.launchDate = now.addSecs(-c.ago);
        EXPECT_EQ(app.uptimeText(now), c.text) << c.ago;
    }
    RunningApp none, dated;
    dated.launchDate = now;
    EXPECT_FALSE(none.uptimeText(now));
    EXPECT_FALSE(RunningApp::launchedBefore(none, none));
    EXPECT_TRUE(RunningApp::launchedBefore(dated, none));
    EXPECT_FALSE(RunningApp::launchedBefore(none, dated));
}

TEST(TelemetryRecords, EffectivePressureTable)
{
    constexpr qint64 gib = 1ll << 30;
    using L = MemoryPressureLevel;
    struct Case {
        std::optional<L> level;
        std::optional<qint64> swap;
        std::optional<qint64> compressed;
        L expected;
    };
    const Case cases[] = {
        {L::critical, 0, std::nullopt, L::warn},       {L::critical, 1, std::nullopt, L::critical},
        {std::nullopt, std::nullopt, gib, L::nominal}, {std::nullopt, std::nullopt, gib + 1, L::warn},
        {std::nullopt, gib, 3 * gib, L::critical},     {std::nullopt, gib / 2, 3 * gib, L::warn},
        {std::nullopt, gib, std::nullopt, L::warn},    {L::nominal, 10 * gib, std::nullopt, L::nominal},
    };
    for (const auto& c : cases) {
        MemoryTelemetry m;
        m.pressureLevel = c.level;
        m.swapUsedBytes = c.swap;
        m.compressedBytes = c.compressed;
        EXPECT_EQ(m.effectivePressure(), c.expected);
    }
}

TEST(TelemetryRecords, DiskStatusAndFolders)
{
    struct Case {
        qint64 total;
        qint64 free;
        const char* key;
    };
    for (const auto& c : {Case{100, 20, "storage.statusAdequate"}, Case{100, 10, "storage.statusAttention"},
                          Case{100, 21, "storage.statusHealthy"}, Case{0, 50, "storage.statusUnknown"},
                          Case{-1, 0, "storage.statusUnknown"}}) {
        DiskTelemetry d;
        d.totalBytes = c.total;
        d.freeBytes = c.free;
        EXPECT_EQ(d.statusKey(), QString::fromLatin1(c.key));
    }
    DiskTelemetry d;
    EXPECT_TRUE(d.folders(FolderCategory::cache).empty());
    FolderSize cache;
    cache.category = FolderCategory::cache;
    cache.sizeBytes = 10;
    FolderSize build;
    build.category = FolderCategory::buildArtifact;
    build.sizeBytes = 5;
    FolderSize user;
    user.category = FolderCategory::userFiles;
    user.sizeBytes = 100;
    d.largestFolders = {cache, build, user};
    EXPECT_EQ(d.folders(FolderCategory::cache).size(), 1u);
    EXPECT_EQ(d.regeneratableBytes(), 15);
    d.categorizedFolders[FolderCategory::cache] = {};
    EXPECT_TRUE(d.folders(FolderCategory::cache).empty());
}

TEST(TelemetryRecords, TopCombinedValueAndBatteryText)
{
    MemoryTelemetry m;
    m.topProcesses = {usage(5), usage(std::nullopt), usage(7), usage(9)};
    EXPECT_DOUBLE_EQ(m.topCombinedValue(3), 12);
    EXPECT_DOUBLE_EQ(m.topCombinedValue(0), 0);
    EXPECT_EQ(m.topProcess()->value, 5);

    struct Case {
        bool charging;
        std::optional<qint64> full;
        std::optional<qint64> empty;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {true, 0, std::nullopt, QString("0m to full")},     {true, 59, std::nullopt, QString("59m to full")},
        {true, 60, std::nullopt, QString("1h 0m to full")}, {true, 125, std::nullopt, QString("2h 5m to full")},
        {true, std::nullopt, 30, QString("30m remaining")}, {false, 40, std::nullopt, std::nullopt},
        {false, std::nullopt, -5, QString("0m remaining")},
    };
    for (const auto& c : cases) {
        BatteryTelemetry b;
        b.isCharging = c.charging;
        b.timeToFull = c.full;
        b.timeToEmpty = c.empty;
        EXPECT_EQ(b.timeRemainingText(), c.text);
    }
    EXPECT_EQ(countEnabledStartupItems({}), 0);
}

TEST(TelemetryRecords, EnumerationsFromRawText)
{
    EXPECT_EQ(folderCategoryFromRawText("Build Artifact"), FolderCategory::buildArtifact);
    EXPECT_FALSE(folderCategoryFromRawText("build artifact"));
    EXPECT_FALSE(folderCategoryFromRawText("BuildArtifact"));
    EXPECT_EQ(allFolderCategories().size(), 7u);
    EXPECT_EQ(allFolderCategories()[1], FolderCategory::downloads);
    EXPECT_EQ(allFolderCategories()[4], FolderCategory::userFiles);
    EXPECT_EQ(allStorageWorkflows()[1], StorageWorkflow::creative);
    EXPECT_EQ(allStorageWorkflows()[2], StorageWorkflow::system);
    EXPECT_FALSE(domainStatusFromRawText("Unknown"));
    EXPECT_FALSE(domainStatusFromRawText(""));
    EXPECT_EQ(domainStatusFromRawText("unknown"), DomainStatus::unknown);
    EXPECT_FALSE(domainFromRawText("storage"));
    EXPECT_EQ(rawText(Domain::cpu), "cpu");
    EXPECT_FALSE(diagnosticCertaintyFromRawText("high"));
    EXPECT_EQ(diagnosticCertaintyFromRawText("Insufficient data"), DiagnosticCertainty::none);
    EXPECT_EQ(domainOf(TelemetrySnapshot{BatteryTelemetry{}}), Domain::battery);
}

TEST(TelemetryRecords, ReportsAndSuggestionsTakeFreshIds)
{
    DomainReport a, b;
    EXPECT_NE(a.id, b.id);
    ActionSuggestion s;
    EXPECT_TRUE(std::holds_alternative<ActionType::Informational>(s.actionType.kind));
    EXPECT_FALSE(s.impact);
}

TEST(TelemetryJson, ProcessUsageRoundTripTakesNewId)
{
    ProcessUsage p =
        makeProcessUsage(42, "proc", 1.5, "MB", LookedUpText::verbatim(QStringLiteral("why")), ProcessType::helper);
    const QJsonObject o = p.toJson();
    EXPECT_EQ(o.value("processType").toString(), "Helper");
    const auto back = ProcessUsage::fromJson(o);
    ASSERT_TRUE(back);
    EXPECT_NE(back->id, p.id);
    EXPECT_EQ(back->pid, 42);
    EXPECT_EQ(back->value, 1.5);
    EXPECT_EQ(test::englishOf(back->unavailableReason), "why");
    EXPECT_EQ(back->processType, ProcessType::helper);
}

TEST(TelemetryJson, StrictReadingTable)
{
    auto memory = [](const QJsonObject& o) { return MemoryTelemetry::fromJson(o).has_value(); };
    auto cpu = [](const QJsonObject& o) { return CPUTelemetry::fromJson(o).has_value(); };
    auto network = [](const QJsonObject& o) { return NetworkTelemetry::fromJson(o).has_value(); };
    auto startupItem = [](const QJsonObject& o) { return StartupItem::fromJson(o).has_value(); };
    auto sensor = [](const QJsonObject& o) { return ThermalSensor::fromJson(o).has_value(); };
    struct Row {
        std::function<bool(const QJsonObject&)> read;
        const char* json;
        bool readable;
    };
    const Row rows[] = {
        {cpu, R"({"load1":1,"load5":1,"load15":1,"topProcesses":[]})", false},
        {cpu, R"({"load1":1,"load5":1,"load15":1,"coreCount":8,"topProcesses":[]})", true},
        {cpu, R"({"load1":1,"load5":1,"load15":1,"coreCount":"8","topProcesses":[]})", false},
        {network, R"({"downRateBytesPerSec":1,"upRateBytesPerSec":2})", true},
        {network, R"({"downRateBytesPerSec":1,"upRateBytesPerSec":2,"peakUpRate":null})", true},
        {network, R"({"downRateBytesPerSec":1,"upRateBytesPerSec":2,"peakUpRate":"x"})", false},
        {memory,
         R"({"totalBytes":1,"freeBytes":1,"usedBytes":0,"topProcesses":[],"unavailableReasons":{},"pressureLevel":"high"})",
         false},
        {memory,
         R"({"totalBytes":1,"freeBytes":1,"usedBytes":0,"topProcesses":[],"unavailableReasons":{},"pressureLevel":"warn"})",
         true},
        {memory, R"({"totalBytes":1,"freeBytes":1,"usedBytes":0,"topProcesses":[]})", false},
        {startupItem, R"({"name":"a","isEnabled":true,"source":"Login Item","canToggle":false})", true},
        {startupItem, R"({"name":"a","isEnabled":true,"source":"login item","canToggle":false})", false},
        {sensor, R"({"id":"Tp01","name":"n","temperature":40,"category":"CPU"})", true},
        {sensor, R"({"id":"Tp01","name":"n","temperature":40,"category":"cpu"})", false},
    };
    for (const auto& row : rows) {
        const auto doc = json::decode(QByteArray(row.json));
        ASSERT_TRUE(doc && doc->isObject()) << row.json;
        EXPECT_EQ(row.read(doc->toObject()), row.readable) << row.json;
    }
}

TEST(TelemetryJson, BatteryWithoutOptionalsHasExactlyThreeMembers)
{
    BatteryTelemetry b;
    const QJsonObject o = b.toJson();
    EXPECT_EQ(o.keys(), (QStringList{"isAvailable", "isCharging", "isPluggedIn"}));
    const auto back = BatteryTelemetry::fromJson(o);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isAvailable);
    EXPECT_FALSE(back->currentCapacity);
    EXPECT_EQ(BatteryTelemetry::unavailable().toJson().value("unavailableReason").toString(), "No battery detected");

    // The capacities' unit travels with them.
    b.maxCapacity = 45000;
    b.capacityUnit = QStringLiteral("mWh");
    const auto withUnit = BatteryTelemetry::fromJson(b.toJson());
    ASSERT_TRUE(withUnit);
    EXPECT_EQ(withUnit->maxCapacity, 45000);
    EXPECT_EQ(withUnit->capacityUnit, "mWh");
}

TEST(TelemetryJson, NestedPayloadsRoundTripAndNonFiniteRefused)
{
    EnergyTelemetry e;
    e.isAvailable = true;
    e.detail = LookedUpText::verbatim(QStringLiteral("ok"));
    e.thermalData = ThermalTelemetry{true,
                                     {ThermalSensor{"hw/temp1", "CPU", 45.5, ThermalSensor::SensorCategory::cpu}},
                                     std::nullopt,
                                     QString("Intel Core")};
    const auto back = EnergyTelemetry::fromJson(e.toJson());
    ASSERT_TRUE(back && back->thermalData);
    EXPECT_EQ(back->thermalData->sensors.at(0).id, "hw/temp1");
    EXPECT_EQ(back->thermalData->chipInfo, "Intel Core");
    EXPECT_FALSE(back->thermalData->unavailableReason);

    MemoryTelemetry m;
    m.unavailableReasons.usage = LookedUpText("telemetry.memory.vmUnavailable");
    m.topProcesses = {usage(2.5)};
    const auto mb = MemoryTelemetry::fromJson(m.toJson());
    ASSERT_TRUE(mb);
    // A looked-up reason is kept in English and reads back as that text.
    EXPECT_EQ(test::englishOf(mb->unavailableReasons.usage), "VM statistics denied or unavailable.");
    EXPECT_FALSE(mb->unavailableReasons.swapUsed);
    EXPECT_TRUE(MemoryTelemetry{}.toJson().value("unavailableReasons").isObject());

    RunningApp app;
    app.name = "A";
    app.launchDate = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const auto appBack = RunningApp::fromJson(app.toJson());
    ASSERT_TRUE(appBack);
    EXPECT_EQ(appBack->launchDate, app.launchDate);

    NetworkTelemetry n;
    n.downRateBytesPerSec = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(json::encode(n.toJson()));
}
