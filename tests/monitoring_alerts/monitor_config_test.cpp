#include "alerts_test_util.h"

#include "monitoring/config/monitor_config.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

using namespace tc;

namespace {

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

MonitorItemConfig readItem(const char* json)
{
    const auto item = monitorItemFromJson(parse(json));
    EXPECT_TRUE(item.has_value()) << json;
    return item.value_or(MonitorItemConfig{});
}

std::vector<MetricKind> kindsOf(const std::vector<MonitorItemConfig>& items)
{
    std::vector<MetricKind> kinds;
    for (const auto& i : items) kinds.push_back(i.kind);
    return kinds;
}

}  // namespace

TEST(MonitorConfig, PerKindConstants)
{
    EXPECT_EQ(allMetricKinds().size(), 19u);
    EXPECT_EQ(symbolName(MetricKind::heavyApps), "flame");
    EXPECT_EQ(symbolName(MetricKind::lanDevices), "desktopcomputer");
    EXPECT_EQ(unit(MetricKind::diskUsed), "%");
    EXPECT_EQ(unit(MetricKind::diskFree), "GB");
    EXPECT_EQ(unit(MetricKind::temperature), QString::fromUtf8("°C"));
    EXPECT_EQ(unit(MetricKind::apps), "apps");
    EXPECT_EQ(unit(MetricKind::startupItems), "items");
    EXPECT_EQ(unit(MetricKind::connections), "");
    EXPECT_EQ(title(MonitorTab::network), "Network");
    EXPECT_EQ(defaultTabs(MetricKind::cpu), (MonitorTabSet{MonitorTab::overview, MonitorTab::performance}));
    EXPECT_EQ(defaultTabs(MetricKind::diskFree), (MonitorTabSet{MonitorTab::storage}));
    EXPECT_EQ(primaryTab(MetricKind::networkApps), MonitorTab::network);
    EXPECT_FALSE(isAllowedStyle(MetricKind::temperature, MetricStyle::ring));
    EXPECT_TRUE(isAllowedStyle(MetricKind::battery, MetricStyle::ring));
    const AlertRule battery = AlertRule::defaultRule(MetricKind::battery);
    EXPECT_EQ(battery.comparator, AlertComparator::below);
    EXPECT_EQ(battery.warningThreshold, 20);
    EXPECT_EQ(battery.criticalThreshold, 10);
    EXPECT_FALSE(battery.enabled);
    for (MetricKind k : allMetricKinds()) EXPECT_EQ(metricKindFromRawText(rawText(k)), k);
    EXPECT_FALSE(metricKindFromRawText("CPU"));
}

TEST(MonitorConfig, NormalisationKeepsFirstOfEachKindInCanonicalOrder)
{
    MonitorItemConfig memoryA = MonitorItemConfig::defaultItem(MetricKind::memory);
    memoryA.enabled = false;
    MonitorItemConfig memoryB = MonitorItemConfig::defaultItem(MetricKind::memory);
    MonitorItemConfig temp = MonitorItemConfig::defaultItem(MetricKind::temperature);
    temp.style = MetricStyle::ring;
    MonitorItemConfig cpu = MonitorItemConfig::defaultItem(MetricKind::cpu);
    cpu.style = MetricStyle::ring;
    cpu.tabs.clear();
    cpu.alert.warningThreshold = 0;
    cpu.alert.criticalThreshold = 250;
    MonitorItemConfig battery = MonitorItemConfig::defaultItem(MetricKind::battery);
    battery.alert.warningThreshold = 5;
    battery.alert.criticalThreshold = 30;
    MonitorItemConfig diskFree = MonitorItemConfig::defaultItem(MetricKind::diskFree);
    diskFree.alert.warningThreshold = 500;
    diskFree.alert.criticalThreshold = std::numeric_limits<double>::quiet_NaN();

    const MonitorConfig c =
        MonitorConfig::normalized({temp, memoryA, cpu, memoryB, battery, diskFree}, MetricKind::memory);
    EXPECT_EQ(kindsOf(c.items), allMetricKinds());
    EXPECT_EQ(c.labelMetric, MetricKind::memory);
    EXPECT_FALSE(c.item(MetricKind::memory).enabled);  // the first memory item survives
    EXPECT_EQ(c.item(MetricKind::temperature).style, MetricStyle::number);
    EXPECT_EQ(c.item(MetricKind::cpu).style, MetricStyle::ring);
    EXPECT_EQ(c.item(MetricKind::cpu).tabs, (MonitorTabSet{MonitorTab::performance}));
    EXPECT_EQ(c.item(MetricKind::cpu).alert.warningThreshold, 1);
    EXPECT_EQ(c.item(MetricKind::cpu).alert.criticalThreshold, 100);
    EXPECT_EQ(c.item(MetricKind::battery).alert.warningThreshold, 5);  // no reordering
    EXPECT_EQ(c.item(MetricKind::battery).alert.criticalThreshold, 30);
    EXPECT_EQ(c.item(MetricKind::diskFree).alert.warningThreshold, 500);
    EXPECT_EQ(c.item(MetricKind::diskFree).alert.criticalThreshold, 1);  // NaN goes to the lower bound
    EXPECT_EQ(c.item(MetricKind::uptime), MonitorItemConfig::defaultItem(MetricKind::uptime));
    EXPECT_EQ(c.normalized(), c);
}

TEST(MonitorConfig, TabFiltering)
{
    MonitorConfig c = MonitorConfig::defaultConfig();
    EXPECT_EQ(
        kindsOf(c.itemsOnTab(MonitorTab::overview)),
        (std::vector<MetricKind>{MetricKind::cpu, MetricKind::memory, MetricKind::battery, MetricKind::diskUsed}));
    EXPECT_EQ(c.nonEmptyTabs(), allMonitorTabs());
    for (auto& item : c.items) {
        if (item.tabs.count(MonitorTab::storage)) item.enabled = false;
    }
    EXPECT_EQ(c.nonEmptyTabs(),
              (std::vector<MonitorTab>{MonitorTab::overview, MonitorTab::performance, MonitorTab::network}));

    // No defaults are made up for missing kinds.
    MonitorConfig sparse;
    sparse.items = {MonitorItemConfig::defaultItem(MetricKind::connections)};
    EXPECT_EQ(kindsOf(sparse.itemsOnTab(MonitorTab::network)), (std::vector<MetricKind>{MetricKind::connections}));
    EXPECT_TRUE(sparse.itemsOnTab(MonitorTab::performance).empty());
}

TEST(MonitorConfig, ReadingFillsMissingKeys)
{
    const MonitorItemConfig bare = readItem(R"({"kind":"cpu"})");
    EXPECT_TRUE(bare.enabled);
    EXPECT_EQ(bare.style, MetricStyle::ring);
    EXPECT_EQ(bare.tabs, (MonitorTabSet{MonitorTab::performance}));  // primary tab only
    EXPECT_EQ(bare.alert, AlertRule::defaultRule(MetricKind::cpu));

    const MonitorItemConfig nulls = readItem(R"({"kind":"battery","enabled":null,"tabs":null,"alert":null})");
    EXPECT_TRUE(nulls.enabled);
    EXPECT_EQ(nulls.alert, AlertRule::defaultRule(MetricKind::battery));

    const MonitorItemConfig emptyAlert = readItem(R"({"kind":"battery","alert":{},"tabs":[]})");
    EXPECT_EQ(emptyAlert.alert.comparator, AlertComparator::above);
    EXPECT_EQ(emptyAlert.alert.warningThreshold, 80);
    EXPECT_EQ(emptyAlert.alert.criticalThreshold, 95);
    EXPECT_TRUE(emptyAlert.alert.warningEnabled);
    EXPECT_FALSE(emptyAlert.alert.criticalEnabled);
    EXPECT_TRUE(emptyAlert.tabs.empty());

    const MonitorItemConfig legacy = readItem(R"({"kind":"memory","alert":{"threshold":70,"severity":42}})");
    EXPECT_EQ(legacy.alert.warningThreshold, 70);
    EXPECT_EQ(legacy.alert.criticalThreshold, 70);
    EXPECT_FALSE(legacy.alert.enabled);

    const MonitorItemConfig dupTabs =
        readItem(R"({"kind":"cpu","tabs":["network","overview","network"],"style":"ring"})");
    EXPECT_EQ(dupTabs.tabs, (MonitorTabSet{MonitorTab::overview, MonitorTab::network}));
}

TEST(MonitorConfig, ReadingRejectsBadItems)
{
    for (const char* json : {R"({})", R"({"kind":null})", R"({"kind":"gpu"})", R"({"kind":"cpu","style":"pie"})",
                             R"({"kind":"cpu","tabs":["sidebar"]})", R"({"kind":"cpu","enabled":"yes"})",
                             R"({"kind":"cpu","alert":{"comparator":"Above"}})", R"({"kind":"cpu","alert":[]})",
                             R"({"kind":"cpu","alert":{"warningThreshold":"80"}})"}) {
        DecodeError error;
        EXPECT_FALSE(monitorItemFromJson(parse(json), &error)) << json;
        EXPECT_FALSE(error.reason.isEmpty()) << json;
    }
}

TEST(MonitorConfig, ConfigurationJsonRoundTripAndItemSkipping)
{
    MonitorConfig config = MonitorConfig::defaultConfig();
    config.labelMetric = MetricKind::destinations;
    config.items[3].alert.enabled = true;
    const auto json = toJson(config);
    ASSERT_TRUE(json);
    std::vector<SkippedItem> skipped;
    EXPECT_EQ(monitorConfigFromJson(*json, &skipped), config);
    EXPECT_TRUE(skipped.empty());

    const auto partial = monitorConfigFromJson(
        parse(R"({"labelMetric":"cpu","items":[{"kind":"memory"},{"kind":"bogus"},3,{"kind":"battery"}]})"), &skipped);
    ASSERT_TRUE(partial);
    EXPECT_EQ(kindsOf(partial->items), (std::vector<MetricKind>{MetricKind::memory, MetricKind::battery}));
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].index, 1);
    EXPECT_EQ(skipped[1].index, 2);

    for (const char* bad : {R"({"items":[]})", R"({"labelMetric":"cpu"})", R"({"labelMetric":null,"items":[]})",
                            R"({"labelMetric":"nope","items":[]})", R"({"labelMetric":"cpu","items":{}})"})
        EXPECT_FALSE(monitorConfigFromJson(parse(bad), nullptr)) << bad;

    MonitorConfig nonFinite = config;
    nonFinite.items[0].alert.warningThreshold = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(toJson(nonFinite));
}
