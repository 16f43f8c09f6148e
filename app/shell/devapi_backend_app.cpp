#include "app/shell/devapi_backend_app.h"

#include "app/shell/app_info.h"
#include "cleanup/duplicates/duplicate_store.h"
#include "cleanup/engine/quick_win_engine.h"
#include "cleanup/leftovers/leftover_store.h"
#include "cleanup/model/quick_win.h"
#include "compatibility/machine_probe.h"
#include "devapi/devapi_server.h"
#include "devapi/devapi_settings.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/wiring/monitoring_adapters.h"
#include "network/network_store.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/path_text.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/stores/disk_usage_store.h"
#include "storage/stores/volume_scan_controller.h"
#include "storage/volumes/volume_store.h"

#include <QDir>

namespace tc {

static_assert(DevAPISettings::kDefaultPort == kDeveloperAPIDefaultPort);

const ReportsFolder& AppDevApiBackend::reports() const { return ReportsFolder::system(); }

UserDefaults& AppDevApiBackend::defaults() const { return UserDefaults::standard(); }

std::shared_ptr<const std::set<QString>> AppDevApiBackend::mountedVolumeIds() const
{
    return VolumeStore::shared().publishedVolumeIds();
}

MachineProfile AppDevApiBackend::probeMachine() const { return probeMachineProfile(); }

TrashMove AppDevApiBackend::moveToTrash(const CleanupTarget& target, const TrashOptions& options) const
{
    return DesktopTrash::system().moveItem({pathBytes(target.path), pathBytes(homeDirectory())}, options);
}

void AppDevApiBackend::makeMovesDurable() const { DesktopTrash::system().makeDurable(); }

QString AppDevApiBackend::homeDirectory() const { return QDir::homePath(); }

ToolEnvironment AppDevApiBackend::places() const { return ToolEnvironment::system(); }

QDateTime AppDevApiBackend::now() const { return Clock::system().now(); }

bool AppDevApiBackend::scanVolume(const QString& id)
{
    // The same scan the volumes screen starts: its report is written as volume-<id>.json, which the volume's
    // endpoint serves, and the screen shows its progress.
    VolumeStore& store = VolumeStore::shared();
    if (const auto volume = store.volume(id)) {
        VolumeScanController::shared().scan(*volume);
        return true;
    }
    // The store sets the ids the API checks, and writes volumes.json, just before the main thread takes the new
    // list: a request that came in between is started with that list.
    if (!store.publishedVolumeIds()->contains(id)) return false;
    auto* once = new QObject(&store);
    QObject::connect(&store, &VolumeStore::volumesChanged, once, [once, id] {
        if (const auto volume = VolumeStore::shared().volume(id)) VolumeScanController::shared().scan(*volume);
        once->deleteLater();
    });
    return true;
}

void AppDevApiBackend::scanStorage() { DiskUsageStore::shared().scan(); }

void AppDevApiBackend::scanDuplicates() { DuplicateStore::shared().startScan(); }

void AppDevApiBackend::scanLeftovers() { LeftoverStore::shared().startScan(); }

void AppDevApiBackend::scanWorkflows() { spawn(createSharedDashboard().startWorkflowScan(true)); }

void AppDevApiBackend::refreshDashboard() { spawn(createSharedDashboard().refresh()); }

void AppDevApiBackend::refreshNetwork() { spawn(NetworkStore::shared().refresh()); }

void AppDevApiBackend::refreshVolumes() { VolumeStore::shared().refresh(); }

std::optional<std::vector<CleanupTargetGroup>> AppDevApiBackend::cleanableGroups()
{
    const auto& snapshots = createSharedDashboard().snapshots();
    const auto found = snapshots.find(Domain::disk);
    if (found == snapshots.end()) return std::nullopt;
    const auto* disk = std::get_if<DiskTelemetry>(&found->second);
    if (!disk) return std::nullopt;
    std::vector<DetectedWorkflow> workflows;
    for (const auto& ref : disk->detectedWorkflows) {
        if (ref) workflows.push_back(*ref);
    }
    const QuickWinEngine engine;
    std::vector<CleanupTargetGroup> out;
    for (const CleanableGroup& group : engine.cleanableGroups(*disk, workflows)) {
        CleanupTargetGroup targets;
        targets.safeTier = safetyTier(group.category) == SafetyTier::safe;
        for (const CleanableItem& item : group.items)
            targets.items.push_back({item.path, item.sizeBytes, item.identity});
        out.push_back(std::move(targets));
    }
    return out;
}

DevAPIServer& developerAPIServer()
{
    static auto* backend = new AppDevApiBackend;
    static auto* server = new DevAPIServer(*backend);
    return *server;
}

void startDeveloperAPIIfEnabled()
{
    DevAPIServer& server = developerAPIServer();
    if (server.enabled()) server.start();
}

}  // namespace tc
