#include "monitoring/jobs/job_center.h"

#include "core/l10n.h"
#include "platform/clock.h"
#include "platform/memory_release.h"
#include "platform/thread_pool.h"

#include <QTimer>

#include <algorithm>

namespace tc {

namespace {
// After the last job ends, before its memory is given back (its result is being stored meanwhile).
constexpr int kMemoryReleaseDelayMs = 2000;
}  // namespace

namespace jobs_detail {
QString describeUnknownFailure() { return L10n::string(QStringLiteral("jobs.error.unknown")); }
}  // namespace jobs_detail

JobCenter::JobCenter(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

JobCenter::~JobCenter() = default;

std::shared_ptr<JobCenter> JobCenter::create(const Clock& clock) { return std::make_shared<JobCenter>(clock); }

JobCenter& JobCenter::shared()
{
    // Never released: runs and progress reports may refer to it until the process ends.
    static std::shared_ptr<JobCenter>* instance = new std::shared_ptr<JobCenter>(create(Clock::system()));
    return **instance;
}

Job* JobCenter::find(const QUuid& id)
{
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.id == id; });
    return it == jobs_.end() ? nullptr : &*it;
}

std::optional<Job> JobCenter::job(const QUuid& id) const
{
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.id == id; });
    if (it == jobs_.end()) return std::nullopt;
    return *it;
}

std::optional<JobState> JobCenter::state(const QUuid& id) const
{
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.id == id; });
    if (it == jobs_.end()) return std::nullopt;
    return it->state;
}

bool JobCenter::hasActiveJobs() const
{
    return std::any_of(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.isActive(); });
}

bool JobCenter::hasActiveJob(JobKind kind) const
{
    return std::any_of(jobs_.begin(), jobs_.end(), [kind](const Job& j) { return j.kind == kind && j.isActive(); });
}

std::size_t JobCenter::laneWaiterCount(JobKind kind) const
{
    auto it = laneWaiters_.find(kind);
    return it == laneWaiters_.end() ? 0 : it->second.size();
}

void JobCenter::insertJob(Job job)
{
    jobs_.insert(jobs_.begin(), std::move(job));
    pruneFinished();
}

void JobCenter::pruneFinished()
{
    std::vector<QUuid> finished;
    for (const Job& j : jobs_)
        if (!j.isActive()) finished.push_back(j.id);
    if (finished.size() <= std::size_t(maxFinishedKept)) return;
    std::vector<QUuid> drop(finished.begin() + maxFinishedKept, finished.end());
    std::sort(drop.begin(), drop.end());
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                               [&](const Job& j) { return std::binary_search(drop.begin(), drop.end(), j.id); }),
                jobs_.end());
}

void JobCenter::setStartGate(const void* owner, StartGate gate)
{
    gateOwner_ = owner;
    gate_ = std::move(gate);
}

void JobCenter::clearStartGate(const void* owner)
{
    if (owner != gateOwner_) return;
    gateOwner_ = nullptr;
    gate_ = {};
}

bool JobCenter::refuseStart(JobKind kind, const QString& title)
{
    std::optional<QString> refusal = gate_ ? gate_(kind) : std::nullopt;
    if (!refusal) return false;
    Job job;
    job.id = QUuid::createUuid();
    job.kind = kind;
    job.title = title;
    job.state = JobState::failed;
    job.error = std::move(refusal);
    job.createdAt = clock_.now();
    job.finishedAt = job.createdAt;
    jobs_.insert(jobs_.begin(), std::move(job));
    pruneFinished();
    emit jobsChanged();
    return true;
}

QUuid JobCenter::beginExternalJob(JobKind kind, const QString& title, std::function<void()> cancelHook)
{
    Job job;
    job.id = QUuid::createUuid();
    job.kind = kind;
    job.title = title;
    job.state = JobState::running;
    job.createdAt = clock_.now();
    job.startedAt = job.createdAt;
    const QUuid id = job.id;
    jobs_.insert(jobs_.begin(), std::move(job));
    externalCancels_[id] = std::move(cancelHook);
    pruneFinished();
    emit jobsChanged();
    return id;
}

void JobCenter::update(QUuid id, std::optional<double> progress, std::optional<QString> detail)
{
    Job* j = find(id);
    if (!j) return;
    if (progress) {
        double p = *progress;
        if (!(p >= 0.0)) p = 0.0;
        if (p > 1.0) p = 1.0;
        j->progress = p;
    }
    if (detail) j->detail = std::move(*detail);
    emit jobsChanged();
}

void JobCenter::finish(const QUuid& id, JobState state, std::optional<QString> error)
{
    externalCancels_.erase(id);
    Job* j = find(id);
    if (!j || !j->isActive()) return;
    j->state = state;
    if (error) j->error = std::move(error);
    if (state == JobState::completed) j->progress = 1.0;
    j->finishedAt = clock_.now();
    emit jobsChanged();
}

void JobCenter::cancel(const QUuid& id)
{
    if (auto it = runs_.find(id); it != runs_.end()) {
        RunPtr run = it->second;
        run->cancelled = true;
        if (run->bodyCancel) run->bodyCancel->cancel();
    }
    if (auto it = externalCancels_.find(id); it != externalCancels_.end()) {
        std::function<void()> hook = it->second;
        if (hook) hook();
    }
    externalCancels_.erase(id);
    bool changed = false;
    if (Job* j = find(id); j && j->isActive()) {
        j->state = JobState::cancelled;
        if (j->startedAt) j->finishedAt = clock_.now();
        changed = true;
    }
    wakeIdleLanes();
    if (changed) emit jobsChanged();
}

void JobCenter::cancelAll()
{
    for (auto& [id, run] : runs_) {
        run->cancelled = true;
        if (run->bodyCancel) run->bodyCancel->cancel();
    }
    const auto hooks = externalCancels_;
    for (const auto& [id, hook] : hooks)
        if (hook) hook();
    externalCancels_.clear();
    const QDateTime now = clock_.now();
    for (Job& j : jobs_) {
        if (!j.isActive()) continue;
        j.state = JobState::cancelled;
        j.finishedAt = now;
    }
    auto waiters = std::move(laneWaiters_);
    laneWaiters_.clear();
    for (auto& [kind, list] : waiters) {
        for (RunPtr& run : list) {
            const std::coroutine_handle<> h = std::exchange(run->waiter, {});
            if (h) MainExecutor::post([h] { h.resume(); });
        }
    }
    laneOwner_.clear();
    emit jobsChanged();
}

void JobCenter::clearFinished()
{
    const auto before = jobs_.size();
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.isActive(); }), jobs_.end());
    if (jobs_.size() != before) emit jobsChanged();
}

JobCenter::RunPtr JobCenter::registerRun(JobKind kind, QString title)
{
    Job job;
    job.id = QUuid::createUuid();
    job.kind = kind;
    job.title = std::move(title);
    job.state = JobState::queued;
    job.createdAt = clock_.now();
    auto run = std::make_shared<jobs_detail::RunRecord>();
    run->id = job.id;
    run->kind = kind;
    runs_[run->id] = run;
    insertJob(std::move(job));
    emit jobsChanged();
    return run;
}

bool JobCenter::tryTakeLane(jobs_detail::RunRecord& run)
{
    if (laneOwner_.count(run.kind) != 0) return false;
    laneOwner_[run.kind] = run.id;
    return true;
}

void JobCenter::enqueueWaiter(const RunPtr& run, std::coroutine_handle<> h)
{
    run->waiter = h;
    laneWaiters_[run->kind].push_back(run);
}

void JobCenter::handOver(JobKind kind)
{
    auto it = laneWaiters_.find(kind);
    if (it == laneWaiters_.end()) return;
    RunPtr next = it->second.front();
    it->second.pop_front();
    if (it->second.empty()) laneWaiters_.erase(it);
    laneOwner_[kind] = next->id;
    const std::coroutine_handle<> h = std::exchange(next->waiter, {});
    if (h) MainExecutor::post([h] { h.resume(); });
}

void JobCenter::releaseLane(JobKind kind, const QUuid& runId)
{
    auto owner = laneOwner_.find(kind);
    if (owner == laneOwner_.end() || owner->second != runId) return;  // not (or no longer) the owner
    if (laneWaiters_.count(kind) != 0) {
        handOver(kind);
    } else {
        laneOwner_.erase(owner);
    }
}

void JobCenter::wakeIdleLanes()
{
    for (JobKind kind : kAllJobKinds) {
        if (laneWaiters_.count(kind) == 0) continue;
        auto owner = laneOwner_.find(kind);
        // An owner that is still registered (waiting to start or running its body) keeps the lane; it
        // passes it on itself when it ends.
        if (owner != laneOwner_.end() && runs_.count(owner->second) != 0) continue;
        handOver(kind);
    }
}

bool JobCenter::startGrantedRun(jobs_detail::RunRecord& run)
{
    if (run.cancelled || state(run.id) == JobState::cancelled) {
        run.cancelled = true;
        runs_.erase(run.id);
        releaseLane(run.kind, run.id);
        return false;
    }
    if (std::optional<QString> refusal = gate_ ? gate_(run.kind) : std::nullopt) {
        runs_.erase(run.id);
        if (Job* j = find(run.id)) {
            j->state = JobState::failed;
            j->error = std::move(refusal);
            j->finishedAt = clock_.now();
        }
        releaseLane(run.kind, run.id);
        emit jobsChanged();
        return false;
    }
    if (Job* j = find(run.id)) {
        j->state = JobState::running;
        j->startedAt = clock_.now();
        emit jobsChanged();
    }
    return true;
}

void JobCenter::attachBody(jobs_detail::RunRecord& run, CancelStatePtr bodyCancel)
{
    run.bodyCancel = std::move(bodyCancel);
    // A cancel that came between the grant and now still reaches the body.
    if (run.cancelled && run.bodyCancel) run.bodyCancel->cancel();
}

bool JobCenter::recordOutcome(jobs_detail::RunRecord& run, jobs_detail::BodyEnd end, const QString& error,
                              const std::optional<QString>& valueFailure)
{
    using jobs_detail::BodyEnd;
    run.bodyCancel.reset();
    runs_.erase(run.id);
    Job* j = find(run.id);
    const QDateTime now = clock_.now();
    bool keep = false;
    if (end == BodyEnd::cancelled || run.cancelled || (j && j->state == JobState::cancelled)) {
        if (j) {
            j->state = JobState::cancelled;
            j->finishedAt = now;
        }
    } else if (end == BodyEnd::failed) {
        if (j) {
            j->state = JobState::failed;
            j->error = error;
            j->finishedAt = now;
        }
    } else if (valueFailure) {
        // The body ran to its end but what it returns holds failures: the job failed, its value still counts.
        if (j) {
            j->state = JobState::failed;
            j->error = *valueFailure;
            j->finishedAt = now;
        }
        keep = true;
    } else {
        if (j) {
            j->state = JobState::completed;
            j->progress = 1.0;
            j->finishedAt = now;
        }
        keep = true;
    }
    releaseLane(run.kind, run.id);
    if (j) emit jobsChanged();
    // Once the last job has ended and its result has been taken in, what the scans' threads freed goes back to the
    // system instead of staying in their allocator arenas.
    if (!hasActiveJobs()) {
        QTimer::singleShot(kMemoryReleaseDelayMs, this, [this] {
            if (!hasActiveJobs()) dispatchGlobal(QoS::background, [] { releaseFreeMemory(); });
        });
    }
    return keep;
}

}  // namespace tc
