#include "app/shell/status_item_model.h"

namespace tc {

MetricLevel metricLevel(DomainStatus status)
{
    switch (status) {
    case DomainStatus::green: return MetricLevel::normal;
    case DomainStatus::yellow: return MetricLevel::elevated;
    case DomainStatus::red: return MetricLevel::high;
    case DomainStatus::unknown: break;
    }
    return MetricLevel::unknown;
}

StatusItemState statusItemState(const MonitorConfig& config, const SnapshotMap& snapshots, qint64 expectedAppCount,
                                const MonitorContext& context, const UptimeSource& uptime)
{
    const MetricKind kind = config.labelMetric;
    StatusItemState state;
    state.symbol = symbolName(kind);
    state.metricRaw = rawText(kind);
    state.level = metricLevel(status(kind, snapshots, expectedAppCount, context, uptime));
    state.value = formattedValue(kind, snapshots, context, uptime);
    return state;
}

TrayTint trayTint(MetricLevel level)
{
    switch (level) {
    case MetricLevel::elevated: return TrayTint::elevated;
    case MetricLevel::high: return TrayTint::high;
    case MetricLevel::unknown: return TrayTint::secondary;
    case MetricLevel::normal: break;
    }
    return TrayTint::label;
}

QString fixedTintHex(TrayTint tint)
{
    switch (tint) {
    case TrayTint::elevated: return QStringLiteral("F59E0B");
    case TrayTint::high: return QStringLiteral("B00020");
    default: return {};
    }
}

QString statusItemTitle(const std::optional<QString>& value)
{
    return value ? QStringLiteral(" ") + *value : QString();
}

QString statusItemToolTip(const QString& appName, const std::optional<QString>& value)
{
    return value ? appName + QLatin1Char('\n') + *value : appName;
}

QString metricDescriptionKey(const QString& metricRaw) { return QStringLiteral("metric.") + metricRaw; }

}  // namespace tc
