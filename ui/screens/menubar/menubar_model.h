#pragma once

// What the menu-bar panel and the two monitoring settings pages show, worked out without widgets: the
// panel's tabs and rows, one metric row's value, status and gauge share, the alert rows' texts, and the
// edits the settings rows make to an item or a configuration.

#include "monitoring/config/metric_values.h"
#include "monitoring/config/monitor_config.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

class UptimeSource;

namespace menubar {

// The panel: the tabs with rows, the tab shown and its rows.
struct PanelModel {
    std::vector<MonitorTab> tabs;  // non-empty tabs in tab order
    MonitorTab displayed = MonitorTab::overview;
    std::vector<MonitorItemConfig> items;  // the displayed tab's shown items, canonical order
};
// `selected` when it has rows, else the first tab with rows, else overview. Never changes `selected`.
MonitorTab displayedTab(const std::vector<MonitorTab>& tabs, MonitorTab selected);
PanelModel panelModel(const MonitorConfig& config, MonitorTab selected);
// The symbol of a panel tab (also the settings section headers and tab chips).
QString tabSymbol(MonitorTab tab);

// One panel row.
struct RowModel {
    MetricKind kind = MetricKind::cpu;
    MetricStyle style = MetricStyle::number;
    QString symbol;
    QString title;
    DomainStatus status = DomainStatus::unknown;
    QColor statusColor;
    QString statusLabel;
    bool hasValue = false;
    QString valueText;    // the formatted value, or "—" when there is none
    double fraction = 0;  // the gauge share, 0...1
};
// The gauge share of a percentage metric's value: value / 100 within 0...1; 0 for no value, a value not
// finite, or any other metric.
double gaugeFraction(MetricKind kind, std::optional<double> percent);
// A share clamped to 0...1 for drawing (NaN gives 0).
double clampedFraction(double fraction);
// "16A34A", "F59E0B", "B00020", and one fixed grey for unknown, in both appearances.
QColor statusColor(DomainStatus status);
QString statusLabel(DomainStatus status);
RowModel rowModel(const MonitorItemConfig& item, const SnapshotMap& snapshots, qint64 expectedAppCount,
                  const MonitorContext& context, const UptimeSource& uptime);

// The metrics of a settings section: every kind of the group, canonical order.
std::vector<MetricKind> settingsMetrics(MonitorTab group);
// The metrics of an alerts section: those of the group that can raise alerts.
std::vector<MetricKind> alertMetrics(MonitorTab group);

// A threshold as shown: the sign (">" above, "<" below), the number (a whole value without decimals,
// another with "%.0f", "—" when not finite) and the metric's unit, blank-separated.
QString thresholdNumber(double value);
QString thresholdText(const MonitorItemConfig& item, double value);
// The alert row's second line: the armed levels joined by " · ", or the metric's description.
QString alertSummary(const MonitorItemConfig& item);
// The detail of an alert row shows only while expanded and the alert is on.
bool alertDetailShown(bool expanded, const MonitorItemConfig& item);
// The settings row's detail shows while expanded, whatever `enabled`.
// A header tap or chevron toggles `expanded` only while `on` (the metric shown / the alert on).
bool toggledExpansion(bool expanded, bool on);

// A tab chip pressed: removes the tab when the item has it, else adds it.
MonitorItemConfig withTabToggled(MonitorItemConfig item, MonitorTab tab);
// The configuration with another label metric, normalised; items unchanged.
MonitorConfig withLabelMetric(const MonitorConfig& config, MetricKind metric);
// The symbol of a style segment.
QString styleSymbol(MetricStyle style);
// The label metric's preview: its formatted value, "—" without one.
QString previewText(const std::optional<QString>& formatted);

}  // namespace menubar
}  // namespace tc
