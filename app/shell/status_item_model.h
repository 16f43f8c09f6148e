#pragma once

// What the tray icon shows for the chosen metric: its tint by level, the title text and the tooltip.

#include "monitoring/config/metric_values.h"

#include <QString>

#include <optional>

namespace tc {

// A metric's level.
enum class MetricLevel { normal, elevated, high, unknown };

// green, yellow, red, unknown → normal, elevated, high, unknown.
MetricLevel metricLevel(DomainStatus status);

// What the tray shows for the label metric of the current monitor configuration.
struct StatusItemState {
    QString symbol;                // the metric's symbol name
    QString metricRaw;             // the metric's raw value ("cpu")
    std::optional<QString> value;  // none: the symbol alone
    MetricLevel level = MetricLevel::unknown;

    friend bool operator==(const StatusItemState&, const StatusItemState&) = default;
};

// The label metric of `config` judged on the dashboard's snapshots, the current profile's expected
// application count and the network counts.
StatusItemState statusItemState(const MonitorConfig& config, const SnapshotMap& snapshots, qint64 expectedAppCount,
                                const MonitorContext& context, const UptimeSource& uptime);

// The colour of the tray symbol: the palette's text colour, two fixed colours, or the secondary text.
enum class TrayTint { label, elevated, high, secondary };

TrayTint trayTint(MetricLevel level);
// "F59E0B" for elevated, "B00020" for high; empty for the two palette colours.
QString fixedTintHex(TrayTint tint);

// One space and the value, or the empty text when there is no value.
QString statusItemTitle(const std::optional<QString>& value);
// The tray tooltip (a tray icon has no text): the application name, and the value on a second line
// when there is one.
QString statusItemToolTip(const QString& appName, const std::optional<QString>& value);
// The localisation key of a metric's accessible description: "metric." and the metric's raw value.
QString metricDescriptionKey(const QString& metricRaw);

}  // namespace tc
