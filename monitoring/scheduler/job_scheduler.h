#pragma once

// The job scheduler: starts the storage-growth, duplicate and leftover scans on launch (at most once in
// 7 days), on their repeat intervals (checked every 60 s while the application runs) and in the headless
// run started by the background agent. The schedules live in user defaults under "jobs.schedules.v1" as
// JSON bytes, shared with the headless process: they are re-read when another process changed them,
// before each due pass and before each save.
//
// Main thread only. The work itself belongs to the stores (ScheduledTaskRunning) and the job centre.
//
// Beyond the plain schedule rules:
//  - A task whose kind still has an active job is not started again by the due rule or at launch
//    ("Scheduler: skip <kind> — still running").
//  - The window and the timer's headless run never scan one kind at once: while a kind's run is pending or
//    a job of its kind is active, the scheduler holds that kind's lock file ("scan-<kind>.lock" in the lock
//    folder); a task whose lock another process holds is not started nor stamped
//    ("Scheduler: skip <kind> — scanned by another instance") and stays due.
//  - When the job a started task registered ends cancelled or failed, the task gets its previous
//    lastRun back, so a failed scan does not count as a run.
//  - A stored schedule that cannot be read is skipped on its own (WARNING) and the stored value (also one
//    of another type) is copied to "jobs.schedules.v1.backup" before the first save that would drop it;
//    when that copy fails the save is not made.
//  - The background agent is installed and removed off the main thread, in request order; a failed
//    install turns the setting back off.

#include "monitoring/scheduler/systemd_user_agent.h"
#include "monitoring/scheduler/schedule_types.h"
#include "platform/process_lock.h"
#include "platform/defaults_backup.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

class Clock;
class SchedulerFullDiskAccess;
class JobCenter;
class ScheduledTaskRunning;
class SerialQueue;
class TesmirLogger;
class UserDefaults;

class JobScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStoreKey = "jobs.schedules.v1";
    static constexpr const char* kBackupKey = "jobs.schedules.v1.backup";
    static constexpr const char* kBackgroundKey = "jobs.backgroundWhenClosed";
    static constexpr std::chrono::seconds kTimerInterval{60};
    static constexpr double kLaunchCadenceSeconds = 604800.0;
    static constexpr std::chrono::seconds kWakeCheckInterval{3};
    static constexpr std::chrono::seconds kWakeDeadline{180};
    // A started run whose job has not appeared by then is no longer watched.
    static constexpr std::chrono::seconds kPendingRunExpiry{600};

    // Everything the scheduler uses; each must outlive it.
    struct Services {
        UserDefaults& defaults;
        Clock& clock;
        TesmirLogger& logger;
        JobCenter& jobs;
        ScheduledTaskRunning& tasks;
        SchedulerFullDiskAccess& fullDiskAccess;
        LaunchAgent& agent;
        // The executable the background agent starts (read at each install); empty when unknown.
        std::function<QString()> executablePath;
        // The folder of the kinds' lock files, shared with the other process; empty: no locks are taken.
        QString lockFolder{};
    };

    // Loads the schedules and reads "jobs.backgroundWhenClosed" once. Starts no timer and touches no agent.
    explicit JobScheduler(Services services, QObject* parent = nullptr);
    ~JobScheduler() override;

    // The scheduler of the application, made on first use and never released.
    static JobScheduler& shared();
    // The runner of the stores' tasks that shared() uses. The stores live above this layer, so the program
    // entry supplies it before the first use of shared(); without one the tasks only log that no store runs
    // them. `runner` is never released.
    static void provideSharedTaskRunner(ScheduledTaskRunning* runner);

    // Kinds with a stored or edited schedule.
    const ScheduleMap& configs() const { return configs_; }
    // The kind's entry, or its default schedule.
    TaskScheduleConfig config(ScheduledTaskKind kind) const;
    // The later of the schedule's lastRun and the store's last scan date; none when both are absent.
    std::optional<QDateTime> effectiveLastRun(ScheduledTaskKind kind) const;
    // When the kind's store last completed a scan (not the schedule's lastRun); none when it has no date.
    std::optional<QDateTime> lastScanDate(ScheduledTaskKind kind) const;
    // When the task is next due by interval: (effective last run, or now) plus the interval; none for off.
    std::optional<QDateTime> nextRun(ScheduledTaskKind kind) const;

    void setRunOnLaunch(ScheduledTaskKind kind, bool enabled);
    void setInterval(ScheduledTaskKind kind, ScheduleInterval interval);

    // Window runs only, once: the run-on-launch pass, the 60 s timer, and bringing the background agent in
    // line with the setting. A second call does nothing.
    void start();
    bool isStarted() const { return started_; }

    // One pass of the due rule (the timer's work): starts every due task.
    void runDueTasks();
    // Starts the kind's work now and stamps its lastRun. A kind whose work could not be started, or whose
    // lock another process holds, is not stamped (false).
    bool runNow(ScheduledTaskKind kind);

    bool backgroundWhenClosed() const { return backgroundWhenClosed_; }
    // Stores the setting, then installs (true) or removes (false) the agent off the main thread; also when
    // the value did not change.
    void setBackgroundWhenClosed(bool enabled);
    // Whether the background agent can be installed here, with the reason when not.
    AgentAvailability backgroundAvailability() const;
    // True while an install or removal has not reported back.
    bool isAgentWorkPending() const { return agentWorkPending_ > 0; }

    // The headless run: starts every task due by interval, logs "Background wake fired <n> task(s)" (the
    // tasks actually started), then
    // calls `terminate` at once when nothing was started, otherwise at the first 3 s check that finds no
    // active job or at the first check at or after 180 s.
    void runBackgroundWake(std::function<void()> terminate);

    // Re-reads the stored schedules (also done before each pass and each save).
    void load();
    // Stores the schedules; an encoding failure stores nothing.
    void save();

signals:
    void configsChanged();
    void backgroundWhenClosedChanged(bool enabled);
    // An install or removal of the background agent has reported back.
    void agentWorkFinished();

private:
    struct PendingRun {
        ScheduledTaskKind kind;
        QDateTime since;                    // the runNow time; the job registers at or after it
        std::optional<QDateTime> previous;  // lastRun before the stamp
        QDateTime stamp;
        std::optional<QUuid> jobId;
    };

    bool mayRun(ScheduledTaskKind kind);
    bool isDue(ScheduledTaskKind kind, const QDateTime& now);
    bool stillRunning(ScheduledTaskKind kind) const;
    void updateEntry(ScheduledTaskKind kind, const std::function<void(TaskScheduleConfig&)>& change);
    void scheduleTimer();
    void scheduleWakeCheck(QDateTime deadline, std::shared_ptr<std::function<void()>> terminate);
    void watchPendingRuns();
    void restoreLastRun(const PendingRun& run);
    void requestAgent(bool install);
    void finishAgentWork(quint64 generation, bool install, const AgentOutcome& outcome);
    void alignAgent();
    bool holdKindLock(ScheduledTaskKind kind);
    void alignKindLocks();

    Services s_;
    ScheduleMap configs_;
    bool backgroundWhenClosed_ = false;
    bool started_ = false;
    quint64 timerId_ = 0;
    quint64 wakeTimerId_ = 0;
    std::optional<QByteArray> lastStoredBytes_;     // what the last load read or the last save wrote
    std::optional<KeptStoredValue> pendingBackup_;  // stored value that the next save would lose
    std::vector<PendingRun> pendingRuns_;
    std::map<ScheduledTaskKind, ProcessLock> kindLocks_;  // held ones only
    quint64 agentGeneration_ = 0;
    int agentWorkPending_ = 0;
    std::unique_ptr<SerialQueue> agentQueue_;
};

}  // namespace tc
