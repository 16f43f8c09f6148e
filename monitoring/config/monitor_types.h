#pragma once

// The vocabulary of the monitor configuration: the 19 monitored metrics, the display styles, the panel
// tabs, the threshold directions and the alert levels, with the fixed per-metric constants (default and
// allowed styles, primary tab, threshold bounds, symbol, unit).
//
// Every enumeration is stored as its raw text, which equals the case name. The order of each
// allX() list is the declaration order; for MetricKind it is the canonical item order.

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace tc {

enum class MetricKind {
    cpu,
    memory,
    temperature,
    battery,
    apps,
    heavyApps,
    uptime,
    startupItems,
    diskUsed,
    diskFree,
    networkDown,
    networkUp,
    peakSpeed,
    sessionDown,
    sessionUp,
    connections,
    destinations,
    lanDevices,
    networkApps
};
enum class MetricStyle { number, state, progressBar, ring };
enum class MonitorTab { overview, performance, storage, network };
enum class AlertComparator { above, below };
enum class AlertSeverity { warning, critical };

using MonitorTabSet = std::set<MonitorTab>;

// All cases in declaration order.
const std::vector<MetricKind>& allMetricKinds();
const std::vector<MetricStyle>& allMetricStyles();
const std::vector<MonitorTab>& allMonitorTabs();

// Raw texts ("cpu", "progressBar", "overview", "above", "critical") and their exact (case-sensitive)
// inverse; none for any other text.
QString rawText(MetricKind kind);
QString rawText(MetricStyle style);
QString rawText(MonitorTab tab);
QString rawText(AlertComparator comparator);
QString rawText(AlertSeverity severity);
std::optional<MetricKind> metricKindFromRawText(const QString& text);
std::optional<MetricStyle> metricStyleFromRawText(const QString& text);
std::optional<MonitorTab> monitorTabFromRawText(const QString& text);
std::optional<AlertComparator> alertComparatorFromRawText(const QString& text);
std::optional<AlertSeverity> alertSeverityFromRawText(const QString& text);

// The closed range into which normalisation forces both thresholds of a kind's rule.
struct ThresholdBounds {
    double lower = 0;
    double upper = 0;
};

// Per-kind constants.
MetricStyle defaultStyle(MetricKind kind);
// number and state for every kind; progressBar and ring too for cpu, memory, battery and diskUsed.
std::vector<MetricStyle> allowedStyles(MetricKind kind);
bool isAllowedStyle(MetricKind kind, MetricStyle style);
// performance for cpu ... startupItems, storage for diskUsed and diskFree, network for the rest.
MonitorTab primaryTab(MetricKind kind);
// The primary tab, plus overview for cpu, memory, battery and diskUsed.
MonitorTabSet defaultTabs(MetricKind kind);
ThresholdBounds thresholdBounds(MetricKind kind);
// Whether the kind can raise alerts: every kind but uptime, peakSpeed, sessionDown and sessionUp.
bool supportsAlerts(MetricKind kind);
// The name of the symbol drawn beside the metric.
QString symbolName(MetricKind kind);
// The suffix put after a value or threshold: "%", "°C", "GB", "MB/s", the localised "metric.unit.apps"
// or "metric.unit.items", or the empty text.
QString unit(MetricKind kind);
// The localised title of a tab ("monitor.tab.<raw>").
QString title(MonitorTab tab);
// Localisation keys of a metric's name ("metric.<raw>") and description ("metric.<raw>.desc").
QString nameKey(MetricKind kind);
QString descriptionKey(MetricKind kind);

}  // namespace tc
