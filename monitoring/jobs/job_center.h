#pragma once

// The job centre: the one registry of long-running work. It lists every job (newest first) with its
// kind, state, progress and times, lets at most one job of each kind run at a time (one lane per kind,
// handed on in the order the jobs asked for it), and cancels jobs one by one or all at once.
//
// Lives on the main thread; every member is called there. Jobs are kept in memory only.
//
// Lanes have an owner, the run that was granted the lane. A lane passes on only through its owner's
// release; a release by a run that no longer owns the lane (after cancelAll) does nothing, and
// wakeIdleLanes never hands over a lane whose owner is still alive. So after a running job is cancelled,
// the next job of its kind starts once the cancelled body has returned, never beside it.
// The cancel mark of a run lives on the run itself: a run cancelled while it waits never starts its
// body, also when its job was removed by clearFinished meanwhile.
//
// Make instances with create() (or std::make_shared): progress handles refer to the centre weakly.
// A centre must outlive the runs it has started.

#include "monitoring/jobs/job.h"
#include "monitoring/jobs/job_run_detail.h"
#include "platform/async.h"

#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

class Clock;

class JobCenter : public QObject, public ProgressSink, public std::enable_shared_from_this<JobCenter> {
    Q_OBJECT
public:
    static constexpr int maxFinishedKept = 15;

    // A centre that stamps its jobs with `clock`, which must outlive it.
    explicit JobCenter(const Clock& clock, QObject* parent = nullptr);
    ~JobCenter() override;
    static std::shared_ptr<JobCenter> create(const Clock& clock);

    // The one centre of the process (system clock), made on first use and never released.
    static JobCenter& shared();

    // Every job, newest first.
    const std::vector<Job>& jobs() const { return jobs_; }
    // The first job with the id; none when no job has it.
    std::optional<Job> job(const QUuid& id) const;
    // The state of the first job with the id; none when no job has it.
    std::optional<JobState> state(const QUuid& id) const;
    // True when any listed job is queued or running.
    bool hasActiveJobs() const;
    // True when a listed job of the kind is queued or running.
    bool hasActiveJob(JobKind kind) const;

    // Registers `title` as a job of `kind` that waits for its lane, then runs `body` on a worker thread
    // at utility priority in a task of its own, and records how it ended. Resumes the caller on the main
    // thread with the body's value; none when the body failed, or the job was cancelled (before or after
    // its lane was granted). A value that holds failures of its own (jobFailureReason, job_run_detail.h)
    // ends the job failed with that reason and is still handed to the caller. Never throws. Cancelling the caller's task cancels neither the job nor the
    // wait: only cancel() and cancelAll() do.
    template <class T> Task<std::optional<T>> run(JobKind kind, QString title, JobBody<T> body);

    // The named instances used across the system (same behaviour, different value types). The value
    // types of the storage and cleanup features are theirs, so those instances stay templates.
    Task<std::optional<bool>> runBoolJob(JobKind kind, QString title, JobBody<bool> body)
    {
        return run<bool>(kind, std::move(title), std::move(body));
    }
    Task<std::optional<QString>> runStringJob(JobKind kind, QString title, JobBody<QString> body)
    {
        return run<QString>(kind, std::move(title), std::move(body));
    }
    template <class GrowthScanResult>
    Task<std::optional<GrowthScanResult>> runGrowthScanJob(JobKind kind, QString title, JobBody<GrowthScanResult> body)
    {
        return run<GrowthScanResult>(kind, std::move(title), std::move(body));
    }
    template <class DiskUsageReport>
    Task<std::optional<DiskUsageReport>> runDiskUsageJob(JobKind kind, QString title, JobBody<DiskUsageReport> body)
    {
        return run<DiskUsageReport>(kind, std::move(title), std::move(body));
    }
    template <class DuplicateScanResult>
    Task<std::optional<DuplicateScanResult>> runDuplicateScanJob(JobKind kind, QString title,
                                                                 JobBody<DuplicateScanResult> body)
    {
        return run<DuplicateScanResult>(kind, std::move(title), std::move(body));
    }
    template <class ActionReceipt>
    Task<std::optional<ActionReceipt>> runReceiptJob(JobKind kind, QString title, JobBody<ActionReceipt> body)
    {
        return run<ActionReceipt>(kind, std::move(title), std::move(body));
    }

    // Registers a job that a store drives itself: listed `running` at once, takes no lane. `cancelHook`
    // (may be empty) is called synchronously by cancel() / cancelAll() to stop the store's work.
    // Returns the id for update() and finish().
    QUuid beginExternalJob(JobKind kind, const QString& title, std::function<void()> cancelHook);

    // Stores progress (clamped: anything not >= 0, NaN included, becomes 0; above 1 becomes 1) and/or the
    // detail line of the job. Absent values leave the stored ones; an unknown id changes nothing.
    void update(QUuid id, std::optional<double> progress, std::optional<QString> detail) override;

    // Ends an external job: forgets its cancel hook, sets its state (progress 1 for completed), its error
    // text when one is given, and finishedAt now. A job that has already ended (cancelled through cancel()
    // meanwhile, for example) keeps its state and times; an unknown id changes nothing.
    void finish(const QUuid& id, JobState state, std::optional<QString> error = std::nullopt);

    // Cancels one job: its body's task is asked to stop, its cancel hook is called, and an active job is
    // marked cancelled (finishedAt only when it had started). A finished or unknown job is not changed.
    void cancel(const QUuid& id);

    // Cancels everything (the application's quit handling): every body asked to stop, every hook called,
    // every active job cancelled with finishedAt now, every lane waiter resumed (it ends without running
    // its body) and every lane freed.
    void cancelAll();

    // Removes every finished job, keeping the order of the active ones.
    void clearFinished();

    // The start gate: asked when a lane job is granted its lane and by refuseStart(); answers the reason a job of
    // the kind may not start now (another instance of the application is scanning that kind), none when it may.
    // One gate at a time; `owner` identifies it, so only its owner's clearStartGate() removes it.
    using StartGate = std::function<std::optional<QString>(JobKind)>;
    void setStartGate(const void* owner, StartGate gate);
    void clearStartGate(const void* owner);

    // For stores that drive their own jobs, before beginExternalJob(): when the gate refuses the kind, lists a job
    // titled `title` that failed with the gate's reason and returns true; the caller then starts nothing.
    bool refuseStart(JobKind kind, const QString& title);

    // Lane inspection (for tests and diagnostics).
    bool isLaneBusy(JobKind kind) const { return laneOwner_.count(kind) != 0; }
    std::size_t laneWaiterCount(JobKind kind) const;

signals:
    // Emitted after every change of jobs().
    void jobsChanged();

private:
    using RunPtr = std::shared_ptr<jobs_detail::RunRecord>;

    struct LaneAwaiter {
        JobCenter* center;
        RunPtr run;
        bool await_ready() const { return center->tryTakeLane(*run); }
        void await_suspend(std::coroutine_handle<> h) const { center->enqueueWaiter(run, h); }
        void await_resume() const noexcept {}
    };

    Job* find(const QUuid& id);
    void insertJob(Job job);
    void pruneFinished();
    RunPtr registerRun(JobKind kind, QString title);
    bool tryTakeLane(jobs_detail::RunRecord& run);
    void enqueueWaiter(const RunPtr& run, std::coroutine_handle<> h);
    void handOver(JobKind kind);
    void releaseLane(JobKind kind, const QUuid& runId);
    void wakeIdleLanes();
    bool startGrantedRun(jobs_detail::RunRecord& run);
    void attachBody(jobs_detail::RunRecord& run, CancelStatePtr bodyCancel);
    bool recordOutcome(jobs_detail::RunRecord& run, jobs_detail::BodyEnd end, const QString& error,
                       const std::optional<QString>& valueFailure = std::nullopt);

    const Clock& clock_;
    std::vector<Job> jobs_;         // newest first
    std::map<QUuid, RunPtr> runs_;  // runs from registration to outcome
    std::map<QUuid, std::function<void()>> externalCancels_;
    std::map<JobKind, QUuid> laneOwner_;                 // busy lanes and the run holding each
    std::map<JobKind, std::deque<RunPtr>> laneWaiters_;  // FIFO per kind, only non-empty lists
    const void* gateOwner_ = nullptr;
    StartGate gate_;
};

template <class T> Task<std::optional<T>> JobCenter::run(JobKind kind, QString title, JobBody<T> body)
{
    static_assert(!std::is_void_v<T>, "a job's body returns a value");
    RunPtr record = registerRun(kind, std::move(title));
    // Awaiters with owning members are named locals: g++ 12 mishandles such temporaries in co_await.
    LaneAwaiter laneWait{this, record};
    co_await laneWait;
    if (!startGrantedRun(*record)) co_return std::nullopt;

    auto sharedBody = std::make_shared<const JobBody<T>>(std::move(body));
    ProgressHandle handle(record->id, weak_from_this());
    TaskHandle<jobs_detail::BodyOutcome<T>> bodyTask = spawn(jobs_detail::runBodyOffMain<T>(sharedBody, handle));
    attachBody(*record, bodyTask.cancelState());
    jobs_detail::TaskEndAwaiter<jobs_detail::BodyOutcome<T>> bodyEnd{bodyTask};
    co_await bodyEnd;

    // From here to the end in one main-thread step: record, release the lane, resume the caller.
    std::optional<jobs_detail::BodyOutcome<T>> outcome = bodyTask.result();
    const jobs_detail::BodyEnd end = outcome ? outcome->end : jobs_detail::BodyEnd::failed;
    const QString error = outcome ? outcome->error : jobs_detail::describeUnknownFailure();
    using jobs_detail::jobFailureReason;
    std::optional<QString> valueFailure;
    if (end == jobs_detail::BodyEnd::value && outcome && outcome->value)
        valueFailure = jobFailureReason(*outcome->value);
    const bool keep = recordOutcome(*record, end, error, valueFailure);
    if (!keep || !outcome) co_return std::nullopt;
    co_return std::move(outcome->value);
}

}  // namespace tc
