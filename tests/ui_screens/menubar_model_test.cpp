#include "ui/screens/menubar/menubar_model.h"
#include "ui/screens/menubar/monitoring_writes.h"

#include "core/logger.h"
#include "monitoring/config/monitoring_store.h"
#include "platform/system_uptime.h"
#include "screen_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tc;
using namespace tc::menubar;

namespace {

struct NoUptime : UptimeSource {
    double uptimeSeconds() const override { return 3700; }
};

MonitorConfig configWith(std::vector<MonitorItemConfig> items)
{
    return MonitorConfig::normalized(items, MetricKind::cpu);
}

}  // namespace

TEST(MenuBarPanelModel, DisplayedTabRule)
{
    using T = MonitorTab;
    struct Case {
        std::vector<T> tabs;
        T selected;
        T displayed;
    } cases[] = {
        {{T::overview, T::performance, T::storage, T::network}, T::storage, T::storage},
        {{T::overview, T::performance, T::network}, T::storage, T::overview},  // storage has nothing
        {{T::network}, T::overview, T::network},
        {{}, T::performance, T::overview},
    };
    for (const Case& c : cases) EXPECT_EQ(displayedTab(c.tabs, c.selected), c.displayed);
}

TEST(MenuBarPanelModel, RowsOfTheDisplayedTabInCanonicalOrder)
{
    MonitorConfig config = MonitorConfig::defaultConfig();
    // Stored out of order; diskUsed switched off; battery moved off overview.
    std::reverse(config.items.begin(), config.items.end());
    for (auto& item : config.items) {
        if (item.kind == MetricKind::diskUsed) item.enabled = false;
        if (item.kind == MetricKind::battery) item.tabs = {MonitorTab::performance};
    }
    const PanelModel model = panelModel(config.normalized(), MonitorTab::overview);
    EXPECT_EQ(model.displayed, MonitorTab::overview);
    std::vector<MetricKind> kinds;
    for (const auto& item : model.items) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, (std::vector<MetricKind>{MetricKind::cpu, MetricKind::memory}));

    // Nothing shown anywhere: no tabs, overview displayed, no rows (the empty state).
    for (auto& item : config.items) item.enabled = false;
    const PanelModel empty = panelModel(config.normalized(), MonitorTab::storage);
    EXPECT_TRUE(empty.tabs.empty());
    EXPECT_EQ(empty.displayed, MonitorTab::overview);
    EXPECT_TRUE(empty.items.empty());
}

TEST(MenuBarRowModel, GaugeFractionAndStatusColours)
{
    struct Case {
        MetricKind kind;
        std::optional<double> percent;
        double fraction;
    } cases[] = {
        {MetricKind::cpu, 130.0, 1.0},
        {MetricKind::cpu, 0.0, 0.0},
        {MetricKind::cpu, -5.0, 0.0},
        {MetricKind::memory, 42.0, 0.42},
        {MetricKind::battery, std::nullopt, 0.0},
        {MetricKind::diskUsed, std::nan(""), 0.0},
        {MetricKind::temperature, 70.0, 0.0},  // no gauge meaning: empty track
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(gaugeFraction(c.kind, c.percent), c.fraction) << rawText(c.kind).toStdString();
    EXPECT_DOUBLE_EQ(clampedFraction(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_DOUBLE_EQ(clampedFraction(std::nan("")), 0.0);

    EXPECT_EQ(statusColor(DomainStatus::green), QColor(QStringLiteral("#16A34A")));
    EXPECT_EQ(statusColor(DomainStatus::yellow), QColor(QStringLiteral("#F59E0B")));
    EXPECT_EQ(statusColor(DomainStatus::red), QColor(QStringLiteral("#B00020")));
    EXPECT_EQ(statusColor(DomainStatus::unknown), QColor(QStringLiteral("#8E8E93")));
}

TEST(MenuBarRowModel, MissingValueShowsDashUnknownAndEmptyGauge)
{
    const NoUptime uptime;
    MonitorItemConfig battery = MonitorItemConfig::defaultItem(MetricKind::battery);
    const RowModel row = rowModel(battery, {}, 10, MonitorContext::empty(), uptime);
    EXPECT_FALSE(row.hasValue);
    EXPECT_EQ(row.valueText, QStringLiteral("—"));
    EXPECT_EQ(row.status, DomainStatus::unknown);
    EXPECT_EQ(row.statusLabel, L10n::string(QStringLiteral("domain.status.unknown")));
    EXPECT_DOUBLE_EQ(row.fraction, 0.0);
    EXPECT_EQ(row.title, L10n::string(QStringLiteral("metric.battery")));
    EXPECT_EQ(row.symbol, QStringLiteral("battery.100"));

    // A fully busy processor fills the gauge; the text is the metric's own rounding.
    CPUTelemetry cpu;
    cpu.load1 = 13;
    cpu.coreCount = 10;
    cpu.busyPercent = 100.0;
    const SnapshotMap snapshots{{Domain::cpu, cpu}};
    const RowModel busy =
        rowModel(MonitorItemConfig::defaultItem(MetricKind::cpu), snapshots, 10, MonitorContext::empty(), uptime);
    EXPECT_TRUE(busy.hasValue);
    EXPECT_EQ(busy.valueText, *formattedValue(MetricKind::cpu, snapshots, MonitorContext::empty(), uptime));
    EXPECT_DOUBLE_EQ(busy.fraction, 1.0);
}

TEST(MetricAlertsModel, GroupsListOnlyAlertingMetrics)
{
    using K = MetricKind;
    EXPECT_EQ(alertMetrics(MonitorTab::performance),
              (std::vector<K>{K::cpu, K::memory, K::temperature, K::battery, K::apps, K::heavyApps, K::startupItems}));
    EXPECT_EQ(alertMetrics(MonitorTab::storage), (std::vector<K>{K::diskUsed, K::diskFree}));
    EXPECT_EQ(alertMetrics(MonitorTab::network), (std::vector<K>{K::networkDown, K::networkUp, K::connections,
                                                                 K::destinations, K::lanDevices, K::networkApps}));
    EXPECT_TRUE(alertMetrics(MonitorTab::overview).empty());
    EXPECT_EQ(settingsMetrics(MonitorTab::performance).size(), 8u);
    EXPECT_EQ(settingsMetrics(MonitorTab::network).size(), 9u);  // networkDown ... networkApps
}

TEST(MetricAlertsModel, ThresholdTexts)
{
    MonitorItemConfig cpu = MonitorItemConfig::defaultItem(MetricKind::cpu);
    MonitorItemConfig battery = MonitorItemConfig::defaultItem(MetricKind::battery);
    MonitorItemConfig links = MonitorItemConfig::defaultItem(MetricKind::connections);
    struct Case {
        const MonitorItemConfig* item;
        double value;
        const char* text;
    } cases[] = {
        {&cpu, 80, "> 80 %"},          {&cpu, 72.6, "> 73 %"},
        {&cpu, 72.4, "> 72 %"},        {&battery, 20, "< 20 %"},
        {&links, 150, "> 150 "},  // empty unit keeps its blank
        {&cpu, std::nan(""), "> — %"}, {&cpu, std::numeric_limits<double>::infinity(), "> — %"},
    };
    for (const Case& c : cases) EXPECT_EQ(thresholdText(*c.item, c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(MetricAlertsModel, SummaryLine)
{
    const QString warning = L10n::string(QStringLiteral("alert.severity.warning"));
    const QString critical = L10n::string(QStringLiteral("alert.severity.critical"));
    const QString description = L10n::string(QStringLiteral("metric.cpu.desc"));
    MonitorItemConfig cpu = MonitorItemConfig::defaultItem(MetricKind::cpu);
    EXPECT_EQ(alertSummary(cpu), description);  // off
    cpu.alert.enabled = true;
    EXPECT_EQ(alertSummary(cpu), warning + QStringLiteral(" > 80 %"));
    cpu.alert.criticalEnabled = true;
    EXPECT_EQ(alertSummary(cpu), warning + QStringLiteral(" > 80 % · ") + critical + QStringLiteral(" > 95 %"));
    cpu.alert.warningEnabled = false;
    cpu.alert.criticalEnabled = false;
    EXPECT_EQ(alertSummary(cpu), description);  // on, both levels off
}

TEST(MetricAlertsModel, ExpansionRules)
{
    MonitorItemConfig cpu = MonitorItemConfig::defaultItem(MetricKind::cpu);
    EXPECT_FALSE(alertDetailShown(true, cpu));  // alert off: header alone
    cpu.alert.enabled = true;
    EXPECT_TRUE(alertDetailShown(true, cpu));
    EXPECT_FALSE(alertDetailShown(false, cpu));
    EXPECT_TRUE(toggledExpansion(false, true));
    EXPECT_FALSE(toggledExpansion(true, true));
    EXPECT_TRUE(toggledExpansion(true, false));  // a tap while off changes nothing
    EXPECT_FALSE(toggledExpansion(false, false));
}

TEST(MonitoringSettingsModel, ChipToggleStyleChoicesAndPreview)
{
    MonitorItemConfig diskFree = MonitorItemConfig::defaultItem(MetricKind::diskFree);
    MonitorItemConfig on = withTabToggled(diskFree, MonitorTab::overview);
    EXPECT_EQ(on.tabs, (MonitorTabSet{MonitorTab::overview, MonitorTab::storage}));
    MonitorItemConfig none = withTabToggled(diskFree, MonitorTab::storage);
    EXPECT_TRUE(none.tabs.empty());
    // Stored, the empty set becomes the section's tab.
    EXPECT_EQ(configWith({none}).item(MetricKind::diskFree).tabs, MonitorTabSet{MonitorTab::storage});

    EXPECT_EQ(allowedStyles(MetricKind::temperature).size(), 2u);
    EXPECT_EQ(allowedStyles(MetricKind::cpu).size(), 4u);
    EXPECT_EQ(styleSymbol(MetricStyle::ring), QStringLiteral("circle.dotted.circle"));
    EXPECT_EQ(previewText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(previewText(QStringLiteral("42%")), QStringLiteral("42%"));
}

namespace {

class NoProfileSource : public ProfileSource {
public:
    ProfileManager* manager = nullptr;
    MonitorProfile currentProfile() const override { return {manager->currentProfile().id, 10}; }
    void subscribe(QObject*, std::function<void()>) override {}
};

class MonitoringWritesTest : public ::testing::Test {
protected:
    test::ScreenWorld world;
    NoProfileSource source;
    std::unique_ptr<MonitoringStore> store;
    int cleared = 0;
    std::unique_ptr<MonitoringWrites> writes;

    void SetUp() override
    {
        source.manager = world.profiles.get();
        store = std::make_unique<MonitoringStore>(*world.defaults, source, TesmirLogger::shared());
        writes = std::make_unique<MonitoringWrites>(*store, *world.profiles, [this] { ++cleared; });
    }
    QString id() const { return world.profiles->currentProfile().id; }
};

}  // namespace

TEST_F(MonitoringWritesTest, ItemWriteNormalisesSavesAndForgetsAlertStates)
{
    MonitorItemConfig item = writes->item(MetricKind::diskFree);
    item.alert.warningThreshold = 9000;
    writes->setItem(item);
    EXPECT_EQ(store->revision(), 1);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(writes->item(MetricKind::diskFree).alert.warningThreshold, 500);  // clamped on the way in
    EXPECT_TRUE(world.defaults->contains(MonitoringStore::storeKey));
}

TEST_F(MonitoringWritesTest, LabelMetricKeepsItemsAndAlertStates)
{
    MonitorItemConfig off = writes->item(MetricKind::lanDevices);
    off.enabled = false;
    writes->setItem(off);
    const MonitorConfig before = writes->config();
    writes->setLabelMetric(MetricKind::lanDevices);  // switched off, still allowed
    EXPECT_EQ(writes->config().labelMetric, MetricKind::lanDevices);
    EXPECT_EQ(writes->config().items, before.items);
    EXPECT_EQ(cleared, 1);  // only the item write
    EXPECT_EQ(store->revision(), 2);
}

TEST_F(MonitoringWritesTest, ResetStoresDefaultsForThisProfileOnly)
{
    store->configsByProfile()[QStringLiteral("someone-else")] = MonitorConfig::normalized({}, MetricKind::uptime);
    writes->reset();  // nothing stored for the current profile: still stored
    EXPECT_EQ(store->configsByProfile().at(id()), MonitorConfig::defaultConfig());
    EXPECT_EQ(store->configsByProfile().at(QStringLiteral("someone-else")).labelMetric, MetricKind::uptime);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(store->revision(), 1);
}
