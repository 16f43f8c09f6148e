#include "ui/screens/menubar/menubar_model.h"

#include "core/l10n.h"
#include "telemetry/records/domain_records.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tc::menubar {

namespace {

const QString kDash = QStringLiteral("—");

bool isPercentMetric(MetricKind kind)
{
    return kind == MetricKind::cpu || kind == MetricKind::memory || kind == MetricKind::battery ||
           kind == MetricKind::diskUsed;
}

}  // namespace

MonitorTab displayedTab(const std::vector<MonitorTab>& tabs, MonitorTab selected)
{
    if (std::find(tabs.begin(), tabs.end(), selected) != tabs.end()) return selected;
    return tabs.empty() ? MonitorTab::overview : tabs.front();
}

PanelModel panelModel(const MonitorConfig& config, MonitorTab selected)
{
    PanelModel model;
    model.tabs = config.nonEmptyTabs();
    model.displayed = displayedTab(model.tabs, selected);
    model.items = config.itemsOnTab(model.displayed);
    return model;
}

QString tabSymbol(MonitorTab tab)
{
    switch (tab) {
    case MonitorTab::overview: return QStringLiteral("square.grid.2x2");
    case MonitorTab::performance: return QStringLiteral("speedometer");
    case MonitorTab::storage: return QStringLiteral("internaldrive");
    case MonitorTab::network: return QStringLiteral("network");
    }
    return {};
}

double clampedFraction(double fraction)
{
    if (!(fraction > 0))  // also NaN
        return 0;
    return std::min(fraction, 1.0);
}

double gaugeFraction(MetricKind kind, std::optional<double> percent)
{
    if (!isPercentMetric(kind) || !percent) return 0;
    return clampedFraction(*percent / 100.0);
}

QColor statusColor(DomainStatus status)
{
    switch (status) {
    case DomainStatus::green: return QColor(0x16, 0xA3, 0x4A);
    case DomainStatus::yellow: return QColor(0xF5, 0x9E, 0x0B);
    case DomainStatus::red: return QColor(0xB0, 0x00, 0x20);
    case DomainStatus::unknown: break;
    }
    return QColor(0x8E, 0x8E, 0x93);
}

QString statusLabel(DomainStatus status) { return localizedLabel(status); }

RowModel rowModel(const MonitorItemConfig& item, const SnapshotMap& snapshots, qint64 expectedAppCount,
                  const MonitorContext& context, const UptimeSource& uptime)
{
    RowModel row;
    row.kind = item.kind;
    row.style = item.style;
    row.symbol = symbolName(item.kind);
    row.title = L10n::string(nameKey(item.kind));
    row.status = status(item.kind, snapshots, expectedAppCount, context, uptime);
    row.statusColor = statusColor(row.status);
    row.statusLabel = statusLabel(row.status);
    const std::optional<QString> text = formattedValue(item.kind, snapshots, context, uptime);
    row.hasValue = text.has_value();
    row.valueText = text.value_or(kDash);
    // The gauge reads the value without the network counts (they never have a gauge).
    if (isPercentMetric(item.kind))
        row.fraction = gaugeFraction(item.kind, currentValue(item.kind, snapshots, MonitorContext::empty(), uptime));
    return row;
}

std::vector<MetricKind> settingsMetrics(MonitorTab group)
{
    std::vector<MetricKind> kinds;
    for (MetricKind kind : allMetricKinds())
        if (primaryTab(kind) == group) kinds.push_back(kind);
    return kinds;
}

std::vector<MetricKind> alertMetrics(MonitorTab group)
{
    std::vector<MetricKind> kinds;
    for (MetricKind kind : settingsMetrics(group))
        if (supportsAlerts(kind)) kinds.push_back(kind);
    return kinds;
}

QString thresholdNumber(double value)
{
    if (!std::isfinite(value)) return kDash;
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15) return QString::number(qint64(value));
    return QString::asprintf("%.0f", value);  // "C" formatting: "." whatever the locale
}

QString thresholdText(const MonitorItemConfig& item, double value)
{
    const QString sign = item.alert.comparator == AlertComparator::above ? QStringLiteral(">") : QStringLiteral("<");
    return sign + QLatin1Char(' ') + thresholdNumber(value) + QLatin1Char(' ') + unit(item.kind);
}

QString alertSummary(const MonitorItemConfig& item)
{
    const QString description = L10n::string(descriptionKey(item.kind));
    if (!item.alert.enabled) return description;
    QStringList parts;
    if (item.alert.warningEnabled)
        parts << L10n::string(QStringLiteral("alert.severity.warning")) + QLatin1Char(' ') +
                     thresholdText(item, item.alert.warningThreshold);
    if (item.alert.criticalEnabled)
        parts << L10n::string(QStringLiteral("alert.severity.critical")) + QLatin1Char(' ') +
                     thresholdText(item, item.alert.criticalThreshold);
    return parts.isEmpty() ? description : parts.join(QStringLiteral(" · "));
}

bool alertDetailShown(bool expanded, const MonitorItemConfig& item) { return expanded && item.alert.enabled; }

bool toggledExpansion(bool expanded, bool on) { return on ? !expanded : expanded; }

MonitorItemConfig withTabToggled(MonitorItemConfig item, MonitorTab tab)
{
    if (!item.tabs.erase(tab)) item.tabs.insert(tab);
    return item;
}

MonitorConfig withLabelMetric(const MonitorConfig& config, MetricKind metric)
{
    return MonitorConfig::normalized(config.items, metric);
}

QString styleSymbol(MetricStyle style)
{
    switch (style) {
    case MetricStyle::number: return QStringLiteral("textformat.123");
    case MetricStyle::state: return QStringLiteral("circle.fill");
    case MetricStyle::progressBar: return QStringLiteral("rectangle.lefthalf.filled");
    case MetricStyle::ring: return QStringLiteral("circle.dotted.circle");
    }
    return {};
}

QString previewText(const std::optional<QString>& formatted) { return formatted.value_or(kDash); }

}  // namespace tc::menubar
