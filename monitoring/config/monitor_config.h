#pragma once

// The monitor configuration of one user profile: per metric whether and how the menu-bar panel shows it
// and its alert rule, plus the metric of the menu-bar label. Plain values; every configuration the
// store hands out has passed MonitorConfig::normalized().

#include "monitoring/config/monitor_types.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

// The alert settings of one metric. Thresholds are in the unit of the metric's value.
struct AlertRule {
    bool enabled = false;
    AlertComparator comparator = AlertComparator::above;
    bool warningEnabled = true;
    double warningThreshold = 80;
    bool criticalEnabled = false;
    double criticalThreshold = 95;

    friend bool operator==(const AlertRule&, const AlertRule&) = default;

    // The kind's default rule: off, warning armed, critical not, the kind's comparator and thresholds.
    static AlertRule defaultRule(MetricKind kind);
};

// One metric of a configuration.
struct MonitorItemConfig {
    MetricKind kind = MetricKind::cpu;
    bool enabled = true;  // shown in the panel; plays no part in alerting
    MetricStyle style = MetricStyle::number;
    MonitorTabSet tabs;
    AlertRule alert;

    friend bool operator==(const MonitorItemConfig&, const MonitorItemConfig&) = default;

    // The identifier of an item: its kind's raw text.
    QString id() const { return rawText(kind); }
    // Shown, default style, default tabs, default rule.
    static MonitorItemConfig defaultItem(MetricKind kind);
};

struct MonitorConfig {
    std::vector<MonitorItemConfig> items;
    MetricKind labelMetric = MetricKind::cpu;

    friend bool operator==(const MonitorConfig&, const MonitorConfig&) = default;

    // The default item of every kind in canonical order; label cpu.
    static MonitorConfig defaultConfig();
    // One item per kind in canonical order: the first given item of the kind (else its default item),
    // with a style the kind does not allow replaced by its default style, an empty tab set replaced by
    // the primary tab, and both thresholds clamped into the kind's bounds (NaN goes to the lower bound).
    // Switches, comparator and the order of the two thresholds stay as given.
    static MonitorConfig normalized(const std::vector<MonitorItemConfig>& items, MetricKind labelMetric);
    MonitorConfig normalized() const { return normalized(items, labelMetric); }

    // The first item of `kind`, else the kind's default item (not normalised).
    MonitorItemConfig item(MetricKind kind) const;
    // The shown items (enabled) whose tabs contain `tab`, the first stored item of each kind in canonical
    // order; kinds without a stored item are skipped, no default is made up.
    std::vector<MonitorItemConfig> itemsOnTab(MonitorTab tab) const;
    // The tabs, in tab order, for which itemsOnTab(tab) is not empty.
    std::vector<MonitorTab> nonEmptyTabs() const;
};

// The four network counts some metrics read; absent means that metric has no value. Never stored.
struct MonitorContext {
    std::optional<qint64> connections;
    std::optional<qint64> destinations;
    std::optional<qint64> lanDevices;
    std::optional<qint64> networkApps;

    friend bool operator==(const MonitorContext&, const MonitorContext&) = default;

    static MonitorContext empty() { return {}; }
};

// JSON form: every field under its name; tabs as an array of raw texts in tab order; the rule nested
// under "alert". A threshold that is not finite cannot be written: toJson then gives none.
std::optional<QJsonObject> toJson(const AlertRule& rule);
std::optional<QJsonObject> toJson(const MonitorItemConfig& item);
std::optional<QJsonObject> toJson(const MonitorConfig& config);

// Reading. JSON null counts as missing. A failure names what was wrong (for logs; never the content).
struct DecodeError {
    QString reason;
};

// Every key optional: enabled false, comparator above, warningEnabled true, criticalEnabled false;
// each threshold from its own key, else the legacy "threshold", else 80 / 95. "severity" is not read.
// Fails on a wrong JSON type or an unknown comparator.
std::optional<AlertRule> alertRuleFromJson(const QJsonObject& object, DecodeError* error = nullptr);
// "kind" required; enabled true, the kind's default style, its primary tab alone, its default rule when
// missing. Duplicate tabs collapse; an empty tab array stays empty. Fails on a missing kind, an unknown
// raw text or a wrong JSON type anywhere in the item.
std::optional<MonitorItemConfig> monitorItemFromJson(const QJsonObject& object, DecodeError* error = nullptr);

// A configuration read item by item: "items" (an array) and "labelMetric" are required; an item that
// fails is left out and reported through `skippedItems` (its index and reason).
struct SkippedItem {
    int index = 0;
    QString reason;
};
std::optional<MonitorConfig> monitorConfigFromJson(const QJsonObject& object, std::vector<SkippedItem>* skippedItems,
                                                   DecodeError* error = nullptr);

}  // namespace tc
