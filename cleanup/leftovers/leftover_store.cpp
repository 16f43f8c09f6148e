#include "cleanup/leftovers/leftover_store.h"

#include "cleanup/engine/scan_store_support.h"
#include "cleanup/leftovers/orphan_scanner.h"
#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "core/permissions/permissions_manager.h"
#include "core/relative_date.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/off_main.h"
#include "platform/serial_offload.h"

#include <algorithm>

namespace tc {

LeftoverStoreEnvironment LeftoverStoreEnvironment::system() {
    LeftoverStoreEnvironment env;
    env.jobs = &JobCenter::shared();
    env.reports = &ReportsFolder::system();
    env.scanner = &OrphanScanner::shared();
    env.logger = &TesmirLogger::shared();
    env.clock = &Clock::system();
    env.defaults = &UserDefaults::standard();
    env.requestFullDiskAccess = [](const QString& reason) { PermissionsManager::shared().ensureFullDiskAccess(reason); };
    return env;
}

LeftoverStore::LeftoverStore(LeftoverStoreEnvironment env, QObject* parent)
    : QObject(parent),
      env_(std::move(env)),
      reportQueue_(std::make_shared<SerialQueue>(QStringLiteral("com.tesmircontrol.leftovers.report"), QoS::utility)) {
    settings_ = LeftoverScanSettings::load(*env_.defaults, *env_.logger);
    minimumSizeFilter_ = settings_.minimumSizeFilter;
    recencyFilter_ = settings_.recencyFilter;
    env_.logger->info(LogCategory::lifecycle, QStringLiteral("LeftoverStore initialized"));
    spawn(loadReport(QPointer<LeftoverStore>(this), reportQueue_, *env_.reports, reportPath()));
}

LeftoverStore::~LeftoverStore() = default;

LeftoverStore& LeftoverStore::shared() {
    static LeftoverStore* store = new LeftoverStore(LeftoverStoreEnvironment::system());
    return *store;
}

QString LeftoverStore::reportPath() const { return env_.reports->fileURL(QStringLiteral("leftovers")); }

Task<void> LeftoverStore::loadReport(QPointer<LeftoverStore> self, std::shared_ptr<SerialQueue> queue,
                                     ReportsFolder folder, QString path) {
    auto read = [folder, path] { return readRecord<OrphanScanResult>(folder, path); };
    std::optional<OrphanScanResult> loaded = co_await onSerialQueue(queue, std::move(read));
    if (!self) co_return;
    self->reportLoadFinished_ = true;
    if (loaded && !self->resultFromScan_) {
        self->lastScanDate_ = loaded->scanDate;
        self->scanResult_ = std::move(loaded);
    }
    emit self->changed();
}

// ---- settings and filters

void LeftoverStore::saveSettings() { settings_.save(*env_.defaults, *env_.clock); }

void LeftoverStore::setSettings(LeftoverScanSettings settings) {
    settings_ = std::move(settings);
    saveSettings();
    minimumSizeFilter_ = settings_.minimumSizeFilter;
    recencyFilter_ = settings_.recencyFilter;
    emit changed();
}

void LeftoverStore::setMinimumSizeFilter(MinimumSizeFilter filter) {
    minimumSizeFilter_ = filter;
    if (filter != settings_.minimumSizeFilter) {
        LeftoverScanSettings copy = settings_;
        copy.minimumSizeFilter = filter;
        setSettings(std::move(copy));
    }
    emit changed();
}

void LeftoverStore::setRecencyFilter(RecencyFilter filter) {
    recencyFilter_ = filter;
    if (filter != settings_.recencyFilter) {
        LeftoverScanSettings copy = settings_;
        copy.recencyFilter = filter;
        setSettings(std::move(copy));
    }
    emit changed();
}

void LeftoverStore::setShowSettings(bool show) {
    showSettings_ = show;
    emit changed();
}

void LeftoverStore::setShowRiskyDeletionConfirmation(bool show) {
    showRiskyDeletionConfirmation_ = show;
    emit changed();
}

void LeftoverStore::addExcludedPrefix(const QString& prefix) {
    if (prefix.isEmpty() || settings_.excludedPrefixes.contains(prefix)) return;
    LeftoverScanSettings copy = settings_;
    copy.excludedPrefixes.push_back(prefix);
    setSettings(std::move(copy));
}

void LeftoverStore::removeExcludedPrefix(const QString& prefix) {
    LeftoverScanSettings copy = settings_;
    copy.excludedPrefixes.removeAll(prefix);
    setSettings(std::move(copy));
}

void LeftoverStore::addHelperSuffix(const QString& suffix) {
    if (suffix.isEmpty() || settings_.helperSuffixes.contains(suffix)) return;
    LeftoverScanSettings copy = settings_;
    copy.helperSuffixes.push_back(suffix);
    setSettings(std::move(copy));
}

void LeftoverStore::removeHelperSuffix(const QString& suffix) {
    LeftoverScanSettings copy = settings_;
    copy.helperSuffixes.removeAll(suffix);
    setSettings(std::move(copy));
}

void LeftoverStore::resetSettingsToDefaults() { setSettings(LeftoverScanSettings::defaults()); }

// ---- scans

void LeftoverStore::startScan() {
    // Another instance of the application is scanning this kind: listed as a failed job, nothing here changes.
    if (env_.jobs->refuseStart(JobKind::orphans, QString::fromUtf8(jobTitle))) return;
    if (env_.requestFullDiskAccess) env_.requestFullDiskAccess(L10n::string(QStringLiteral("permissions.fda.reason.leftovers")));
    TaskHandle<void> previous = scanTask_;
    if (previous.cancelState() && !previous.isDone()) previous.cancel();
    const quint64 generation = ++generation_;
    isScanning_ = true;
    selectedOrphans_.clear();
    expandedBundleIds_.clear();
    lastTrashFailures_.reset();
    progress_ = 0;
    QPointer<LeftoverStore> self(this);
    // The hook stops the task of its own job, which a restart may already have replaced.
    auto task = std::make_shared<TaskHandle<void>>();
    const QUuid jobId =
        env_.jobs->beginExternalJob(JobKind::orphans, QString::fromUtf8(jobTitle), [self, task, generation] {
            if (self) self->cancelFromJobCenter(*task, generation);
        });
    scanJobId_ = jobId;
    scanTask_ = spawn(runScan(self, env_, jobId, generation, previous));
    *task = scanTask_;
    emit changed();
}

void LeftoverStore::cancelScan() {
    // Through the job centre, as its Cancel would: the job ends cancelled and the result stays as it was.
    if (isScanning_ && !scanJobId_.isNull()) env_.jobs->cancel(scanJobId_);
}

void LeftoverStore::cancelFromJobCenter(const TaskHandle<void>& task, quint64 generation) {
    task.cancel();
    env_.scanner->cancel();
    if (generation == generation_) isScanning_ = false;
    emit changed();
}

Task<void> LeftoverStore::runScan(QPointer<LeftoverStore> self, LeftoverStoreEnvironment env, QUuid jobId,
                                  quint64 generation, TaskHandle<void> previous) {
    cleanup_detail::TaskEnd previousEnd{previous};
    co_await previousEnd;
    const bool cancelledBefore = co_await currentTaskCancelled();
    if (cancelledBefore || !self) {
        env.jobs->finish(jobId, JobState::cancelled);
        co_return;
    }
    const LeftoverScanMode mode = self->scanMode_;
    const OrphanScanExtras extras{self->settings_.addedExcludedPrefixes(), self->settings_.addedHelperSuffixes()};
    JobCenter* jobs = env.jobs;
    OrphanScanner::Progress progress = [self, jobs, jobId, generation](int done, int total) {
        MainExecutor::post([self, jobs, jobId, generation, done, total] {
            const double fraction = double(done) / double(std::max(total, 1));
            if (self && self->generation_ == generation) {
                self->progress_ = fraction;
                emit self->changed();
            }
            jobs->update(jobId, fraction,
                         QStringLiteral("Checked ") + QString::number(done) + QStringLiteral(" of ") +
                             QString::number(total) + QStringLiteral(" locations"));
        });
    };
    Task<std::optional<OrphanScanResult>> scan = env.scanner->tryScan(mode, std::move(progress), extras);
    std::optional<OrphanScanResult> result = co_await scan;
    const bool cancelled = co_await currentTaskCancelled();
    if (!self) {
        env.jobs->finish(jobId, cancelled ? JobState::cancelled : JobState::completed);
        co_return;
    }
    self->finishScan(jobId, generation, std::move(result), cancelled);
}

void LeftoverStore::finishScan(const QUuid& jobId, quint64 generation, std::optional<OrphanScanResult> result,
                               bool cancelled) {
    const bool current = generation == generation_;
    if (!result) {
        env_.jobs->finish(jobId, JobState::failed, QString::fromUtf8(busyError));
        if (current) isScanning_ = false;
        emit changed();
        return;
    }
    if (cancelled || !current) {
        env_.jobs->finish(jobId, JobState::cancelled);
        if (current) isScanning_ = false;
        emit changed();
        return;
    }
    env_.jobs->finish(jobId, JobState::completed);
    scanResult_ = std::move(result);
    resultFromScan_ = true;
    cleanup_detail::writeReportInOrder(reportQueue_, *env_.reports, reportPath(), *scanResult_, *env_.logger);
    isScanning_ = false;
    progress_ = 1.0;
    lastScanDate_ = env_.clock->now();
    const std::vector<LeftoverGroup> safe = scanResult_->safeGroups();
    if (!safe.empty()) expandedBundleIds_.insert(safe.front().bundleId);
    env_.logger->info(LogCategory::scan, QStringLiteral("Orphan scan completed"),
                      LogMetadata{{QStringLiteral("safeToRemove"), QString::number(safe.size())},
                                  {QStringLiteral("needsReview"),
                                   QString::number(scanResult_->needsReviewGroups(env_.clock->now()).size())},
                                  {QStringLiteral("cleanableSize"), fmt::byteCount(scanResult_->cleanableSize())}});
    emit changed();
}

// ---- derived values

std::vector<LeftoverGroup> LeftoverStore::visibleLeftovers() const {
    if (!scanResult_) return {};
    return scanResult_->visibleGroups(minimumSizeBytes(minimumSizeFilter_), recencyFilter_, env_.clock->now());
}

qint64 LeftoverStore::visibleTotalSize() const {
    if (!scanResult_) return 0;
    return scanResult_->visibleTotalSize(minimumSizeBytes(minimumSizeFilter_), recencyFilter_, env_.clock->now());
}

bool LeftoverStore::hasVisibleLeftovers() const { return !visibleLeftovers().empty(); }

bool LeftoverStore::selectionNeedsRiskConfirmation() const {
    return std::any_of(selectedOrphans_.begin(), selectedOrphans_.end(), [](const OrphanLeftover& l) {
        return l.classification.kind != OrphanClassification::Kind::confirmedOrphan;
    });
}

std::vector<OrphanLeftover> LeftoverStore::selectedHelperLeftovers() const {
    std::vector<OrphanLeftover> out;
    for (const OrphanLeftover& l : selectedOrphans_)
        if (l.classification.kind == OrphanClassification::Kind::helperOfInstalledApp) out.push_back(l);
    return out;
}

std::optional<QString> LeftoverStore::lastScanText() const {
    if (!lastScanDate_) return std::nullopt;
    return fmt::scanAgeText(*lastScanDate_, env_.clock->now());
}

// ---- selection and deletion

void LeftoverStore::toggleExpanded(const QString& bundleId) {
    if (expandedBundleIds_.contains(bundleId)) expandedBundleIds_.remove(bundleId);
    else expandedBundleIds_.insert(bundleId);
    emit changed();
}

void LeftoverStore::toggleSelection(const OrphanLeftover& leftover) {
    if (selectedOrphans_.erase(leftover) == 0) selectedOrphans_.insert(leftover);
    emit changed();
}

void LeftoverStore::toggleSelectAll(const std::vector<OrphanLeftover>& items) {
    if (items.empty()) return;
    const bool all = std::all_of(items.begin(), items.end(),
                                 [this](const OrphanLeftover& l) { return selectedOrphans_.count(l) != 0; });
    for (const OrphanLeftover& l : items) {
        if (all) selectedOrphans_.erase(l);
        else selectedOrphans_.insert(l);
    }
    emit changed();
}

void LeftoverStore::requestDeletion() {
    if (selectedOrphans_.empty()) return;
    if (selectionNeedsRiskConfirmation()) {
        setShowRiskyDeletionConfirmation(true);
        return;
    }
    deletionTask_ = spawn(deleteSelected());
}

Task<void> LeftoverStore::deleteSelected() {
    return runDeletion(QPointer<LeftoverStore>(this), env_.scanner,
                       std::vector<OrphanLeftover>(selectedOrphans_.begin(), selectedOrphans_.end()));
}

Task<void> LeftoverStore::runDeletion(QPointer<LeftoverStore> self, OrphanScanner* scanner,
                                      std::vector<OrphanLeftover> items) {
    auto work = [scanner, items] { return scanner->trash(items); };
    const std::pair<int, int> outcome = co_await runOffMain(QoS::userInitiated, std::move(work));
    if (!self) co_return;
    self->selectedOrphans_.clear();
    if (outcome.first > 0) self->startScan();
    if (outcome.second > 0) self->lastTrashFailures_ = outcome.second;
    emit self->changed();
}

}  // namespace tc
