#include "storage/scan_persistence.h"

#include "storage/scan_result.h"
#include "storage_test_util.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace tc {
namespace {

const QString kSnapshot = ScanPersistence::kSnapshotKey;
const QString kRuns = ScanPersistence::kRunHistoryKey;

DetectedWorkflowSource source(QString id, qint64 size, std::optional<qint64> ago7 = {},
                              std::optional<std::vector<Subfolder>> subs = {})
{
    DetectedWorkflowSource s;
    s.id = id;
    s.definition.name = "def " + id;
    s.path = "/p/" + id;
    s.sizeBytes = size;
    s.size7DaysAgo = ago7;
    s.topSubfolders = std::move(subs);
    return s;
}

DetectedWorkflow workflow(QString id, std::vector<DetectedWorkflowSource> sources)
{
    DetectedWorkflow w;
    w.id = id;
    w.workflow.id = id;
    w.workflow.name = "Name " + id;
    w.workflow.icon = "icon." + id;
    w.sources = std::move(sources);
    return w;
}

WorkflowSnapshot snapshotOf(std::vector<std::pair<QString, qint64>> totals)
{
    WorkflowSnapshot s;
    for (auto& [id, total] : totals) {
        WorkflowSnapshotData d;
        d.id = d.workflowId = id;
        d.name = "Name " + id;
        d.totalSizeBytes = total;
        s.workflows.push_back(d);
    }
    return s;
}

TEST(ScanPersistence, MakeSnapshotCopiesSizesDeltasAndSubfolders)
{
    test::StoreFixture f;
    ScanPersistence persistence(f.defaults, f.clock);
    const auto snap = persistence.makeSnapshot(
        {workflow("xcode", {source("a", 1000, 900, std::vector<Subfolder>{{"/p/a/x", "x", "/p/a/x", 600}}),
                            source("b", 500, std::nullopt, std::vector<Subfolder>{})}),
         workflow("none", {source("c", 10)})},
        ScanMode::deep);
    EXPECT_EQ(snap.timestamp, f.clock.now());
    EXPECT_EQ(snap.totalSizeBytes, 1510);
    EXPECT_EQ(snap.scanMode, ScanMode::deep);
    ASSERT_EQ(snap.workflows.size(), 2u);
    const auto& x = snap.workflows[0];
    EXPECT_EQ(x.icon, "icon.xcode");
    EXPECT_EQ(x.totalSizeBytes, 1500);
    EXPECT_EQ(x.delta7Days, 100);
    EXPECT_EQ(x.delta30Days, std::nullopt);
    EXPECT_EQ(x.sources[0].name, "def a");
    ASSERT_TRUE(x.sources[0].subfolders);
    EXPECT_EQ(x.sources[0].subfolders->at(0).sizeBytes, 600);
    EXPECT_TRUE(x.sources[1].subfolders && x.sources[1].subfolders->empty());
    EXPECT_FALSE(snap.workflows[1].sources[0].subfolders);

    const QJsonObject json = snap.toJson();
    const QJsonObject src0 = json["workflows"].toArray()[0].toObject()["sources"].toArray()[0].toObject();
    const QJsonObject src1 = json["workflows"].toArray()[0].toObject()["sources"].toArray()[1].toObject();
    const QJsonObject other = json["workflows"].toArray()[1].toObject();
    EXPECT_TRUE(src0.contains("delta7Days"));
    EXPECT_FALSE(src0.contains("delta30Days"));
    EXPECT_TRUE(src1["subfolders"].isArray());
    EXPECT_FALSE(other["sources"].toArray()[0].toObject().contains("subfolders"));
    EXPECT_FALSE(other.contains("delta7Days"));
    EXPECT_EQ(json["scanMode"].toString(), "Deep");

    const auto empty = persistence.makeSnapshot({}, ScanMode::quick);
    EXPECT_TRUE(empty.workflows.empty());
    EXPECT_EQ(empty.totalSizeBytes, 0);
}

TEST(ScanPersistence, SnapshotRoundTripAndUnreadableReadsNone)
{
    test::StoreFixture f;
    ScanPersistence persistence(f.defaults, f.clock);
    EXPECT_EQ(persistence.loadSnapshot(), std::nullopt);
    auto snap = persistence.makeSnapshot({workflow("xcode", {source("a", 1000, 900)})}, ScanMode::deep);
    snap.timestamp = snap.timestamp.addMSecs(321);
    persistence.saveSnapshot(snap);

    UserDefaults reopened(f.dir.file("defaults.json"));
    ScanPersistence again(reopened, f.clock);
    EXPECT_EQ(again.loadSnapshot(), snap);

    for (const QByteArray& bad :
         {QByteArray("nope"), QByteArray(R"({"timestamp":1,"workflows":[],"totalSizeBytes":0,"scanMode":"deep"})"),
          QByteArray(R"({"timestamp":1,"workflows":[],"scanMode":"Deep"})")}) {
        f.defaults.setData(kSnapshot, bad);
        EXPECT_EQ(persistence.loadSnapshot(), std::nullopt) << bad.toStdString();
    }
    persistence.clearSnapshot();
    EXPECT_FALSE(f.defaults.contains(kSnapshot));
}

// Totals read back from a stored snapshot may be anything: differences and sums stop at the ends of the range.
TEST(ScanPersistence, StoredFiguresOfAnySizeSaturate)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    auto changes =
        ScanPersistence::detectChanges(snapshotOf({{"a", kMin}, {"b", kMax}}), snapshotOf({{"a", kMax}, {"b", kMin}}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].changeType, ChangeType::grew);
    EXPECT_EQ(changes[0].bytesChange, kMax);
    EXPECT_EQ(changes[1].changeType, ChangeType::shrunk);
    EXPECT_EQ(changes[1].bytesChange, kMin);

    test::StoreFixture f;
    ScanPersistence persistence(f.defaults, f.clock);
    const auto snap = persistence.makeSnapshot(
        {workflow("x", {source("a", kMax, kMin), source("b", kMax, -1)}), workflow("y", {source("c", kMax, 0)})},
        ScanMode::deep);
    EXPECT_EQ(snap.totalSizeBytes, kMax);
    EXPECT_EQ(snap.workflows[0].totalSizeBytes, kMax);
    EXPECT_EQ(snap.workflows[0].delta7Days, kMax);
    EXPECT_EQ(snap.workflows[0].sources[0].delta7Days, kMax);
}

TEST(ScanPersistence, DetectChangesRules)
{
    EXPECT_TRUE(ScanPersistence::detectChanges(std::nullopt, snapshotOf({{"a", 5}})).empty());

    auto changes = ScanPersistence::detectChanges(snapshotOf({}), snapshotOf({{"a", 5}, {"b", 0}}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].changeType, ChangeType::added);
    EXPECT_EQ(changes[0].bytesChange, 5);
    EXPECT_EQ(changes[1].bytesChange, 0);  // a new workflow of 0 bytes is listed

    changes = ScanPersistence::detectChanges(
        snapshotOf({{"same", 100'000'000}, {"grew", 100'000'000}, {"shrank", 100'000'000}, {"gone", 50'000'000}}),
        snapshotOf({{"same", 110'000'000}, {"grew", 120'000'000}, {"shrank", 80'000'000}}));
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].changeType, ChangeType::removed);  // -50,000,000 sorts ahead of +20,000,000
    EXPECT_EQ(changes[0].bytesChange, -50'000'000);
    EXPECT_EQ(changes[0].workflowName, "Name gone");
    EXPECT_EQ(changes[1].changeType, ChangeType::grew);  // equal magnitude: production order kept
    EXPECT_EQ(changes[1].bytesChange, 20'000'000);
    EXPECT_EQ(changes[2].changeType, ChangeType::shrunk);
    EXPECT_EQ(changes[2].bytesChange, -20'000'000);
    EXPECT_NE(changes[0].id, changes[1].id);
    EXPECT_EQ(changes[0].id.size(), 36);
    EXPECT_EQ(changes[0].id, changes[0].id.toUpper());

    changes = ScanPersistence::detectChanges(snapshotOf({{"a", 0}}), snapshotOf({{"a", 10'000'001}}));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].bytesChange, 10'000'001);

    // Repeated ids (a damaged snapshot) match their first occurrence and are never reported removed.
    changes = ScanPersistence::detectChanges(snapshotOf({{"a", 0}, {"a", 90'000'000}}), snapshotOf({{"a", 0}}));
    EXPECT_TRUE(changes.empty());
}

ScanRun runNumber(int n)
{
    ScanRun r;
    r.id = QString("RUN-%1").arg(n);
    r.timestamp = QDateTime::fromSecsSinceEpoch(1'700'000'000 + n, Qt::UTC);
    r.duration = 1.25;
    r.workflowCount = n;
    r.changes.push_back({"C", "Name", std::nullopt, ChangeType::grew, 11'000'000});
    return r;
}

TEST(ScanPersistence, RunHistoryKeepsFiftyNewestFirst)
{
    test::StoreFixture f;
    ScanPersistence persistence(f.defaults, f.clock);
    for (int n = 1; n <= 51; ++n) persistence.recordRun(runNumber(n));
    const auto history = persistence.loadHistory();
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front(), runNumber(51));
    EXPECT_EQ(history.back().id, "RUN-2");

    const QJsonArray stored = QJsonDocument::fromJson(f.defaults.dataValue(kRuns).value()).array();
    const QJsonObject change = stored[0].toObject()["changes"].toArray()[0].toObject();
    EXPECT_FALSE(change.contains("sourceName"));
    EXPECT_EQ(change["changeType"].toString(), "Grew");
    EXPECT_EQ(stored[0].toObject()["scope"].toString(), "All workflows");
    persistence.clearHistory();
    EXPECT_TRUE(persistence.loadHistory().empty());
}

TEST(ScanPersistence, RunsRecordedByTwoStoresAtOnceAreAllKept)
{
    // Two stores on one file stand for two processes: each records while the other does.
    test::StoreFixture f;
    UserDefaults other(f.defaults.filePath());
    ScanPersistence first(f.defaults, f.clock);
    ScanPersistence second(other, f.clock);
    std::thread a([&] {
        for (int n = 1; n <= 12; ++n) first.recordRun(runNumber(n));
    });
    std::thread b([&] {
        for (int n = 101; n <= 112; ++n) second.recordRun(runNumber(n));
    });
    a.join();
    b.join();
    UserDefaults fresh(f.defaults.filePath());
    EXPECT_EQ(ScanPersistence(fresh, f.clock).loadHistory().size(), 24u);
}

TEST(ScanPersistence, UnknownChangeTypeMakesHistoryUnreadableAndItIsKept)
{
    test::StoreFixture f;
    ScanPersistence persistence(f.defaults, f.clock);
    persistence.recordRun(runNumber(1));
    QByteArray bytes = f.defaults.dataValue(kRuns).value();
    bytes.replace("\"Grew\"", "\"Exploded\"");
    f.defaults.setData(kRuns, bytes);
    EXPECT_TRUE(persistence.loadHistory().empty());
    persistence.recordRun(runNumber(2));
    ASSERT_EQ(persistence.loadHistory().size(), 1u);
    EXPECT_EQ(f.defaults.dataValue(kRuns + ".unreadable-" + QString::number(f.clock.now().toSecsSinceEpoch())), bytes);
}

TEST(ScanPersistence, AgeDescription)
{
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 msAgo;
        const char* text;
    };
    for (const Case c : {Case{59'900, "just now"}, Case{60'000, "1m ago"}, Case{3'599'000, "59m ago"},
                         Case{3'600'000, "1h ago"}, Case{86'399'000, "23h ago"}, Case{86'400'000, "1d ago"},
                         Case{864'000'000, "10d ago"}, Case{-5'000'000, "just now"}}) {
        WorkflowSnapshot s;
        s.timestamp = now.addMSecs(-c.msAgo);
        EXPECT_EQ(s.ageDescription(now), c.text) << c.msAgo;
    }
}

TEST(ScanResults, PhaseAndStateEquality)
{
    EXPECT_EQ(scanPhaseFromRaw("Complete"), ScanPhase::complete);
    EXPECT_EQ(scanPhaseFromRaw("complete"), std::nullopt);
    EXPECT_EQ(scanPhaseFromRaw("COMPLETE"), std::nullopt);
    EXPECT_EQ(rawValue(ScanPhase::deep), "Deep");

    const QDateTime t(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_TRUE(StorageScanState::completed("id", t).hasCachedSnapshot());
    EXPECT_FALSE(StorageScanState::idle(false).hasCachedSnapshot());
    EXPECT_NE(StorageScanState::scanning("id", ScanPhase::fast, t, true),
              StorageScanState::scanning("id", ScanPhase::fast, t.addMSecs(1), true));
    EXPECT_EQ(StorageScanState::scanning("id", ScanPhase::fast, t, true),
              StorageScanState::scanning("id", ScanPhase::fast, t, true));
    EXPECT_NE(StorageScanState::idle(true), StorageScanState::failed("x", true));
    EXPECT_EQ(StorageScanState(), StorageScanState::idle(false));
}

}  // namespace
}  // namespace tc
