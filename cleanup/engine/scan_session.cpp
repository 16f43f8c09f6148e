#include "cleanup/engine/scan_session.h"

#include "core/logger.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/off_main.h"

#include <mutex>

namespace tc {

ScanSessionBase::ScanSessionBase(ScanSessionSetup setup, ScanSessionServices services, ScanSessionHooks hooks)
    : setup_(std::move(setup)), services_(services), hooks_(std::move(hooks)),
      reportQueue_(std::make_shared<SerialQueue>(setup_.queueName, QoS::utility))
{}

ScanSessionBase::~ScanSessionBase() = default;

QString ScanSessionBase::reportPath() const { return services_.reports->fileURL(setup_.reportName); }

void ScanSessionBase::notifyChanged()
{
    if (hooks_.changed) hooks_.changed();
}

bool ScanSessionBase::mayStart() { return !services_.jobs->refuseStart(setup_.kind, setup_.jobTitle); }

std::pair<quint64, QUuid> ScanSessionBase::beginScan(std::shared_ptr<TaskHandle<void>> task)
{
    if (scanTask_.cancelState() && !scanTask_.isDone()) scanTask_.cancel();
    const quint64 generation = ++generation_;
    isScanning_ = true;
    lastScanError_.reset();
    lastTrashFailures_.clear();
    progress_ = 0;
    QPointer<ScanSessionBase> self(this);
    // The hook stops the task of its own job, which a restart may already have replaced.
    scanJobId_ = services_.jobs->beginExternalJob(setup_.kind, setup_.jobTitle, [self, task, generation] {
        if (self) self->cancelFromJobCenter(*task, generation);
    });
    return {generation, scanJobId_};
}

void ScanSessionBase::cancel()
{
    if (isScanning_ && !scanJobId_.isNull()) services_.jobs->cancel(scanJobId_);
}

void ScanSessionBase::cancelFromJobCenter(const TaskHandle<void>& task, quint64 generation)
{
    task.cancel();
    if (hooks_.stopWork) hooks_.stopWork();
    if (generation == generation_) isScanning_ = false;
    notifyChanged();
}

ScanSessionBase::Progress ScanSessionBase::progressSink(QUuid jobId, quint64 generation)
{
    QPointer<ScanSessionBase> self(this);
    JobCenter* jobs = services_.jobs;
    return [self, jobs, jobId, generation](double fraction, QString detail) {
        MainExecutor::post([self, jobs, jobId, generation, fraction, detail = std::move(detail)] {
            if (self && self->generation_ == generation) {
                self->progress_ = fraction;
                self->notifyChanged();
            }
            jobs->update(jobId, fraction, detail);
        });
    };
}

bool ScanSessionBase::endScan(const QUuid& jobId, quint64 generation, bool hasResult, bool cancelled)
{
    const bool current = generation == generation_;
    if (!hasResult) {
        // The scanner was held by another caller: nothing was scanned, so nothing is applied.
        services_.jobs->finish(jobId, JobState::failed, setup_.busyError);
        if (current) {
            isScanning_ = false;
            lastScanError_ = setup_.busyError;
        }
        notifyChanged();
        return false;
    }
    if (cancelled || !current) {
        services_.jobs->finish(jobId, JobState::cancelled);
        if (current) isScanning_ = false;
        notifyChanged();
        return false;
    }
    services_.jobs->finish(jobId, JobState::completed);
    resultFromScan_ = true;
    return true;
}

void ScanSessionBase::scanApplied()
{
    isScanning_ = false;
    progress_ = 1.0;
    lastScanDate_ = services_.clock->now();
    if (hooks_.applied) hooks_.applied();
    notifyChanged();
}

bool ScanSessionBase::reportLoaded()
{
    reportLoadFinished_ = true;
    return !resultFromScan_;
}

void ScanSessionBase::trashFinished(TrashRunOutcome outcome, const std::function<void()>& rescan)
{
    if (outcome.moved > 0) rescan();
    if (!outcome.failed.empty()) lastTrashFailures_ = std::move(outcome.failed);
    notifyChanged();
}

Task<TrashRunOutcome> ScanSessionBase::runTrashJob(JobCenter* jobs, QString title,
                                                   std::function<TrashRunOutcome(const TrashRunControl&)> work)
{
    // What was tried: also the answer of a job the centre ends as cancelled.
    auto sofar = std::make_shared<std::mutex>();
    auto tried = std::make_shared<TrashRunOutcome>();
    const auto body = [work, sofar, tried](const ProgressHandle& handle, const CancelProbe& probe) {
        TrashRunControl control;
        control.cancelled = [probe] { return probe && probe(); };
        auto shown = std::make_shared<qint64>(-1);
        control.progress = [handle, shown](qint64 done, qint64 total) {
            const qint64 permille = total > 0 ? done * 1000 / total : 1000;
            if (permille == *shown) return;  // one report per thousandth, however many items
            *shown = permille;
            handle.report(double(permille) / 1000.0, std::nullopt);
        };
        TrashRunOutcome outcome = work(control);
        std::lock_guard lock(*sofar);
        *tried = outcome;
        return outcome;
    };
    if (jobs) {
        // A value with failures ends the job failed, naming them (jobFailureReason).
        Task<std::optional<TrashRunOutcome>> job = jobs->run<TrashRunOutcome>(JobKind::cleanup, std::move(title), body);
        const std::optional<TrashRunOutcome> ran = co_await std::move(job);
        (void)ran;
    } else {
        auto offMain = runOffMain(QoS::userInitiated, [body] { return body(ProgressHandle(QUuid(), {}), {}); });
        const TrashRunOutcome ran = co_await offMain;
        (void)ran;
    }
    std::lock_guard lock(*sofar);
    co_return *tried;
}

void ScanSessionBase::finishJob(JobCenter* jobs, const QUuid& jobId, JobState state) { jobs->finish(jobId, state); }

void scan_session_detail::logReportWriteFailure(TesmirLogger& logger, const QString& path)
{
    logger.error(LogCategory::scan, QStringLiteral("Failed to write report"), std::nullopt,
                 LogMetadata{{QStringLiteral("path"), path}});
}

}  // namespace tc
