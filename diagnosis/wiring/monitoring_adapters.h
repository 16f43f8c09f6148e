#pragma once

// The adapters that let the monitoring layer read the diagnosis layer's objects (the profile manager) and
// let the dashboard hand its passes to the alert engine, plus the launch-time creation of the shared
// monitoring store, alert engine and dashboard store in the order they need each other.

#include "diagnosis/dashboard/alert_evaluating.h"
#include "monitoring/config/monitoring_sources.h"

namespace tc {

class AlertEngine;
class CompanionNotifying;
class DashboardStore;
class LocalNotificationPosting;
class MonitoringStore;
class ProfileManager;

// The current profile of a ProfileManager as monitoring sees it. Main thread.
class ProfileManagerSource final : public ProfileSource {
public:
    // `manager` must outlive the source.
    explicit ProfileManagerSource(ProfileManager& manager) : manager_(manager) {}

    // The manager's current profile: its id and expected application count.
    MonitorProfile currentProfile() const override;
    // `handler` runs on a later turn of the main thread after each currentProfileChanged of the manager
    // (so it sees the stored change), until `context` is destroyed.
    void subscribe(QObject* context, std::function<void()> handler) override;

private:
    ProfileManager& manager_;
};

// The dashboard's alerting hook over an alert engine.
class AlertEngineEvaluation final : public AlertEvaluating {
public:
    // `engine` must outlive this object.
    explicit AlertEngineEvaluation(AlertEngine& engine) : engine_(engine) {}
    // Hands the pass's snapshots to AlertEngine::evaluate.
    void evaluate(const std::map<Domain, TelemetrySnapshot>& snapshots) override;

private:
    AlertEngine& engine_;
};

// Creates, once per process and on the main thread, the shared monitoring store (over the shared profile
// manager) and then the shared alert engine (standard defaults, system clock, shared logger, system
// uptime, the network counts of `network`, none: read as 0), delivering local notifications through `local`
// and companion ones through `companion` (all must live for the rest of the process). Later calls return
// the existing engine and ignore their arguments.
AlertEngine& createSharedMonitoring(LocalNotificationPosting& local, CompanionNotifying& companion,
                                    const NetworkCountsSource* network = nullptr);

// The profile source that the shared monitoring store and alert engine read (made on first use).
ProfileSource& sharedProfileSource();

// Creates the shared dashboard store with the shared alert engine as its evaluator (createSharedMonitoring
// must have run: otherwise this is fatal). Later calls return the existing store.
DashboardStore& createSharedDashboard();

}  // namespace tc
