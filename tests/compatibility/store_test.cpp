#include "compat_test_util.h"
#include "fake_hub.h"
#include "fake_measurement.h"

#include "compatibility/compatibility_store.h"
#include "compatibility/llm_fit.h"
#include "core/json_coding.h"
#include "core/logger.h"
#include "platform/defaults.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace tc {
namespace {

using namespace std::chrono_literals;

RunVerdict verdictFor(const QString& software)
{
    RunVerdict v;
    v.id = newVerdictId();
    v.software = software;
    v.tierRaw = "unknown";
    v.bottleneck = RunBottleneck::unknown;
    v.headline = "h";
    v.observation = "o";
    v.certainty = VerdictCertainty::low;
    v.source = RequirementProvenance::unknown;
    v.checkedAtISO = "2026-06-01T08:30:00Z";
    return v;
}

class StoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock{QDateTime(QDate(2026, 6, 1), QTime(8, 30), Qt::UTC)};
    TesmirLogger logger{QString(), clock};
    UserDefaults defaults{dir.file("defaults.json")};
    FakeWorkspace workspace;
    std::shared_ptr<test::FakeMeasurement> measurement = std::make_shared<test::FakeMeasurement>();
    test::FakeHub hub;
    HuggingFaceProvider provider{defaults, logger, hub.baseUrl(), 500ms};
    QString reportsDir = dir.file("reports");
    MachineProfile profile = test::machine(MachineArch::appleSilicon, 16, "Apple M2", 10);
    std::atomic<int> probes{0};
    std::chrono::milliseconds probeDelay{0};

    std::unique_ptr<CompatibilityStore> makeStore()
    {
        CompatibilityStore::Dependencies deps{ReportsFolder(reportsDir), {}, nullptr, {}};
        deps.probe = [this] {
            ++probes;
            std::this_thread::sleep_for(probeDelay);
            return profile;
        };
        deps.workspace = &workspace;
        deps.measurement = measurement;
        deps.clock = &clock;
        deps.logger = &logger;
        deps.defaults = &defaults;
        deps.hub = &provider;
        return std::make_unique<CompatibilityStore>(std::move(deps));
    }
    std::unique_ptr<CompatibilityStore> loadedStore()
    {
        auto store = makeStore();
        EXPECT_TRUE(test::pumpUntil([&] { return store->isLoaded(); }));
        return store;
    }
    QString path(const char* name) const { return reportsDir + "/" + name; }
    void writeFile(const char* name, const QByteArray& bytes) const
    {
        QDir().mkpath(reportsDir);
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray fileBytes(const char* name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonArray fileArray(const char* name) const { return QJsonDocument::fromJson(fileBytes(name)).array(); }
    size_t logCount(const QString& message) const
    {
        size_t n = 0;
        for (const LogEntry& e : logger.recentLogs(1000)) n += e.message == message && e.level == LogLevel::warning;
        return n;
    }
};

TEST_F(StoreTest, CreationProbesReadsAndLogs)
{
    auto store = loadedStore();
    EXPECT_EQ(store->machine(), profile);
    EXPECT_TRUE(store->recentChecks().empty());
    EXPECT_FALSE(store->isMeasuring());
    EXPECT_FALSE(store->isLoadingHF());
    bool found = false;
    for (const LogEntry& e : logger.recentLogs(100)) {
        if (e.message != "CompatibilityStore initialized") continue;
        found = true;
        EXPECT_EQ(e.category, LogCategory::lifecycle);
        EXPECT_EQ(e.metadata->at("chip"), "Apple M2");
        EXPECT_EQ(e.metadata->at("memGB"), "16");
    }
    EXPECT_TRUE(found);
}

TEST_F(StoreTest, BlankQueryRecordsNothing)
{
    auto store = loadedStore();
    EXPECT_FALSE(store->check(" \n\t "));
    store.reset();  // runs every queued write
    EXPECT_FALSE(QFile::exists(path("compatibility-recent.json")));
}

TEST_F(StoreTest, ChecksAreOnePerNameNewestFirstAtMostThirty)
{
    auto store = loadedStore();
    const auto first = store->check("Blender");
    const auto second = store->check("  blender ");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(store->recentChecks().size(), 1u);
    EXPECT_EQ(store->recentChecks().front().id, second->id);
    EXPECT_EQ(store->recentChecks().front().software, "Blender");  // the catalogue row's name

    for (int i = 0; i < 31; ++i) store->addRecentCheck(verdictFor(QStringLiteral("App %1").arg(i)));
    ASSERT_EQ(store->recentChecks().size(), 30u);
    EXPECT_EQ(store->recentChecks().front().software, "App 30");
    EXPECT_EQ(store->recentChecks().back().software, "App 1");
    store.reset();
    const QJsonArray stored = fileArray("compatibility-recent.json");
    ASSERT_EQ(stored.size(), 30);
    EXPECT_EQ(stored.at(0).toObject().value("software"), QJsonValue("App 30"));
    EXPECT_TRUE(fileBytes("compatibility-recent.json").contains("\n    "));  // pretty-printed

    auto again = loadedStore();
    ASSERT_EQ(again->recentChecks().size(), 30u);
    EXPECT_EQ(again->recentChecks().front().software, "App 30");
}

TEST_F(StoreTest, LoadedListsAreTakenAsTheyAre)
{
    std::vector<RunVerdict> many;
    for (int i = 0; i < 40; ++i) many.push_back(verdictFor(i % 2 ? "Same" : "same"));
    writeFile("compatibility-recent.json", *json::encode(toJsonArray(many)));
    auto store = loadedStore();
    EXPECT_EQ(store->recentChecks(), many);
}

TEST_F(StoreTest, AnUnreadableListIsSetAsideBeforeItIsReplaced)
{
    std::vector<RunVerdict> list{verdictFor("A"), verdictFor("B")};
    QJsonArray array = toJsonArray(list);
    QJsonObject bad = array.at(1).toObject();
    bad.insert("bottleneck", "RAM");
    array.replace(1, bad);
    const QByteArray original = *json::encode(array);
    writeFile("compatibility-recent.json", original);
    writeFile("compatibility-measured.json", "not json");

    auto store = loadedStore();
    EXPECT_TRUE(store->recentChecks().empty());
    EXPECT_TRUE(store->measuredHistory().empty());
    store->check("Foo Editor");
    store->check("Bar Editor");  // set aside once only
    store.reset();

    EXPECT_EQ(fileArray("compatibility-recent.json").size(), 2);
    const QStringList copies = QDir(reportsDir).entryList({"compatibility-recent.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(reportsDir + "/" + copies.front());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original);
    EXPECT_EQ(logCount("Unreadable compatibility report set aside"), 1u);
    // The measured list was never written, so it was not set aside and is untouched.
    EXPECT_EQ(fileBytes("compatibility-measured.json"), "not json");
}

TEST_F(StoreTest, ChangesMadeBeforeTheLoadWaitBehindIt)
{
    writeFile("compatibility-recent.json",
              *json::encode(toJsonArray(std::vector<RunVerdict>{verdictFor("A"), verdictFor("B")})));
    probeDelay = 300ms;
    auto store = makeStore();
    EXPECT_FALSE(store->isLoaded());
    store->addRecentCheck(verdictFor("C"));
    ASSERT_EQ(store->recentChecks().size(), 3u);
    EXPECT_EQ(store->recentChecks()[0].software, "C");
    EXPECT_EQ(store->recentChecks()[1].software, "A");
    EXPECT_EQ(store->machine(), profile);
    test::pumpFor(50);  // the posted publication finds the load already taken
    EXPECT_EQ(store->recentChecks().size(), 3u);
    store.reset();
    EXPECT_EQ(fileArray("compatibility-recent.json").size(), 3);
    EXPECT_EQ(probes.load(), 1);
}

TEST_F(StoreTest, EncodeAndWriteFailuresAreLoggedAndMemoryKeepsTheChange)
{
    auto store = loadedStore();
    store->addRecentCheck(verdictFor("Kept"));
    RunVerdict broken = llmVerdict({"m-8b", 8, LLMQuant::Q4, 8192}, profile);
    broken.llmFit->kvCacheGB = std::numeric_limits<double>::quiet_NaN();
    store->addRecentCheck(broken);
    EXPECT_EQ(store->recentChecks().size(), 2u);
    store.reset();
    const QJsonArray stored = fileArray("compatibility-recent.json");
    ASSERT_EQ(stored.size(), 1);  // the old file stays
    EXPECT_EQ(stored.at(0).toObject().value("software"), QJsonValue("Kept"));
    EXPECT_EQ(logCount("Compatibility report not encoded"), 1u);

    // A reports "folder" that is a file cannot be written to.
    QFile::remove(path("compatibility-recent.json"));
    QDir(reportsDir).removeRecursively();
    writeFile("../reports-file", "x");
    reportsDir = dir.file("reports-file");
    auto blocked = loadedStore();
    blocked->addRecentCheck(verdictFor("Lost"));
    EXPECT_EQ(blocked->recentChecks().size(), 1u);
    blocked.reset();
    EXPECT_EQ(logCount("Compatibility report not written"), 1u);
}

TEST_F(StoreTest, AVerdictWithoutUsableMemoryIsStoredAndReadBack)
{
    MachineProfile small = test::machine(MachineArch::intel, 2, "Intel");
    const RunVerdict v = llmVerdict({"m-8b", 8, LLMQuant::Q4, 8192}, small);
    ASSERT_TRUE(std::isinf(v.llmFit->utilization));
    auto store = loadedStore();
    store->addRecentCheck(v);
    store.reset();
    auto again = loadedStore();
    ASSERT_EQ(again->recentChecks().size(), 1u);
    EXPECT_EQ(again->recentChecks().front(), v);
}

TEST_F(StoreTest, FindRunningAppPIDMatchesNamesAndBundleIds)
{
    const QDateTime t0(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
    workspace.setRunningApplications({
        {30, QStringLiteral("Final Cut Pro"), QStringLiteral("com.example.FinalCut"), t0.addSecs(20)},
        {12, std::nullopt, QStringLiteral("org.gimp.GIMP"), t0.addSecs(10)},
        {40, QStringLiteral("Visual Studio Code"), QStringLiteral("code"), t0.addSecs(30)},
        {25, QStringLiteral("Final Cut Pro"), QStringLiteral("com.example.FinalCut2"), t0.addSecs(20)},
        {50, QStringLiteral(""), QStringLiteral("org.example.Blank"), std::nullopt},
    });
    auto store = loadedStore();
    struct Case {
        const char* query;
        std::optional<qint32> pid;
    };
    const Case cases[] = {
        {"Final Cut", 25},  // same launch time: the lower pid first
        {"final cut pro x", 25},
        {"gimp", 12},
        {"Code", 40},
        {"finalcut2", 25},  // bundle id (lower-cased)
        {"blank", 50},
        {"", std::nullopt},
        {" \t", std::nullopt},
        {"Photoshop", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(store->findRunningAppPID(c.query), c.pid) << c.query;
}

class StoreMeasureTest : public StoreTest {
protected:
    void SetUp() override
    {
        workspace.setRunningApplications({{measurement->pid, QStringLiteral("Foo"), QStringLiteral("org.example.foo"),
                                           QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC)}});
    }
    bool drive(const TaskHandle<void>& handle)
    {
        return test::driveClock(clock, [&] { return handle.isDone(); });
    }
};

TEST_F(StoreMeasureTest, AMeasuredRunIsKeptOnTheVerdictAndInTheHistory)
{
    MeasuredRunProfile old;
    old.softwareName = "foo";
    old.thermalPressure = "nominal";
    old.measuredAtISO = "2026-01-01T00:00:00Z";
    writeFile("compatibility-measured.json", *json::encode(toJsonArray(std::vector<MeasuredRunProfile>{old})));
    auto store = loadedStore();
    const RunVerdict verdict = *store->check("Foo");
    store->addRecentCheck(verdictFor("Other"));

    int measuringSignals = 0;
    QObject::connect(store.get(), &CompatibilityStore::isMeasuringChanged, [&] { ++measuringSignals; });
    const TaskHandle<void> handle = store->measure(verdict, 5);
    EXPECT_TRUE(store->isMeasuring());
    EXPECT_EQ(store->measuringName(), "Foo");
    EXPECT_FALSE(store->measure(verdict, 5).cancelState());  // a second request is ignored
    ASSERT_TRUE(drive(handle));
    EXPECT_FALSE(store->isMeasuring());
    EXPECT_FALSE(store->measuringName());
    EXPECT_EQ(measuringSignals, 2);

    ASSERT_EQ(store->recentChecks().size(), 2u);
    const RunVerdict& measured = store->recentChecks()[1];
    EXPECT_EQ(measured.id, verdict.id);
    ASSERT_TRUE(measured.measured);
    EXPECT_EQ(measured.measured->sampleCount, 5);
    ASSERT_EQ(store->measuredHistory().size(), 1u);
    EXPECT_EQ(store->measuredHistory().front(), *measured.measured);
    store.reset();
    EXPECT_TRUE(fileArray("compatibility-recent.json").at(1).toObject().contains("measured"));
    const QJsonArray history = fileArray("compatibility-measured.json");
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.at(0).toObject().value("softwareName"), QJsonValue("Foo"));
}

TEST_F(StoreMeasureTest, AVerdictNoLongerRecordedOnlyUpdatesTheHistory)
{
    auto store = loadedStore();
    const RunVerdict verdict = *store->check("Foo");
    const TaskHandle<void> handle = store->measure(verdict, 3);
    store->clearRecentChecks();
    ASSERT_TRUE(drive(handle));
    EXPECT_TRUE(store->recentChecks().empty());
    EXPECT_EQ(store->measuredHistory().size(), 1u);
    store.reset();
    EXPECT_EQ(fileArray("compatibility-recent.json").size(), 0);
    EXPECT_EQ(fileArray("compatibility-measured.json").size(), 1);
}

TEST_F(StoreMeasureTest, NothingRunningOrNoSampleChangesNothing)
{
    auto store = loadedStore();
    EXPECT_FALSE(store->measure(verdictFor("Photoshop"), 5).cancelState());
    EXPECT_FALSE(store->isMeasuring());

    measurement->lifetime = 0;  // gone before the first sample
    const TaskHandle<void> handle = store->measure(verdictFor("Foo"), 5);
    ASSERT_TRUE(drive(handle));
    EXPECT_FALSE(store->isMeasuring());
    EXPECT_TRUE(store->measuredHistory().empty());
    store.reset();
    EXPECT_FALSE(QFile::exists(path("compatibility-measured.json")));
}

TEST_F(StoreTest, HubListingNeedsConsentAndReportsFailures)
{
    auto store = loadedStore();
    EXPECT_FALSE(store->loadHuggingFaceModels().cancelState());
    EXPECT_FALSE(store->isLoadingHF());
    test::pumpFor(30);
    EXPECT_TRUE(hub.requests.empty());

    defaults.setBool(QString::fromLatin1(kAllowHuggingFaceKey), true);
    hub.body = R"([{"id": "a/Llama-3-8B-GGUF", "downloads": 10}])";
    TaskHandle<void> handle = store->loadHuggingFaceModels();
    EXPECT_TRUE(store->isLoadingHF());
    EXPECT_FALSE(store->loadHuggingFaceModels().cancelState());  // ignored while loading
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_FALSE(store->isLoadingHF());
    ASSERT_EQ(store->hfModels().size(), 1u);
    EXPECT_FALSE(store->lastListingFailed());
    EXPECT_TRUE(hub.target(0).contains("limit=60"));

    hub.status = 500;
    handle = store->loadHuggingFaceModels(QStringLiteral("qwen"));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_TRUE(store->hfModels().empty());
    EXPECT_TRUE(store->lastListingFailed());
}

TEST_F(StoreTest, MachineCanBeReplacedOrProbedAgain)
{
    auto store = loadedStore();
    MachineProfile other = profile;
    other.chipName = "Apple M4";
    store->setMachine(other);
    EXPECT_EQ(store->machine().chipName, "Apple M4");
    store->refreshMachine();
    ASSERT_TRUE(test::pumpUntil([&] { return store->machine() == profile; }));
    EXPECT_EQ(probes.load(), 2);
}

}  // namespace
}  // namespace tc
