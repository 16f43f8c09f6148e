#include "ui/screens/storage/storage_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/format.h"
#include "core/l10n.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/jobs/job_center.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "storage/stores/growth_environment.h"
#include "ui/screens/common/receipt_toast_slot.h"

#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tc {

StorageView::StorageView(ScreenEnvironment env, StorageServices services, QWidget* parent)
    : ScreenPage(parent), env_(std::move(env)), services_(std::move(services)), engine_(env_.quickWins),
      inFlight_(std::make_shared<InFlight>())
{
    setObjectName(QStringLiteral("storageScreen"));
    if (!engine_) engine_ = std::make_shared<QuickWinEngine>();
    if (!services_.jobs && env_.growth) services_.jobs = env_.growth->jobs;
    receipts_ = new ReceiptPresenter(env_.clock ? *env_.clock : Clock::system(), this);
    toastSlot_.emplace(*receipts_, *this);
    connect(receipts_, &ReceiptPresenter::changed, this, [this] {
        syncToast();
        // Every redraw derives the groups again (new ids, so expanded group rows close).
        requestRefresh();
    });
    // What an Undo put back is listed again (by what is back at its path, however the path was written), and
    // measured again.
    connect(receipts_, &ReceiptPresenter::undone, this, [this](const ActionReceipt& result) {
        if (result.totalImpact.itemsRestored == 0) return;
        movedPaths_.removeIf([](const QString& path) { return QFileInfo::exists(path); });
        requestRefresh();
        if (env_.data) env_.data->requestWorkflowScan(true);
    });

    addSection(makeHeader());
    addSection(makeQuickWins());
    addSection(makeDiskHeader());
    addSection(makeBreakdown());
    addSection(makeChipRow());
    addSection(makeStatusRow());
    addSection(makeSafeToClean());
    addSection(makeWorkflows());

    if (env_.data) {
        connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
        // What this screen moved to the Trash stays off the lists until a workflow scan that began after the move
        // has published its measurement (the store publishes the scan's result before it reports the scan's end).
        connect(env_.data, &ScreenData::scanChanged, this, [this] {
            if (movedPaths_.isEmpty()) return;
            if (env_.data->isScanningWorkflows()) {
                rescanAfterMove_ = true;
            } else if (rescanAfterMove_) {
                rescanAfterMove_ = false;
                movedPaths_.clear();
                requestRefresh();
            }
        });
    }
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
    if (services_.scan) connect(services_.scan, &WorkflowScanSource::changed, this, &ScreenPage::requestRefresh);
    refreshNow();
}

struct StorageView::InFlight {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

StorageView::~StorageView()
{
    std::unique_lock lock(inFlight_->mutex);
    inFlight_->done.wait_for(lock, std::chrono::seconds(10), [this] { return inFlight_->count == 0; });
}

double StorageView::usedFraction() const { return diskState(disk_).usedFraction; }

std::optional<QString> StorageView::mostRelevantWorkflowId() const
{
    const UserProfile profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    return tc::mostRelevantWorkflowId(workflows_, selectedPeriod_, profile);
}

std::vector<storage::QuickAction> StorageView::quickActions() const
{
    return storage::quickActions(workflows_, mostRelevantWorkflowId(), hasOverrides_,
                                 services_.scan && services_.scan->isScanningWorkflows());
}

CleanableGroupRowView* StorageView::groupRow(CleanableCategory category) const
{
    for (const CleanableGroup& g : groups_)
        if (g.category == category) return groupRows_->widget(g.id);
    return nullptr;
}

// ---- Refresh ----

void StorageView::refresh()
{
    disk_ = withoutMoved(diskTelemetryOf(env_.data ? env_.data->snapshots() : dashboard::SnapshotMap{}), movedPaths_);
    workflows_ = detectedWorkflowsOf(disk_);
    draw();
    derive();
}

void StorageView::derive()
{
    const int generation = ++generation_;
    derivationPending_ = true;
    const OptimizationPolicy policy = env_.profiles ? OptimizationPolicy::forCurrentProfile(*env_.profiles)
                                                    : OptimizationPolicy::forProfileId(UserProfile::general().id);
    QPointer<StorageView> guard(this);
    // The engine reads the running applications; the history and the overrides are read on their stores'
    // own queues: all off the UI thread.
    {
        std::lock_guard lock(inFlight_->mutex);
        ++inFlight_->count;
    }
    dispatchGlobal(QoS::userInitiated, [guard, generation, engine = engine_, disk = disk_, workflows = workflows_,
                                        policy, historyDays = services_.historyDays,
                                        loadOverrides = services_.loadOverrides, inFlight = inFlight_] {
        Derivation d;
        if (disk) {
            d.quickWins = engine->storageQuickWins(*disk, workflows, policy);
            d.groups = engine->cleanableGroups(*disk, workflows);
        }
        d.historyDays = historyDays ? historyDays() : 0;
        d.hasOverrides = loadOverrides ? !loadOverrides().empty() : false;
        {
            std::lock_guard lock(inFlight->mutex);
            --inFlight->count;
        }
        inFlight->done.notify_all();
        MainExecutor::post([guard, generation, d = std::move(d)]() mutable {
            if (guard) guard->apply(generation, std::move(d));
        });
    });
}

void StorageView::apply(int generation, Derivation derivation)
{
    if (generation != generation_) return;  // a newer publication is on its way
    derivationPending_ = false;
    quickWins_ = std::move(derivation.quickWins);
    groups_ = std::move(derivation.groups);
    historyDays_ = derivation.historyDays;
    hasOverrides_ = derivation.hasOverrides;
    draw();
    emit derived();
}

void StorageView::draw()
{
    drawHeader();
    drawQuickWins();
    drawChips();
    drawStatusRow();
    drawSafeToClean();
    drawWorkflows();
}

void StorageView::setSelectedPeriod(TimePeriod period)
{
    selectedPeriod_ = period;
    draw();
}

void StorageView::toggleWorkflow(const QString& id)
{
    expandedWorkflow_ = expandedWorkflow_ == id ? std::nullopt : std::optional<QString>(id);
    animateWorkflows_ = true;  // the rows that open or close slide over 0.2 s
    drawWorkflows();
    animateWorkflows_ = false;
}

// ---- Toast ----

void StorageView::syncToast()
{
    if (toastSlot_) toastSlot_->sync();
}

void StorageView::placeToast()
{
    if (toastSlot_) toastSlot_->place();
}

void StorageView::resizeEvent(QResizeEvent* event)
{
    ScreenPage::resizeEvent(event);
    placeToast();
}

}  // namespace tc
