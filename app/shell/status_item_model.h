#pragma once

// What the tray icon shows for the chosen metric: its tint by level, the title text and the tooltip.

#include <QString>

#include <optional>

namespace tc {

// A metric's level.
enum class MetricLevel { normal, elevated, high, unknown };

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
