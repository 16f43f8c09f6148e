#include "ui/screens/storage/storage_services.h"

#include "cleanup/commands/command_runner.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "monitoring/jobs/job_center.h"
#include "platform/paths.h"
#include "platform/reveal.h"
#include "platform/serial_queue.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/source_registry.h"
#include "storage/storage_growth_tracker.h"
#include "storage/workflow_scanner.h"

namespace tc {

StoreWorkflowScan::StoreWorkflowScan(DashboardStore& store, QObject* parent) : WorkflowScanSource(parent), store_(store)
{
    connect(&store_, &DashboardStore::scanStateChanged, this, &WorkflowScanSource::changed);
    connect(&store_, &DashboardStore::snapshotsChanged, this, &WorkflowScanSource::changed);
}

bool StoreWorkflowScan::isScanningWorkflows() const { return store_.isScanningWorkflows(); }
bool StoreWorkflowScan::needsWorkflowScan() const { return store_.needsWorkflowScan(); }
bool StoreWorkflowScan::isRefining() const { return store_.isRefining(); }
std::optional<QString> StoreWorkflowScan::scanStatusText() const { return store_.scanStatusText(); }
std::optional<QString> StoreWorkflowScan::lastScanAgeText() const { return store_.lastScanAgeText(); }
void StoreWorkflowScan::startWorkflowScan(bool force) { spawn(store_.startWorkflowScan(force)); }
void StoreWorkflowScan::cancelWorkflowScan() { store_.cancelWorkflowScan(); }

StorageServices StorageServices::system()
{
    static auto* scan = new StoreWorkflowScan(DashboardStore::shared());
    static SystemTrash trash;
    StorageServices s;
    s.scan = scan;
    s.jobs = &JobCenter::shared();
    s.trash = &trash;
    s.revealer = &systemFileRevealer();
    s.home = Paths::system().home();
    // Both stores read on their own serial queues.
    s.historyDays = [] {
        StorageGrowthTracker& tracker = StorageGrowthTracker::shared();
        return tracker.queue().sync([&tracker] { return tracker.historyDays(); });
    };
    s.loadOverrides = [] {
        SourceRegistry& registry = SourceRegistry::shared();
        return registry.queue().sync([&registry] { return registry.loadOverrides(); });
    };
    s.topSubfolders = [](const QString& path) { return WorkflowScanner().topSubfolders(path, 3); };
    s.runCommand = [](ApprovedCommand command) { return CommandRunner::shared().run(std::move(command)); };
    s.deleteDirectory = [](QString path) { return CommandRunner::shared().deleteDirectory(std::move(path), true); };
    s.settings = StorageSettingsServices::system();
    return s;
}

}  // namespace tc
