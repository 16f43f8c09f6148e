#include "cleanup/duplicates/duplicate_store.h"

#include "cleanup/duplicates/duplicate_finder.h"
#include "cleanup/engine/scan_store_support.h"
#include "core/format.h"
#include "core/logger.h"
#include "core/relative_date.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/off_main.h"
#include "platform/serial_offload.h"

#include <algorithm>

namespace tc {

DuplicateStoreEnvironment DuplicateStoreEnvironment::system() {
    DuplicateStoreEnvironment env;
    env.jobs = &JobCenter::shared();
    env.reports = &ReportsFolder::system();
    env.finder = &DuplicateFinder::shared();
    env.logger = &TesmirLogger::shared();
    env.clock = &Clock::system();
    return env;
}

DuplicateStore::DuplicateStore(DuplicateStoreEnvironment env, QObject* parent)
    : QObject(parent),
      env_(std::move(env)),
      reportQueue_(std::make_shared<SerialQueue>(QStringLiteral("com.tesmircontrol.duplicates.report"), QoS::utility)) {
    env_.logger->info(LogCategory::lifecycle, QStringLiteral("DuplicateStore initialized"));
    spawn(loadReport(QPointer<DuplicateStore>(this), reportQueue_, *env_.reports, reportPath()));
}

DuplicateStore::~DuplicateStore() = default;

DuplicateStore& DuplicateStore::shared() {
    static DuplicateStore* store = new DuplicateStore(DuplicateStoreEnvironment::system());
    return *store;
}

QString DuplicateStore::reportPath() const { return env_.reports->fileURL(QStringLiteral("duplicates")); }

void DuplicateStore::setScanMode(DuplicateScanMode mode) {
    scanMode_ = mode;
    emit changed();
}

void DuplicateStore::setSelectedFiles(FileSet files) {
    // The copy a group keeps can never be selected for removal.
    if (scanResult_)
        for (const DuplicateGroup& g : scanResult_->groups)
            if (const auto keep = g.suggestedKeep()) files.erase(*keep);
    selectedFiles_ = std::move(files);
    emit changed();
}

Task<void> DuplicateStore::loadReport(QPointer<DuplicateStore> self, std::shared_ptr<SerialQueue> queue,
                                      ReportsFolder folder, QString path) {
    auto read = [folder, path] { return readRecord<DuplicateScanResult>(folder, path); };
    std::optional<DuplicateScanResult> loaded = co_await onSerialQueue(queue, std::move(read));
    if (!self) co_return;
    self->reportLoadFinished_ = true;
    // A scan that finished meanwhile is newer than the file.
    if (loaded && !self->resultFromScan_) {
        self->lastScanDate_ = loaded->scanDate;
        self->scanResult_ = std::move(loaded);
    }
    emit self->changed();
}

void DuplicateStore::startScan() {
    // Another instance of the application is scanning this kind: listed as a failed job, nothing here changes.
    if (env_.jobs->refuseStart(JobKind::duplicates, QString::fromUtf8(jobTitle))) return;
    TaskHandle<void> previous = scanTask_;
    if (previous.cancelState() && !previous.isDone()) previous.cancel();
    const quint64 generation = ++generation_;
    isScanning_ = true;
    selectedFiles_.clear();
    expandedGroupId_.reset();
    lastScanError_.reset();
    lastTrashFailures_.reset();
    progress_ = 0;
    QPointer<DuplicateStore> self(this);
    // The hook stops the task of its own job, which a restart may already have replaced.
    auto task = std::make_shared<TaskHandle<void>>();
    const QUuid jobId =
        env_.jobs->beginExternalJob(JobKind::duplicates, QString::fromUtf8(jobTitle), [self, task, generation] {
            if (self) self->cancelFromJobCenter(*task, generation);
        });
    scanJobId_ = jobId;
    scanTask_ = spawn(runScan(self, env_, jobId, generation, previous));
    *task = scanTask_;
    emit changed();
}

void DuplicateStore::cancelScan() {
    // Through the job centre, as its Cancel would: the job ends cancelled and the result stays as it was.
    if (isScanning_ && !scanJobId_.isNull()) env_.jobs->cancel(scanJobId_);
}

void DuplicateStore::cancelFromJobCenter(const TaskHandle<void>& task, quint64 generation) {
    task.cancel();
    env_.finder->cancel();
    if (generation == generation_) isScanning_ = false;
    emit changed();
}

Task<void> DuplicateStore::runScan(QPointer<DuplicateStore> self, DuplicateStoreEnvironment env, QUuid jobId,
                                   quint64 generation, TaskHandle<void> previous) {
    // A restart waits for the scan it replaced, so the finder is free when this one starts.
    cleanup_detail::TaskEnd previousEnd{previous};
    co_await previousEnd;
    const bool cancelledBefore = co_await currentTaskCancelled();
    if (cancelledBefore || !self) {
        env.jobs->finish(jobId, JobState::cancelled);
        co_return;
    }
    const DuplicateScanMode mode = self->scanMode_;
    JobCenter* jobs = env.jobs;
    DuplicateFinder::Progress progress = [self, jobs, jobId, generation](qint64 processed, qint64 total) {
        MainExecutor::post([self, jobs, jobId, generation, processed, total] {
            const double fraction = double(processed) / double(std::max<qint64>(total, 1));
            if (self && self->generation_ == generation) {
                self->progress_ = fraction;
                emit self->changed();
            }
            jobs->update(jobId, fraction,
                         QStringLiteral("Hashed ") + QString::number(processed) + QStringLiteral(" of ") +
                             QString::number(total) + QStringLiteral(" files"));
        });
    };
    Task<std::optional<DuplicateScanResult>> scan = env.finder->tryScan(mode, env.roots, std::move(progress));
    std::optional<DuplicateScanResult> result = co_await scan;
    const bool cancelled = co_await currentTaskCancelled();
    if (!self) {
        env.jobs->finish(jobId, cancelled ? JobState::cancelled : JobState::completed);
        co_return;
    }
    self->finishScan(jobId, generation, std::move(result), cancelled);
}

void DuplicateStore::finishScan(const QUuid& jobId, quint64 generation, std::optional<DuplicateScanResult> result,
                                bool cancelled) {
    const bool current = generation == generation_;
    if (!result) {
        // The finder was held by another caller: nothing was scanned, so nothing is applied.
        env_.jobs->finish(jobId, JobState::failed, QString::fromUtf8(busyError));
        if (current) {
            isScanning_ = false;
            lastScanError_ = QString::fromUtf8(busyError);
        }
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
    if (!scanResult_->groups.empty()) expandedGroupId_ = scanResult_->groups.front().id;
    env_.logger->info(LogCategory::scan, QStringLiteral("Duplicate scan completed"),
                      LogMetadata{{QStringLiteral("groups"), QString::number(scanResult_->groups.size())},
                                  {QStringLiteral("savings"), formattedSavings()},
                                  {QStringLiteral("filesScanned"), QString::number(scanResult_->filesScanned)}});
    emit changed();
}

std::vector<DuplicateGroup> DuplicateStore::groups() const {
    return scanResult_ ? scanResult_->groups : std::vector<DuplicateGroup>{};
}

QString DuplicateStore::formattedSavings() const { return fmt::byteCount(scanResult_ ? scanResult_->potentialSavings : 0); }

int DuplicateStore::duplicateFileCount() const {
    int n = 0;
    if (scanResult_)
        for (const DuplicateGroup& g : scanResult_->groups) n += int(g.files.size());
    return n;
}

std::optional<QString> DuplicateStore::lastScanText() const {
    if (!lastScanDate_) return std::nullopt;
    return fmt::scanAgeText(*lastScanDate_, env_.clock->now());
}

void DuplicateStore::toggleExpanded(const QString& id) {
    if (expandedGroupId_ == id) expandedGroupId_.reset();
    else expandedGroupId_ = id;
    emit changed();
}

void DuplicateStore::selectAllButKept() {
    if (scanResult_)
        for (const DuplicateGroup& g : scanResult_->groups)
            for (DuplicateFile& f : g.removalCandidates()) selectedFiles_.insert(std::move(f));
    emit changed();
}

void DuplicateStore::requestDeletion() {
    if (selectedFiles_.empty()) return;
    deletionTask_ = spawn(deleteSelected());
}

Task<void> DuplicateStore::deleteSelected() {
    return runDeletion(QPointer<DuplicateStore>(this), env_.finder,
                       std::vector<DuplicateFile>(selectedFiles_.begin(), selectedFiles_.end()), groups());
}

Task<void> DuplicateStore::runDeletion(QPointer<DuplicateStore> self, DuplicateFinder* finder,
                                       std::vector<DuplicateFile> files, std::vector<DuplicateGroup> groups) {
    auto work = [finder, files, groups] { return finder->trash(files, groups); };
    const std::pair<int, int> outcome = co_await runOffMain(QoS::userInitiated, std::move(work));
    if (!self) co_return;
    self->selectedFiles_.clear();
    if (outcome.first > 0) self->startScan();
    if (outcome.second > 0) self->lastTrashFailures_ = outcome.second;
    emit self->changed();
}

}  // namespace tc
