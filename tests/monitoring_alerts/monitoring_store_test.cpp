#include "alerts_test_util.h"

#include "monitoring/config/monitoring_store.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include "platform/serial_queue.h"

#include <future>

using namespace tc;

namespace {

class MonitoringStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    test::FakeProfiles profiles;
    test::MemoryLog log;

    std::unique_ptr<MonitoringStore> makeStore()
    {
        return std::make_unique<MonitoringStore>(defaults, profiles, log.logger);
    }
    QJsonObject stored() const
    {
        return QJsonDocument::fromJson(defaults.dataValue(MonitoringStore::storeKey).value_or(QByteArray())).object();
    }
};

}  // namespace

TEST_F(MonitoringStoreTest, DefaultsUntilFirstEditThenFullConfigurationStored)
{
    auto store = makeStore();
    EXPECT_EQ(store->revision(), 0);
    EXPECT_EQ(store->currentConfig(), MonitorConfig::defaultConfig().normalized());
    EXPECT_TRUE(store->configsByProfile().empty());

    MonitorItemConfig edited = MonitorItemConfig::defaultItem(MetricKind::destinations);
    edited.alert.enabled = true;
    edited.alert.warningThreshold = 1000;  // above the bound 150
    QSignalSpy spy(store.get(), &MonitoringStore::revisionChanged);
    store->updateItem(edited, QStringLiteral("developer"));
    EXPECT_EQ(store->revision(), 1);
    EXPECT_EQ(spy.count(), 1);
    const MonitorConfig saved = store->configsByProfile().at(QStringLiteral("developer"));
    EXPECT_EQ(saved.items.size(), 19u);
    EXPECT_EQ(saved.item(MetricKind::destinations).alert.warningThreshold, 150);
    EXPECT_TRUE(stored().contains(QStringLiteral("developer")));

    // The current profile (general) still uses the defaults; the developer entry survives a reload.
    EXPECT_EQ(store->currentConfig(), MonitorConfig::defaultConfig().normalized());
    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->config(QStringLiteral("developer")), saved);
    EXPECT_FALSE(defaults.contains(MonitoringStore::backupKey));
}

TEST_F(MonitoringStoreTest, ProfileSwitchBumpsRevisionOncePerChange)
{
    auto store = makeStore();
    profiles.select(QStringLiteral("writer"));
    profiles.select(QStringLiteral("general"));
    EXPECT_EQ(store->revision(), 2);
}

TEST_F(MonitoringStoreTest, NeedsNetworkContext)
{
    auto store = makeStore();
    EXPECT_TRUE(store->needsNetworkContext());  // the default shows the four network counts
    MonitorConfig quiet = MonitorConfig::defaultConfig();
    for (auto& item : quiet.items) item.enabled = false;
    quiet.items[16].alert.enabled = true;  // destinations' alert rule on
    store->configsByProfile()[QStringLiteral("general")] = quiet;
    EXPECT_FALSE(store->needsNetworkContext());
    store->configsByProfile()[QStringLiteral("general")].labelMetric = MetricKind::connections;
    EXPECT_TRUE(store->needsNetworkContext());
}

TEST_F(MonitoringStoreTest, OneBadEntryOrItemDoesNotWipeTheOthers)
{
    const QByteArray original = R"({
        "developer": {"labelMetric":"memory","items":[{"kind":"cpu","alert":{"enabled":true,"warningThreshold":70}},
                                                      {"kind":"teleport"},{"kind":"memory","enabled":false}]},
        "writer": {"labelMetric":"nope","items":[]},
        "designer": {"labelMetric":"battery","items":[{"kind":"battery","style":"state"}]}
    })";
    defaults.setData(MonitoringStore::storeKey, original);
    auto store = makeStore();

    EXPECT_EQ(store->configsByProfile().size(), 2u);
    const MonitorConfig dev = store->config(QStringLiteral("developer"));
    EXPECT_EQ(dev.labelMetric, MetricKind::memory);
    EXPECT_EQ(dev.item(MetricKind::cpu).alert.warningThreshold, 70);
    EXPECT_FALSE(dev.item(MetricKind::memory).enabled);
    EXPECT_EQ(dev.item(MetricKind::temperature), MonitorItemConfig::defaultItem(MetricKind::temperature));
    EXPECT_EQ(store->config(QStringLiteral("designer")).item(MetricKind::battery).style, MetricStyle::state);
    EXPECT_EQ(store->config(QStringLiteral("writer")), MonitorConfig::defaultConfig());

    log.logger.recentLogs(1);  // wait for the queue
    const auto entryLines = log.lines(QStringLiteral("Skipped an unreadable monitoring configuration"));
    ASSERT_EQ(entryLines.size(), 1u);
    EXPECT_EQ(entryLines[0].level, LogLevel::warning);
    EXPECT_EQ(entryLines[0].metadata->at(QStringLiteral("profile")), "writer");
    EXPECT_EQ(entryLines[0].metadata->at(QStringLiteral("key")), "monitoringConfigsByProfile");
    ASSERT_EQ(log.lines(QStringLiteral("Skipped an unreadable monitoring item")).size(), 1u);
    EXPECT_TRUE(log.nowhere(QStringLiteral("teleport")));  // never the content

    // Nothing is rewritten until a save; the save first backs up what was read.
    EXPECT_FALSE(defaults.contains(MonitoringStore::backupKey));
    store->updateItem(MonitorItemConfig::defaultItem(MetricKind::apps), QStringLiteral("general"));
    EXPECT_EQ(defaults.dataValue(MonitoringStore::backupKey), original);
    EXPECT_EQ(log.lines(QStringLiteral("Backed up unreadable monitoring configurations")).size(), 1u);
    const QJsonObject now = stored();
    EXPECT_TRUE(now.contains(QStringLiteral("developer")));
    EXPECT_TRUE(now.contains(QStringLiteral("general")));
    EXPECT_FALSE(now.contains(QStringLiteral("writer")));

    // A second save does not overwrite the backup.
    defaults.setData(MonitoringStore::backupKey, QByteArray("kept"));
    store->save();
    EXPECT_EQ(defaults.dataValue(MonitoringStore::backupKey), QByteArray("kept"));
}

TEST_F(MonitoringStoreTest, StoredValueOfWrongKindIsBackedUpBeforeReplacing)
{
    struct Case {
        const char* name;
        QJsonValue raw;
    };
    const Case cases[] = {
        {"text", QJsonValue(QStringLiteral("not data"))},
        {"array json", QJsonValue()},  // filled below: data holding a JSON array
    };
    for (const Case& c : cases) {
        UserDefaults d(dir.file(QString::fromLatin1(c.name) + ".json"));
        if (c.raw.isString())
            d.setRaw(MonitoringStore::storeKey, c.raw);
        else
            d.setData(MonitoringStore::storeKey, QByteArray("[1,2]"));
        const QJsonValue before = d.rawValue(MonitoringStore::storeKey);
        MonitoringStore store(d, profiles, log.logger);
        EXPECT_TRUE(store.configsByProfile().empty()) << c.name;
        store.updateItem(MonitorItemConfig::defaultItem(MetricKind::cpu), QStringLiteral("general"));
        EXPECT_EQ(d.rawValue(MonitoringStore::backupKey), before) << c.name;
        EXPECT_TRUE(d.dataValue(MonitoringStore::storeKey).has_value()) << c.name;
    }
}

TEST_F(MonitoringStoreTest, ALargeUnreadableValueIsBackedUpAsItsBytes)
{
    // Over 64 KiB the store keeps bytes in a side file; the backup must hold the bytes, not that file's reference.
    const QByteArray original = QByteArray("{\"general\": ") + QByteArray(100 * 1024, 'x');
    defaults.setData(MonitoringStore::storeKey, original);
    auto store = makeStore();
    store->updateItem(MonitorItemConfig::defaultItem(MetricKind::cpu), QStringLiteral("general"));
    EXPECT_EQ(defaults.dataValue(MonitoringStore::backupKey), original);
    EXPECT_TRUE(stored().contains(QStringLiteral("general")));

    UserDefaults reread(dir.file("defaults.json"));
    EXPECT_EQ(reread.dataValue(MonitoringStore::backupKey), original);
}

TEST_F(MonitoringStoreTest, NonFiniteThresholdWrittenByAScreenIsNotSaved)
{
    auto store = makeStore();
    store->updateItem(MonitorItemConfig::defaultItem(MetricKind::cpu), QStringLiteral("general"));
    const QByteArray before = defaults.dataValue(MonitoringStore::storeKey).value();
    MonitorConfig broken = MonitorConfig::defaultConfig();
    broken.items[0].alert.warningThreshold = std::numeric_limits<double>::quiet_NaN();
    store->configsByProfile()[QStringLiteral("writer")] = broken;
    EXPECT_FALSE(store->save());
    EXPECT_EQ(defaults.dataValue(MonitoringStore::storeKey), before);
    // The current configuration stays usable (normalised into the bounds).
    profiles.select(QStringLiteral("writer"));
    EXPECT_EQ(store->currentConfig().items[0].alert.warningThreshold, 1);
}

TEST(MonitorContextTest, CountsFromTheNetworkStore)
{
    EXPECT_EQ(currentMonitorContext(nullptr), (MonitorContext{0, 0, 0, 0}));
    test::FakeNetworkCounts network;
    EXPECT_EQ(currentMonitorContext(&network), (MonitorContext{0, 0, 0, 0}));  // before the first pass
    network.talkers = {3, 4, std::numeric_limits<qint64>::max()};
    network.destinations = 9;
    network.devices = 2;
    EXPECT_EQ(currentMonitorContext(&network), (MonitorContext{std::numeric_limits<qint64>::max(), 9, 2, 3}));
}

// A drag of a threshold slider saves at every step: with a save queue the calling thread writes nothing,
// and the queue writes the newest value (an older value never lands after a newer one).
TEST_F(MonitoringStoreTest, QueuedSavesWriteOffTheCallingThreadNewestLast)
{
    auto store = makeStore();
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("test.monitoring.save"), QoS::utility);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    queue->async([gate] { gate.wait(); });  // hold the queue until every step is handed over
    store->setSaveQueue(queue);
    MonitorItemConfig item = MonitorItemConfig::defaultItem(MetricKind::cpu);
    for (int step = 50; step <= 60; ++step) {
        item.alert.warningThreshold = step;
        store->updateItem(item, QStringLiteral("general"));
    }
    EXPECT_FALSE(defaults.contains(MonitoringStore::storeKey));  // nothing written on this thread
    EXPECT_EQ(store->revision(), 11);
    release.set_value();
    store->setSaveQueue(nullptr);
    queue.reset();  // drains the queue
    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->config(QStringLiteral("general")).item(MetricKind::cpu).alert.warningThreshold, 60);
}
