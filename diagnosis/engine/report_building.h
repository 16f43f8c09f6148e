#pragma once

// Small helpers shared by the per-domain diagnosis builders: localised texts, byte and rate texts,
// data points, metrics and suggestions with the defaults every report uses.

#include "core/l10n.h"
#include "telemetry/records/domain_records.h"

#include <QString>

#include <optional>

namespace tc::diag {

// One em dash: the value of a metric that cannot be shown.
QString dash();

// The localised text of `key`.
QString text(const char* key);
// The localised template of `key` filled with `args`.
QString format(const char* key, const L10n::Args& args);

// A byte count in megabytes or gigabytes (decimal units).
QString bytes(qint64 n);
// bytes() of a floating-point count truncated toward zero; "—" when it is not finite or out of range.
QString bytesOfReal(double n);
// A rate in kilobytes or megabytes per second, truncated toward zero to whole bytes, followed by "/s";
// "—" when the rate is not finite or out of range.
QString rate(double bytesPerSecond);

// v truncated toward zero; none for NaN, infinity or a value outside the 64-bit range.
std::optional<qint64> whole(double v);

// "<text of labelKey>: <value>".
QString dataPoint(const char* labelKey, const QString& value);

// A metric titled with the text of `titleKey`.
Metric metric(const char* titleKey, const QString& value, std::optional<QString> detail = std::nullopt);
// A metric shown as unavailable: value "—", isUnavailable true, the reason given.
Metric unavailableMetric(const char* titleKey, const QString& reason);

// A suggestion; impact absent and no confirmation unless given.
ActionSuggestion suggestion(const QString& title, const QString& detail, ActionType type,
                            std::optional<SimulationImpact> impact = std::nullopt, bool requiresConfirmation = false);

// The settings-pane addresses the reports carry as data.
inline constexpr const char* kActivityMonitorPane = "x-apple.systempreferences:com.apple.Activity-Monitor";
inline constexpr const char* kStoragePane = "x-apple.systempreferences:com.apple.preference.storage";
inline constexpr const char* kNetworkPane = "x-apple.systempreferences:com.apple.Network-Settings.extension";
inline constexpr const char* kBatteryPane = "x-apple.systempreferences:com.apple.Battery-Settings.extension";

}  // namespace tc::diag
