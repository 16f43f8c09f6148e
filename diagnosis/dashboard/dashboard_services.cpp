#include "core/language_manager.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "storage/growth_history_provider.h"
#include "storage/scan_engine.h"
#include "storage/scan_persistence.h"
#include "storage/storage_growth_tracker.h"
#include "telemetry/live_telemetry_provider.h"

namespace tc {

DashboardServices DashboardServices::system(AlertEvaluating& alerts)
{
    DashboardServices s;
    // The disk telemetry's growth figures come from the storage growth history.
    LiveTelemetryConfig telemetry = LiveTelemetryConfig::system();
    telemetry.history = std::make_shared<GrowthTrackerHistory>(StorageGrowthTracker::shared());
    s.provider = std::make_shared<LiveTelemetryProvider>(std::move(telemetry));
    s.profiles = &ProfileManager::shared();
    s.language = &LanguageManager::shared();
    s.clock = &Clock::system();
    s.defaults = &UserDefaults::standard();
    s.reports = ReportsFolder::system();
    s.alerts = &alerts;
    s.homeFolder = Paths::system().home();
    // Both run on the persistence's own queue by themselves.
    s.loadWorkflowSnapshot = [] { return ScanPersistence::shared().loadSnapshot(); };
    s.clearWorkflowSnapshot = [] { ScanPersistence::shared().clearSnapshot(); };
    s.cancelEngineScan = [] { ScanEngine::shared().cancelScan(); };
    s.progressiveScan = [](bool force, std::function<Task<void>(ScanEvent)> sink) {
        return ScanEngine::shared().progressiveScan(force, std::move(sink));
    };
    s.jobs = &JobCenter::shared();
    return s;
}

}  // namespace tc
