#include "monitoring/alerts/alert_engine.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "monitoring/config/monitoring_store.h"
#include "monitoring/notifications/notification_route.h"
#include "monitoring/notifications/notification_senders.h"
#include "platform/clock.h"

#include <cmath>
#include <memory>

namespace tc {

namespace {

const QString kDash = QStringLiteral("—");

std::unique_ptr<AlertEngine>& sharedSlot()
{
    static std::unique_ptr<AlertEngine> engine;
    return engine;
}

}  // namespace

AlertEngine::AlertEngine(Services services) : services_(services) {}

AlertEngine& AlertEngine::createShared(Services services)
{
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<AlertEngine>(services);
    return *slot;
}

AlertEngine& AlertEngine::shared()
{
    auto& slot = sharedSlot();
    if (!slot) qFatal("AlertEngine::shared() called before createShared()");
    return *slot;
}

QString AlertEngine::breachKey(const QString& profileId, MetricKind kind)
{
    return profileId + QStringLiteral(":") + rawText(kind);
}

QString AlertEngine::notificationIdentifier(const QString& profileId, MetricKind kind)
{
    return QStringLiteral("alert.") + profileId + QStringLiteral(".") + rawText(kind);
}

std::optional<AlertSeverity> AlertEngine::levelFor(const AlertRule& rule, double value)
{
    const auto beyond = [&](double threshold) {
        return rule.comparator == AlertComparator::above ? value > threshold : value < threshold;
    };
    if (rule.criticalEnabled && beyond(rule.criticalThreshold)) return AlertSeverity::critical;
    if (rule.warningEnabled && beyond(rule.warningThreshold)) return AlertSeverity::warning;
    return std::nullopt;
}

QString AlertEngine::formatValue(MetricKind kind, double value)
{
    const QString u = unit(kind);
    switch (kind) {
    case MetricKind::temperature: return (std::isfinite(value) ? fmt::fixed(value, 0) : kDash) + u;
    case MetricKind::apps:
    case MetricKind::heavyApps:
    case MetricKind::startupItems:
    case MetricKind::diskFree: {
        const auto n = fmt::truncToInt64(value);
        return (n ? QString::number(*n) : kDash) + QStringLiteral(" ") + u;
    }
    case MetricKind::networkDown:
    case MetricKind::networkUp: return (std::isfinite(value) ? fmt::fixed(value, 1) : kDash) + QStringLiteral(" ") + u;
    default: {
        const auto n = fmt::roundToInt64(value);
        return (n ? QString::number(*n) : kDash) + u;
    }
    }
}

void AlertEngine::evaluate(const SnapshotMap& snapshots)
{
    if (!hasWarmedUp_) {
        hasWarmedUp_ = true;
        return;
    }
    const MonitorProfile profile = services_.profiles.currentProfile();
    const MonitorConfig config = services_.store.currentConfig();
    const MonitorContext context = currentMonitorContext(services_.network);
    const QDateTime now = services_.clock.now();

    for (const MonitorItemConfig& item : config.items) {
        if (!item.alert.enabled || !supportsAlerts(item.kind)) continue;
        const QString key = breachKey(profile.id, item.kind);
        const auto value = currentValue(item.kind, snapshots, context, services_.uptime);
        if (!value) {
            const auto it = states_.find(key);
            if (it != states_.end()) it->second.level.reset();
            continue;
        }
        const auto level = levelFor(item.alert, *value);
        BreachState state = states_.count(key) ? states_[key] : BreachState{};
        const bool isNew =
            level && (!state.level || (*state.level == AlertSeverity::warning && *level == AlertSeverity::critical));
        if (isNew) {
            // Signed: a lastFired in the future (clock set back) keeps the key suppressed.
            const bool suppressed =
                state.lastFired && double(state.lastFired->msecsTo(now)) / 1000.0 < double(cooldownSeconds);
            if (!suppressed) {
                notify(item, *level, profile, *value);
                state.lastFired = now;
            }
        }
        state.level = level;
        states_[key] = state;
    }
}

void AlertEngine::notify(const MonitorItemConfig& item, AlertSeverity severity, const MonitorProfile& profile,
                         double value)
{
    const bool critical = severity == AlertSeverity::critical;
    const QString metricName = L10n::format(nameKey(item.kind), {});
    const QString title = L10n::format(critical ? QStringLiteral("alert.notify.titleCritical")
                                                : QStringLiteral("alert.notify.titleWarning"),
                                       {L10n::arg(metricName)});
    const double threshold = critical ? item.alert.criticalThreshold : item.alert.warningThreshold;
    const QString sign = item.alert.comparator == AlertComparator::above ? QStringLiteral(">") : QStringLiteral("<");
    const QString body =
        L10n::format(QStringLiteral("alert.notify.body"),
                     {L10n::arg(metricName), L10n::arg(sign + QStringLiteral(" ") + formatValue(item.kind, threshold)),
                      L10n::arg(formatValue(item.kind, value))});
    const QString identifier = notificationIdentifier(profile.id, item.kind);
    const QString levelText = rawText(severity);

    const NotificationRoute route = currentNotificationRoute(services_.defaults);
    if (includesLocal(route)) services_.local.post(title, body, identifier);
    if (includesCompanion(route)) services_.companion.send(title, body, levelText, std::nullopt);

    services_.logger.info(LogCategory::app, QStringLiteral("Metric alert fired"),
                          LogMetadata{{QStringLiteral("metric"), rawText(item.kind)},
                                      {QStringLiteral("profile"), profile.id},
                                      {QStringLiteral("severity"), levelText},
                                      {QStringLiteral("value"), fmt::fixed(value, 1)},
                                      {QStringLiteral("threshold"), fmt::fixed(threshold, 1)}});
}

}  // namespace tc
