#include "app/shell/status_item_model.h"

namespace tc {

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

QString metricDescriptionKey(const QString& metricRaw)
{
    return QStringLiteral("metric.") + metricRaw;
}

}  // namespace tc
