#pragma once

// Plumbing of JobCenter::run: how a body is called on a worker thread and how a run waits for its lane
// and for its body's task. Not for use outside the job centre.

#include "monitoring/jobs/job.h"
#include "monitoring/jobs/job_errors.h"
#include "platform/async.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace tc {

// A job's body: runs once on a worker thread at utility priority with the job's progress handle and a
// probe that turns true once the job is cancelled. Returns the job's value, or throws JobCancelledError
// (the job ends cancelled) or any other exception (the job ends failed with its description).
template <class T> using JobBody = std::function<T(const ProgressHandle&, const CancelProbe&)>;

namespace jobs_detail {

// The centre's record of one JobCenter::run, from registration until its outcome is recorded.
struct RunRecord {
    QUuid id;
    JobKind kind = JobKind::other;
    bool cancelled = false;          // set by cancel / cancelAll; survives clearFinished
    CancelStatePtr bodyCancel;       // the body's task, while it runs
    std::coroutine_handle<> waiter;  // the run while it waits for its lane
};

enum class BodyEnd { value, cancelled, failed };

template <class T> struct BodyOutcome {
    BodyEnd end = BodyEnd::failed;
    std::optional<T> value;
    QString error;
};

// "The job failed with an unknown error." in the interface language: the jobs screen shows it.
QString describeUnknownFailure();

// Why a job whose body returned a value still failed, for values that carry their own failures (a receipt with
// items that could not be processed, a scan that could not read the folder it was asked to measure): such a type
// declares `std::optional<QString> jobFailureReason(const Type&)` beside it, found by argument-dependent lookup.
// Every other value: none, the job completed.
template <class T> std::optional<QString> jobFailureReason(const T&) { return std::nullopt; }

// Calls the body and turns every way it can end into an outcome; no exception leaves the worker thread.
template <class T>
BodyOutcome<T> invokeBody(const JobBody<T>& body, const ProgressHandle& handle, const CancelProbe& probe)
{
    BodyOutcome<T> out;
    try {
        out.value.emplace(body(handle, probe));
        out.end = BodyEnd::value;
    } catch (const JobCancelledError&) {
        out.end = BodyEnd::cancelled;
    } catch (const JobError& e) {
        out.end = BodyEnd::failed;
        out.error = e.description();
    } catch (const std::exception& e) {
        out.end = BodyEnd::failed;
        out.error = QString::fromUtf8(e.what());
    } catch (...) {
        out.end = BodyEnd::failed;
        out.error = describeUnknownFailure();
    }
    return out;
}

// The body's own task: runs the body on the utility pool; cancelling this task sets the probe's token.
template <class T> Task<BodyOutcome<T>> runBodyOffMain(std::shared_ptr<const JobBody<T>> body, ProgressHandle handle)
{
    // The work and the awaiter are named locals: g++ 12 destroys owning temporaries of a co_await
    // expression twice.
    auto work = [body, handle](const CancelProbe& probe) { return invokeBody<T>(*body, handle, probe); };
    auto offMain = runOffMainCancellable(QoS::utility, std::move(work));
    BodyOutcome<T> out = co_await offMain;
    co_return out;
}

// co_await: resumes (on a later main-thread turn) once the spawned task has ended.
template <class T> struct TaskEndAwaiter {
    TaskHandle<T> handle;
    bool await_ready() const { return handle.isDone(); }
    void await_suspend(std::coroutine_handle<> h) const
    {
        handle.onFinished([h] { MainExecutor::post([h] { h.resume(); }); });
    }
    void await_resume() const noexcept {}
};

}  // namespace jobs_detail
}  // namespace tc
