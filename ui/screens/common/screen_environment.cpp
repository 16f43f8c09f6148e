#include "ui/screens/common/screen_environment.h"

#include "cleanup/duplicates/duplicate_store.h"
#include "cleanup/engine/quick_win_engine.h"
#include "cleanup/leftovers/leftover_store.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/profiles/profile_detection_engine.h"
#include "diagnosis/profiles/profile_manager.h"
#include "core/permissions/permissions_manager.h"
#include "devapi/devapi_server.h"
#include "lan/device_database_manager.h"
#include "network/geo/geoip_service.h"
#include "platform/async_task.h"
#include "platform/clock.h"
#include "platform/reveal.h"
#include "platform/defaults.h"
#include "platform/serial_queue.h"
#include "storage/stores/growth_environment.h"
#include "storage/stores/volume_scan_controller.h"
#include "storage/volumes/volume_store.h"
#include "storage/stores/disk_usage_store.h"
#include "storage/stores/full_disk_access_gate.h"
#include "telemetry/workspace/desktop_workspace.h"
#include "ui/screens/network/network_history_services.h"

#include <QCoreApplication>

namespace tc {

StoreScreenData::StoreScreenData(DashboardStore& store, QObject* parent) : ScreenData(parent), store_(store)
{
    connect(&store_, &DashboardStore::reportsChanged, this, &ScreenData::changed);
    connect(&store_, &DashboardStore::snapshotsChanged, this, &ScreenData::changed);
    connect(&store_, &DashboardStore::scanStateChanged, this, &ScreenData::scanChanged);
}

const std::vector<DomainReport>& StoreScreenData::reports() const { return store_.reports(); }
const dashboard::SnapshotMap& StoreScreenData::snapshots() const { return store_.snapshots(); }
const StorageScanState& StoreScreenData::scanState() const { return store_.scanState(); }
bool StoreScreenData::isScanningWorkflows() const { return store_.isScanningWorkflows(); }
void StoreScreenData::requestRefresh() { spawn(store_.refresh()); }
void StoreScreenData::requestWorkflowScan(bool force) { spawn(store_.startWorkflowScan(force)); }

ScreenProfileChipSource::ScreenProfileChipSource(ProfileManager& profiles, ScreenData& data, QObject* parent)
    : DSProfileChipSource(parent), profiles_(profiles), data_(data)
{
    connect(&profiles_, &ProfileManager::currentProfileChanged, this, &DSProfileChipSource::changed);
    connect(&data_, &ScreenData::changed, this, &DSProfileChipSource::changed);
}

QString ScreenProfileChipSource::profileIcon() const { return profiles_.currentProfile().icon; }
QString ScreenProfileChipSource::profileDisplayName() const { return profiles_.currentProfile().displayName(); }

std::optional<QString> ScreenProfileChipSource::evaluation(const QString& domain) const
{
    const auto d = domainFromRawText(domain);
    if (!d) return std::nullopt;
    return profiles_.profileEvaluation(*d, data_.snapshots());
}

ScreenWriter::~ScreenWriter() = default;

SerialScreenWriter::SerialScreenWriter()
    : queue_(std::make_shared<SerialQueue>(QStringLiteral("screen-writes"), QoS::utility))
{}

SerialScreenWriter::~SerialScreenWriter() = default;

void SerialScreenWriter::write(std::function<void()> work) { queue_->async(std::move(work)); }

SerialScreenWriter& SerialScreenWriter::shared()
{
    static SerialScreenWriter writer;
    return writer;
}

void ScreenEnvironment::navigate(SidebarItem item) const
{
    if (shell.navigation) shell.navigation->navigate(item);
}

ScreenEnvironment ScreenEnvironment::system(ScreenData& data, ShellServices shell)
{
    ScreenEnvironment env;
    env.data = &data;
    env.profiles = &ProfileManager::shared();
    env.detector = &ProfileDetectionEngine::shared();
    env.defaults = &UserDefaults::standard();
    env.writes = &SerialScreenWriter::shared();
    env.clock = &Clock::system();
    env.shell = shell;
    env.workspace = &DesktopWorkspace::shared();
    const QuickWinServices services = QuickWinServices::system();
    env.own.bundleIdentifier = services.ownBundleId;
    env.own.pid = QCoreApplication::applicationPid();
    env.networkDetails = &NetworkDetailServices::system();
    env.leftovers = &LeftoverStore::shared();
    env.duplicates = &DuplicateStore::shared();
    env.revealer = &systemFileRevealer();
    env.diskUsage = &DiskUsageStore::shared();
    env.diskAccess = &PermissionsFullDiskAccessGate::shared();
    env.deviceDatabase = &DeviceDatabaseManager::shared();
    env.geoIP = &GeoIPService::shared();
    env.devApi = DevAPIServer::shared();
    env.permissions = &PermissionsManager::shared();
    env.growth = &GrowthEnvironment::shared();
    env.volumes = &VolumeStore::shared();
    env.volumeScans = &VolumeScanController::shared();
    return env;
}

}  // namespace tc
