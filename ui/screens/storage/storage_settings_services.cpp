#include "ui/screens/storage/storage_settings_services.h"

#include "core/logger.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "platform/async_task.h"
#include "platform/main_executor.h"
#include "platform/paths.h"
#include "platform/serial_queue.h"
#include "storage/scan_persistence.h"
#include "storage/source_registry.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace tc {

namespace {

Task<void> clearThen(QPointer<DashboardStore> store, std::function<void()> done)
{
    if (store) co_await store->clearCachedSnapshot();
    if (done) done();
}

}  // namespace

StoreCachedSnapshot::StoreCachedSnapshot(DashboardStore& store, QObject* parent)
    : CachedSnapshotSource(parent), store_(store)
{
    // The cached snapshot changes with the workflow scan's state (a finished scan, a clear).
    connect(&store_, &DashboardStore::scanStateChanged, this, &CachedSnapshotSource::changed);
}

std::optional<WorkflowSnapshot> StoreCachedSnapshot::lastSnapshot() const { return store_.lastSnapshot(); }

void StoreCachedSnapshot::clearCachedSnapshot(std::function<void()> done)
{
    spawn(clearThen(QPointer<DashboardStore>(&store_), std::move(done)));
}

StorageSettingsServices StorageSettingsServices::system()
{
    static auto* snapshot = new StoreCachedSnapshot(DashboardStore::shared());
    StorageSettingsServices s;
    s.registry = &SourceRegistry::shared();
    s.persistence = &ScanPersistence::shared();
    s.logger = &TesmirLogger::shared();
    s.snapshot = snapshot;
    s.home = Paths::system().home();
    s.tools = ToolEnvironment::system();
    return s;
}

StorageSettingsWorker::StorageSettingsWorker()
    : queue_(std::make_shared<SerialQueue>(QStringLiteral("com.tesmircontrol.storagesettings"), QoS::userInitiated))
{}

StorageSettingsWorker::~StorageSettingsWorker() = default;

void StorageSettingsWorker::enqueue(std::function<void()> work) { queue_->async(std::move(work)); }

void StorageSettingsWorker::post(std::function<void()> fn) { MainExecutor::post(std::move(fn)); }

}  // namespace tc
