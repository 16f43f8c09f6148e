#pragma once

// Turns the monitor configuration of the current profile into notifications. After every dashboard
// pass, evaluate() reads the value of each metric whose alert rule is on (all kinds but uptime,
// peakSpeed, sessionDown and sessionUp), compares it with the rule's thresholds (critical first, strict
// comparisons) and notifies a new breach or a rise from warning to critical through the chosen route,
// never twice within 300 s for one profile and metric. The very first evaluate() only warms the engine
// up. States live in memory only. Main thread only.

#include "monitoring/config/metric_values.h"
#include "monitoring/config/monitor_config.h"
#include "monitoring/config/monitoring_sources.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

namespace tc {

class Clock;
class CompanionNotifying;
class LocalNotificationPosting;
class MonitoringStore;
class TesmirLogger;
class UptimeSource;
class UserDefaults;

class AlertEngine {
public:
    static constexpr qint64 cooldownSeconds = 300;

    struct BreachState {
        std::optional<AlertSeverity> level;  // absent: not breached, or no value at the last evaluation
        std::optional<QDateTime> lastFired;  // the last notification sent for the key

        friend bool operator==(const BreachState&, const BreachState&) = default;
    };

    // What the engine reads and where it delivers; everything must outlive the engine. `network` may be
    // null (the counts then read 0).
    struct Services {
        MonitoringStore& store;
        ProfileSource& profiles;
        const NetworkCountsSource* network;
        const UserDefaults& defaults;  // the notification route
        LocalNotificationPosting& local;
        CompanionNotifying& companion;
        const Clock& clock;
        TesmirLogger& logger;
        const UptimeSource& uptime;
    };

    explicit AlertEngine(Services services);

    // The engine of the run, made once by createShared() at launch; shared() before that is fatal.
    static AlertEngine& createShared(Services services);
    static AlertEngine& shared();

    // Evaluates one dashboard pass (see the class comment). Synchronous; deliveries finish on their own.
    void evaluate(const SnapshotMap& snapshots);

    // Breach key -> state. Open to the screens: clearing it forgets every level and cool-down.
    std::map<QString, BreachState>& states() { return states_; }
    const std::map<QString, BreachState>& states() const { return states_; }
    bool hasWarmedUp() const { return hasWarmedUp_; }

    // "<profile id>:<metric raw value>".
    static QString breachKey(const QString& profileId, MetricKind kind);
    // "alert.<profile id>.<metric raw value>".
    static QString notificationIdentifier(const QString& profileId, MetricKind kind);
    // The level a value reaches under a rule: critical before warning, strict comparisons; NaN breaches
    // nothing, while an infinite value can.
    static std::optional<AlertSeverity> levelFor(const AlertRule& rule, double value);
    // The value as the notification body shows it: temperature "%.0f" + unit; apps, heavyApps,
    // startupItems, diskFree truncated + " " + unit; networkDown, networkUp "%.1f " + unit; the others
    // rounded (halves away from zero) + unit. A value that is not finite or does not fit a 64-bit integer
    // shows "—" in place of the number.
    static QString formatValue(MetricKind kind, double value);

private:
    void notify(const MonitorItemConfig& item, AlertSeverity severity, const MonitorProfile& profile, double value);

    Services services_;
    std::map<QString, BreachState> states_;
    bool hasWarmedUp_ = false;
};

}  // namespace tc
