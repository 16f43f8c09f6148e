#pragma once

// The scan behind a cleanup store (duplicates, leftovers): one scan at a time, run as a job-centre job listed
// running at once outside the lanes, restartable, cancellable from the store or the job centre, with its last
// result kept, written as the store's report file and read back from that file at creation.
//
// Main thread only. The report's read and writes run in order on one serial queue of the session, off the main
// thread; a report load that finishes after a scan never replaces that scan's result.
//
// Starting a scan while one runs cancels the running one, waits until its task has ended and then scans; only the
// newest request's result is applied and written. A busy scanner (another caller's scan) is no result: the job
// ends failed with the busy text, lastScanError() holds that text and the current result stays. A cancelled scan
// leaves the result, the report and lastScanDate as they were; its job ends cancelled.
//
// The owner keeps what is its own (selection, opened groups, settings) and hears of the session through hooks.

#include "cleanup/model/trash_outcome.h"
#include "platform/serial_offload.h"
#include "core/reports.h"
#include "monitoring/jobs/job.h"
#include "platform/trash.h"
#include "platform/async_task.h"
#include "platform/main_executor.h"
#include "platform/serial_queue.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tc {

class Clock;
class JobCenter;
class TesmirLogger;

// What a session is: its job's kind and title, the text of a busy scanner, and its report.
struct ScanSessionSetup {
    JobKind kind = JobKind::duplicates;
    QString jobTitle;
    QString busyError;
    QString reportName;  // the report file's name in the reports folder, without ".json"
    QString queueName;   // the report queue's name
};

// The services a session uses; each must outlive the session and its scans.
struct ScanSessionServices {
    JobCenter* jobs = nullptr;
    const ReportsFolder* reports = nullptr;
    TesmirLogger* logger = nullptr;
    const Clock* clock = nullptr;
};

// How the session reaches its owner. Each hook runs on the main thread while the session exists.
struct ScanSessionHooks {
    std::function<void()> changed;   // anything the owner shows may have changed
    std::function<void()> stopWork;  // stop the scanner's own work (a cancel from the job centre)
    std::function<void()> applied;   // a completed scan's result has just been applied (before changed)
};

// The part of a session that does not depend on the result's type.
class ScanSessionBase : public QObject {
public:
    // Reports the scan's progress (fraction 0...1 and the job's detail text). Callable from any thread.
    using Progress = std::function<void(double fraction, QString detail)>;

    ScanSessionBase(ScanSessionSetup setup, ScanSessionServices services, ScanSessionHooks hooks);
    ~ScanSessionBase() override;

    bool isScanning() const { return isScanning_; }
    double progress() const { return progress_; }
    const std::optional<QDateTime>& lastScanDate() const { return lastScanDate_; }
    // The busy text of the last scan refused because another caller held the scanner; cleared when the next scan
    // starts.
    const std::optional<QString>& lastScanError() const { return lastScanError_; }
    // Each item the last Move to Trash did not move, with why (empty when all moved); cleared when the next scan
    // starts (the rescan a partly successful move starts itself keeps it).
    const std::vector<TrashFailure>& lastTrashFailures() const { return lastTrashFailures_; }
    // The running (or last) scan task; for tests and orderly shutdown.
    TaskHandle<void> scanTask() const { return scanTask_; }
    // True once the saved report has been read (whatever it held).
    bool reportLoadFinished() const { return reportLoadFinished_; }
    QString reportPath() const;

    // Asks the job centre whether this kind may be scanned here. False when another instance of the application
    // scans it: the job centre lists a failed job and nothing here changes. Call before start().
    bool mayStart();
    // Stops the running scan through the job centre, as its Cancel would: the job ends cancelled and the result
    // stays as it was. Nothing when none runs.
    void cancel();
    // The end of a Move to Trash of the owner's selection: when anything moved, `rescan` starts a scan (which clears
    // older failures), then the items that did not move are kept with their reasons.
    void trashFinished(TrashRunOutcome outcome, const std::function<void()>& rescan);

    // Runs a Move to Trash of the owner's selection as a cleanup job of `jobs` titled `title`: its progress per item
    // and its Cancel (which stops before the next item) reach `work` through the control; answers what was tried,
    // also when cancelled. The job ends failed when an item did not move, its reason naming the items and why
    // ("Partly done: 1 of 3 items failed: …"). Without a job centre it runs off the main thread without either.
    static Task<TrashRunOutcome> runTrashJob(JobCenter* jobs, QString title,
                                             std::function<TrashRunOutcome(const TrashRunControl&)> work);

protected:
    // Starts the bookkeeping of a new scan: cancels the running one, lists the job and marks the session scanning.
    // `task` receives the new scan's task once it is spawned; the job centre's cancel stops that task. Returns the
    // new scan's generation and job.
    std::pair<quint64, QUuid> beginScan(std::shared_ptr<TaskHandle<void>> task);
    // A Progress that forwards to the job and, while the scan is the newest, to progress().
    Progress progressSink(QUuid jobId, quint64 generation);
    // The end of a scan that gave no result (busy scanner), or was cancelled or replaced; true when the scan was
    // completed and the newest, so its result is to be applied.
    bool endScan(const QUuid& jobId, quint64 generation, bool hasResult, bool cancelled);
    // After a completed scan's result was stored and its report queued: the date, progress and the owner's hooks.
    void scanApplied();
    // The report's read: true when a loaded report may be applied (no scan result came first).
    bool reportLoaded();
    void notifyChanged();
    // Ends a job of a scan whose session is gone (or that never started).
    static void finishJob(JobCenter* jobs, const QUuid& jobId, JobState state);

    ScanSessionSetup setup_;
    ScanSessionServices services_;
    ScanSessionHooks hooks_;
    std::shared_ptr<SerialQueue> reportQueue_;
    TaskHandle<void> scanTask_;
    std::optional<QDateTime> lastScanDate_;

private:
    void cancelFromJobCenter(const TaskHandle<void>& task, quint64 generation);

    bool isScanning_ = false;
    double progress_ = 0.0;
    std::optional<QString> lastScanError_;
    std::vector<TrashFailure> lastTrashFailures_;
    quint64 generation_ = 0;
    QUuid scanJobId_;  // the job of the newest scan
    bool resultFromScan_ = false;
    bool reportLoadFinished_ = false;
};

namespace scan_session_detail {

// co_await TaskEnd{handle}: resumes on the main thread once the task behind the handle has ended (at once when it
// already has, or when the handle refers to no task).
struct TaskEnd {
    TaskHandle<void> handle;
    bool await_ready() const { return !handle.cancelState() || handle.isDone(); }
    void await_suspend(std::coroutine_handle<> h) const
    {
        handle.onFinished([h] { MainExecutor::post([h] { h.resume(); }); });
    }
    void await_resume() const noexcept {}
};

// Queues the encode and the atomic replace of one report on `queue`, after every earlier read or write of the
// same file. A failure is logged at ERROR with the file's path.
void logReportWriteFailure(TesmirLogger& logger, const QString& path);
template <class T>
void writeReportInOrder(const std::shared_ptr<SerialQueue>& queue, const ReportsFolder& folder, QString path, T record,
                        TesmirLogger& logger)
{
    ReportsFolder target = folder;
    queue->async([target, path = std::move(path), record = std::move(record), &logger] {
        if (!writeRecord(target, path, record)) logReportWriteFailure(logger, path);
    });
}

}  // namespace scan_session_detail

// A session whose scans give a Result (a record with a scanDate, coded to and from JSON).
template <class Result> class ScanSession : public ScanSessionBase {
public:
    // Starts the scanner's work; called on the main thread once the scan it replaced has ended. Answers no result
    // when another caller holds the scanner.
    using Scan = std::function<Task<std::optional<Result>>(Progress)>;

    // Starts loading the saved report.
    ScanSession(ScanSessionSetup setup, ScanSessionServices services, ScanSessionHooks hooks)
        : ScanSessionBase(std::move(setup), services, std::move(hooks))
    {
        spawn(loadReport(QPointer<ScanSession>(this), reportQueue_, *services_.reports, reportPath()));
    }

    const std::optional<Result>& result() const { return result_; }

    // Starts a scan and returns at once (after mayStart() said yes). Emits changed.
    void start(Scan scan)
    {
        auto task = std::make_shared<TaskHandle<void>>();
        const TaskHandle<void> previous = scanTask_;
        const auto [generation, jobId] = beginScan(task);
        scanTask_ =
            spawn(run(QPointer<ScanSession>(this), services_.jobs, std::move(scan), jobId, generation, previous));
        *task = scanTask_;
        notifyChanged();
    }

private:
    static Task<void> loadReport(QPointer<ScanSession> self, std::shared_ptr<SerialQueue> queue, ReportsFolder folder,
                                 QString path)
    {
        auto read = [folder, path] { return readRecord<Result>(folder, path); };
        std::optional<Result> loaded = co_await onSerialQueue(queue, std::move(read));
        if (!self) co_return;
        // A scan that finished meanwhile is newer than the file.
        if (self->reportLoaded() && loaded) {
            self->lastScanDate_ = loaded->scanDate;
            self->result_ = std::move(loaded);
        }
        self->notifyChanged();
    }

    static Task<void> run(QPointer<ScanSession> self, JobCenter* jobs, Scan scan, QUuid jobId, quint64 generation,
                          TaskHandle<void> previous)
    {
        // A restart waits for the scan it replaced, so the scanner is free when this one starts.
        scan_session_detail::TaskEnd previousEnd{previous};
        co_await previousEnd;
        const bool cancelledBefore = co_await currentTaskCancelled();
        if (cancelledBefore || !self) {
            finishJob(jobs, jobId, JobState::cancelled);
            co_return;
        }
        Task<std::optional<Result>> work = scan(self->progressSink(jobId, generation));
        std::optional<Result> result = co_await work;
        const bool cancelled = co_await currentTaskCancelled();
        if (!self) {
            finishJob(jobs, jobId, cancelled ? JobState::cancelled : JobState::completed);
            co_return;
        }
        if (!self->endScan(jobId, generation, result.has_value(), cancelled)) co_return;
        self->result_ = std::move(result);
        scan_session_detail::writeReportInOrder(self->reportQueue_, *self->services_.reports, self->reportPath(),
                                                *self->result_, *self->services_.logger);
        self->scanApplied();
    }

    std::optional<Result> result_;
};

}  // namespace tc
