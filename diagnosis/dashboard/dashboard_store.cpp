#include "diagnosis/dashboard/dashboard_store.h"

#include "core/language_manager.h"
#include "core/logger.h"
#include "devapi/devapi_snapshots.h"
#include "diagnosis/dashboard/alert_evaluating.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/serial_queue.h"
#include "telemetry/cache/telemetry_cache.h"
#include "telemetry/telemetry_providing.h"

#include <chrono>

namespace tc {

struct DashboardStore::StartupData {
    SnapshotMap cached;
    std::optional<WorkflowSnapshot> workflowSnapshot;
    dashboard::VolumeSize volume;
};

namespace {

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

Task<void> dashboardRefreshLoop(QPointer<DashboardStore> weak)
{
    for (;;) {
        const bool cancelled = co_await currentTaskCancelled();
        if (cancelled || !weak) co_return;
        // A pass that fails ends that pass only: the loop goes on collecting.
        try {
            co_await weak->refresh();
        } catch (const std::exception& e) {
            TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Dashboard refresh failed"),
                                         ErrorInfo{QStringLiteral("RefreshFailed"), QString::fromUtf8(e.what())});
        } catch (...) {
            TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Dashboard refresh failed"));
        }
        if (!weak) co_return;
        Clock* clock = weak->services_.clock;
        const bool slept = co_await clock->sleep(std::chrono::milliseconds(15000));
        (void)slept;  // a sleep cut short by cancellation simply ends the wait
    }
}

Task<void> dashboardStartUp(QPointer<DashboardStore> weak)
{
    if (!weak) co_return;
    const ReportsFolder folder = weak->services_.reports;
    const auto loadSnapshot = weak->services_.loadWorkflowSnapshot;
    const QString home = weak->services_.homeFolder;
    auto work = [folder, loadSnapshot, home] {
        DashboardStore::StartupData data;
        data.cached = TelemetryCache::load(folder);
        if (loadSnapshot) data.workflowSnapshot = loadSnapshot();
        if (data.workflowSnapshot) data.volume = dashboard::readVolumeSize(home);
        return data;
    };
    DashboardStore::StartupData data = co_await runOffMain(QoS::userInitiated, std::move(work));
    if (!weak) co_return;
    weak->finishStartUp(std::move(data));
}

Task<void> dashboardRefreshPass(QPointer<DashboardStore> weak)
{
    if (!weak) co_return;
    std::shared_ptr<TelemetryProviding> provider = weak->services_.provider;
    co_await weak->passGate_.acquire();
    if (!weak) co_return;
    // The gate is handed on however the pass ends (an exception included); otherwise no later pass would run.
    struct GateRelease {
        QPointer<DashboardStore>& store;
        dashboard::PassGate* gate;
        ~GateRelease()
        {
            if (store) gate->release();
        }
    } gateRelease{weak, &weak->passGate_};
    std::vector<TelemetrySnapshot> collected = co_await provider->fetchSnapshots();
    if (!weak) co_return;
    weak->finishPass(collected);
}

DashboardStore::DashboardStore(DashboardServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      reportWrites_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmir.dashboard.reports"), QoS::utility))
{
    autoScanOnLaunch_ = services_.defaults->boolValue(QStringLiteral("storage.autoScanOnLaunch")).value_or(true);
    spawn(dashboardStartUp(QPointer<DashboardStore>(this)));
}

DashboardStore::~DashboardStore() { refreshTask_.cancel(); }

namespace {
DashboardStore*& sharedDashboardSlot()
{
    static DashboardStore* store = nullptr;
    return store;
}
}  // namespace

DashboardStore& DashboardStore::createShared(AlertEvaluating& alerts)
{
    DashboardStore*& store = sharedDashboardSlot();
    if (!store) store = new DashboardStore(DashboardServices::system(alerts));
    return *store;
}

DashboardStore& DashboardStore::shared() { return createShared(NoAlertEvaluation::shared()); }

const DashboardStore* DashboardStore::sharedIfMade() { return sharedDashboardSlot(); }

// GCC 12 reports a false "may be used uninitialized" inside the inlined variant moves of StorageScanState
// here (only with the sanitizer build's -O1).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void DashboardStore::finishStartUp(StartupData data)
{
    // The cached panel telemetry first (it never holds a disk entry).
    setSnapshots(std::move(data.cached));
    // Then the persisted workflow snapshot, which supplies the disk figures.
    if (data.workflowSnapshot) {
        const WorkflowSnapshot& snapshot = *data.workflowSnapshot;
        lastSnapshot_ = snapshot;
        lastWorkflowScanTime_ = snapshot.timestamp;
        lastCompleteTime_ = snapshot.timestamp;
        applyCachedSnapshot(snapshot, data.volume);
        TesmirLogger::shared().info(
            LogCategory::disk, QStringLiteral("Loaded cached snapshot"),
            LogMetadata{{QStringLiteral("age"), snapshot.englishAgeDescription(services_.clock->now())},
                        {QStringLiteral("workflowCount"), QString::number(snapshot.workflows.size())}});
    }
    changeScanState([&] { scanState_ = StorageScanState::idle(lastSnapshot_.has_value()); });
    if (services_.startRefreshLoop) startRefreshLoop();
    // A language or profile change re-diagnoses in a main-thread task of its own.
    const QPointer<DashboardStore> weak(this);
    auto rebuildLater = [weak] {
        MainExecutor::post([weak] {
            if (weak) weak->rebuildReports();
        });
    };
    if (services_.language) connect(services_.language, &LanguageManager::languageChanged, this, rebuildLater);
    connect(services_.profiles, &ProfileManager::currentProfileChanged, this, rebuildLater);
    TesmirLogger::shared().info(LogCategory::lifecycle, QStringLiteral("DashboardStore initialized"),
                                LogMetadata{{QStringLiteral("profile"), services_.profiles->currentProfile().id},
                                            {QStringLiteral("hasCachedSnapshot"), boolText(lastSnapshot_.has_value())},
                                            {QStringLiteral("autoScanOnLaunch"), boolText(autoScanOnLaunch_)}});
    started_ = true;
    // The launch scan is posted, so that whoever waits for startupFinished sees it start afterwards.
    if (autoScanOnLaunch_ && services_.jobs && services_.progressiveScan) {
        MainExecutor::post([weak] {
            if (weak) spawn(weak->runWorkflowScanJob(false, 500));
        });
    }
    emit startupFinished();
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void DashboardStore::setSnapshots(SnapshotMap map)
{
    emit snapshotsWillChange();
    snapshots_ = std::move(map);
    emit snapshotsChanged();
}

void DashboardStore::startRefreshLoop()
{
    refreshTask_.cancel();
    refreshTask_ = spawn(dashboardRefreshLoop(QPointer<DashboardStore>(this)));
}

void DashboardStore::stopRefreshLoop() { refreshTask_.cancel(); }

Task<void> DashboardStore::refresh() { return dashboardRefreshPass(QPointer<DashboardStore>(this)); }

void DashboardStore::finishPass(const std::vector<TelemetrySnapshot>& collected)
{
    // Carry the workflows of the stored disk entry over to the new one.
    std::vector<DetectedWorkflowRef> cachedWorkflows;
    if (const auto it = snapshots_.find(Domain::disk); it != snapshots_.end()) {
        if (const auto* disk = std::get_if<DiskTelemetry>(&it->second)) cachedWorkflows = disk->detectedWorkflows;
    }
    SnapshotMap next;
    for (const TelemetrySnapshot& snapshot : collected) {
        const auto* disk = std::get_if<DiskTelemetry>(&snapshot);
        if (disk && !cachedWorkflows.empty()) {
            DiskTelemetry copy = *disk;
            copy.detectedWorkflows = cachedWorkflows;
            next.insert_or_assign(Domain::disk, TelemetrySnapshot(std::move(copy)));
        } else {
            next.insert_or_assign(domainOf(snapshot), snapshot);
        }
    }
    std::vector<DomainReport> nextReports =
        diagnostics_.analyze(collected, services_.profiles->currentProfile(), services_.clock->now());
    const bool snapshotsSame = dashboard::snapshotsUnchanged(snapshots_, next);
    const bool reportsSame = dashboard::reportStatusesUnchanged(reports_, nextReports);
    if (!snapshotsSame || !reportsSame) {
        const QPointer<DashboardStore> weak(this);
        auto publish = [weak, map = next, reports = std::move(nextReports)]() mutable {
            if (weak) weak->publishRefresh(std::move(map), std::move(reports));
        };
        MainExecutor::post(std::move(publish));
        dashboard::captureState(next);
        TesmirLogger::shared().debug(LogCategory::performance, QStringLiteral("Dashboard refresh"),
                                     LogMetadata{{QStringLiteral("snapshotsChanged"), boolText(!snapshotsSame)},
                                                 {QStringLiteral("reportsChanged"), boolText(!reportsSame)}});
    }
    services_.alerts->evaluate(next);
}

void DashboardStore::publishRefresh(SnapshotMap snapshots, std::vector<DomainReport> reports)
{
    emit snapshotsWillChange();
    emit reportsWillChange();
    snapshots_ = std::move(snapshots);
    reports_ = std::move(reports);
    emit snapshotsChanged();
    emit reportsChanged();
    const QDateTime now = services_.clock->now();
    const ReportsFolder folder = services_.reports;
    SnapshotMap written = snapshots_;
    reportWrites_->async([folder, written, now] {
        DevAPISnapshots::writeTelemetryReport(folder, written, now);
        TelemetryCache::save(folder, written);
    });
}

Task<void> DashboardStore::flushReportWrites()
{
    SerialQueue* queue = reportWrites_.get();
    auto work = [queue] { queue->sync([] {}); };
    co_await runOffMain(QoS::utility, std::move(work));
}

void DashboardStore::rebuildReports()
{
    if (snapshots_.empty()) return;
    std::vector<TelemetrySnapshot> values;
    for (const auto& [domain, snapshot] : snapshots_) values.push_back(snapshot);
    std::vector<DomainReport> next =
        diagnostics_.analyze(values, services_.profiles->currentProfile(), services_.clock->now());
    emit reportsWillChange();
    reports_ = std::move(next);
    emit reportsChanged();
}

}  // namespace tc
