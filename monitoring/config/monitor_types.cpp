#include "monitoring/config/monitor_types.h"

#include "core/l10n.h"

#include <algorithm>
#include <array>

namespace tc {

namespace {

struct KindRow {
    MetricKind kind;
    const char* raw;
    const char* symbol;
    const char* fixedUnit;  // used when unitKey is null
    const char* unitKey;    // localised unit, or null
    MetricStyle style;
    bool gauges;  // progressBar and ring allowed
    MonitorTab primary;
    bool onOverview;
    double lower;
    double upper;
};

constexpr MetricStyle kNumber = MetricStyle::number;
constexpr MonitorTab kPerf = MonitorTab::performance;
constexpr MonitorTab kStorage = MonitorTab::storage;
constexpr MonitorTab kNet = MonitorTab::network;

const std::array<KindRow, 19> kRows{{
    {MetricKind::cpu, "cpu", "cpu", "%", nullptr, MetricStyle::ring, true, kPerf, true, 1, 100},
    {MetricKind::memory, "memory", "memorychip", "%", nullptr, MetricStyle::progressBar, true, kPerf, true, 1, 100},
    {MetricKind::temperature, "temperature", "thermometer.medium", "°C", nullptr, kNumber, false, kPerf, false, 40,
     110},
    {MetricKind::battery, "battery", "battery.100", "%", nullptr, MetricStyle::ring, true, kPerf, true, 1, 100},
    {MetricKind::apps, "apps", "square.grid.2x2", "", "metric.unit.apps", kNumber, false, kPerf, false, 1, 80},
    {MetricKind::heavyApps, "heavyApps", "flame", "", "metric.unit.apps", kNumber, false, kPerf, false, 1, 20},
    {MetricKind::uptime, "uptime", "clock", "", nullptr, kNumber, false, kPerf, false, 0, 100},
    {MetricKind::startupItems, "startupItems", "power", "", "metric.unit.items", kNumber, false, kPerf, false, 1, 60},
    {MetricKind::diskUsed, "diskUsed", "internaldrive.fill", "%", nullptr, MetricStyle::progressBar, true, kStorage,
     true, 1, 100},
    {MetricKind::diskFree, "diskFree", "internaldrive", "GB", nullptr, kNumber, false, kStorage, false, 1, 500},
    {MetricKind::networkDown, "networkDown", "arrow.down.circle", "MB/s", nullptr, kNumber, false, kNet, false, 1, 200},
    {MetricKind::networkUp, "networkUp", "arrow.up.circle", "MB/s", nullptr, kNumber, false, kNet, false, 1, 200},
    {MetricKind::peakSpeed, "peakSpeed", "gauge.with.dots.needle.67percent", "MB/s", nullptr, kNumber, false, kNet,
     false, 0, 100},
    {MetricKind::sessionDown, "sessionDown", "arrow.down.doc", "GB", nullptr, kNumber, false, kNet, false, 0, 100},
    {MetricKind::sessionUp, "sessionUp", "arrow.up.doc", "GB", nullptr, kNumber, false, kNet, false, 0, 100},
    {MetricKind::connections, "connections", "point.3.connected.trianglepath.dotted", "", nullptr, kNumber, false, kNet,
     false, 1, 300},
    {MetricKind::destinations, "destinations", "globe", "", nullptr, kNumber, false, kNet, false, 1, 150},
    {MetricKind::lanDevices, "lanDevices", "desktopcomputer", "", nullptr, kNumber, false, kNet, false, 1, 60},
    {MetricKind::networkApps, "networkApps", "app.connected.to.app.below.fill", "", "metric.unit.apps", kNumber, false,
     kNet, false, 1, 60},
}};

const KindRow& row(MetricKind kind) { return kRows[static_cast<std::size_t>(kind)]; }

template <class E, std::size_t N> std::optional<E> fromRaw(const QString& text, const std::array<const char*, N>& names)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(names[i])) return static_cast<E>(i);
    }
    return std::nullopt;
}

const std::array<const char*, 4> kStyleNames{"number", "state", "progressBar", "ring"};
const std::array<const char*, 4> kTabNames{"overview", "performance", "storage", "network"};
const std::array<const char*, 2> kComparatorNames{"above", "below"};
const std::array<const char*, 2> kSeverityNames{"warning", "critical"};

}  // namespace

const std::vector<MetricKind>& allMetricKinds()
{
    static const std::vector<MetricKind>& kinds = *new std::vector<MetricKind>([] {
        std::vector<MetricKind> list;
        for (const KindRow& r : kRows) list.push_back(r.kind);
        return list;
    }());
    return kinds;
}

const std::vector<MetricStyle>& allMetricStyles()
{
    static const std::vector<MetricStyle>& styles = *new std::vector<MetricStyle>{
        MetricStyle::number, MetricStyle::state, MetricStyle::progressBar, MetricStyle::ring};
    return styles;
}

const std::vector<MonitorTab>& allMonitorTabs()
{
    static const std::vector<MonitorTab>& tabs = *new std::vector<MonitorTab>{
        MonitorTab::overview, MonitorTab::performance, MonitorTab::storage, MonitorTab::network};
    return tabs;
}

QString rawText(MetricKind kind) { return QString::fromLatin1(row(kind).raw); }
QString rawText(MetricStyle style) { return QString::fromLatin1(kStyleNames[static_cast<std::size_t>(style)]); }
QString rawText(MonitorTab tab) { return QString::fromLatin1(kTabNames[static_cast<std::size_t>(tab)]); }
QString rawText(AlertComparator c) { return QString::fromLatin1(kComparatorNames[static_cast<std::size_t>(c)]); }
QString rawText(AlertSeverity s) { return QString::fromLatin1(kSeverityNames[static_cast<std::size_t>(s)]); }

std::optional<MetricKind> metricKindFromRawText(const QString& text)
{
    for (const KindRow& r : kRows) {
        if (text == QLatin1String(r.raw)) return r.kind;
    }
    return std::nullopt;
}

std::optional<MetricStyle> metricStyleFromRawText(const QString& text)
{
    return fromRaw<MetricStyle>(text, kStyleNames);
}
std::optional<MonitorTab> monitorTabFromRawText(const QString& text) { return fromRaw<MonitorTab>(text, kTabNames); }
std::optional<AlertComparator> alertComparatorFromRawText(const QString& text)
{
    return fromRaw<AlertComparator>(text, kComparatorNames);
}
std::optional<AlertSeverity> alertSeverityFromRawText(const QString& text)
{
    return fromRaw<AlertSeverity>(text, kSeverityNames);
}

MetricStyle defaultStyle(MetricKind kind) { return row(kind).style; }

std::vector<MetricStyle> allowedStyles(MetricKind kind)
{
    if (row(kind).gauges) return allMetricStyles();
    return {MetricStyle::number, MetricStyle::state};
}

bool isAllowedStyle(MetricKind kind, MetricStyle style)
{
    const auto styles = allowedStyles(kind);
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

MonitorTab primaryTab(MetricKind kind) { return row(kind).primary; }

MonitorTabSet defaultTabs(MetricKind kind)
{
    MonitorTabSet tabs{row(kind).primary};
    if (row(kind).onOverview) tabs.insert(MonitorTab::overview);
    return tabs;
}

ThresholdBounds thresholdBounds(MetricKind kind) { return {row(kind).lower, row(kind).upper}; }

QString symbolName(MetricKind kind) { return QString::fromLatin1(row(kind).symbol); }

QString unit(MetricKind kind)
{
    const KindRow& r = row(kind);
    if (r.unitKey) return L10n::format(QString::fromLatin1(r.unitKey), {});
    return QString::fromUtf8(r.fixedUnit);
}

QString title(MonitorTab tab) { return L10n::string(QStringLiteral("monitor.tab.") + rawText(tab)); }

QString nameKey(MetricKind kind) { return QStringLiteral("metric.") + rawText(kind); }
QString descriptionKey(MetricKind kind) { return nameKey(kind) + QStringLiteral(".desc"); }

bool supportsAlerts(MetricKind kind)
{
    return kind != MetricKind::uptime && kind != MetricKind::peakSpeed && kind != MetricKind::sessionDown &&
           kind != MetricKind::sessionUp;
}

}  // namespace tc
