#include "diagnosis/wiring/monitoring_adapters.h"

#include "core/logger.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/alerts/alert_engine.h"
#include "monitoring/config/monitoring_store.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/system_uptime.h"

#include <QObject>

namespace tc {

MonitorProfile ProfileManagerSource::currentProfile() const
{
    const UserProfile& profile = manager_.currentProfile();
    return MonitorProfile{profile.id, profile.expectedAppCount};
}

void ProfileManagerSource::subscribe(QObject* context, std::function<void()> handler)
{
    if (!context || !handler) return;
    QObject::connect(&manager_, &ProfileManager::currentProfileChanged, context, std::move(handler),
                     Qt::QueuedConnection);
}

void AlertEngineEvaluation::evaluate(const std::map<Domain, TelemetrySnapshot>& snapshots)
{
    engine_.evaluate(snapshots);
}

ProfileSource& sharedProfileSource()
{
    // Never destroyed: the shared store and engine keep references to it until the process ends.
    static ProfileManagerSource* const source = new ProfileManagerSource(ProfileManager::shared());
    return *source;
}

AlertEngine& createSharedMonitoring(LocalNotificationPosting& local, CompanionNotifying& companion,
                                    const NetworkCountsSource* network)
{
    ProfileSource& profiles = sharedProfileSource();
    MonitoringStore& store = MonitoringStore::createShared(profiles);
    return AlertEngine::createShared(AlertEngine::Services{store, profiles, network, UserDefaults::standard(), local,
                                                           companion, Clock::system(), TesmirLogger::shared(),
                                                           UptimeSource::system()});
}

DashboardStore& createSharedDashboard()
{
    static AlertEngineEvaluation* const evaluation = new AlertEngineEvaluation(AlertEngine::shared());
    return DashboardStore::createShared(*evaluation);
}

}  // namespace tc
