#include "monitoring/scheduler/job_scheduler.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "monitoring/jobs/job_center.h"
#include "monitoring/scheduler/scheduler_services.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "storage/tool_environment.h"
#include "platform/process.h"

#include <QFileInfo>

#include <algorithm>

namespace tc {

namespace {

const QString kStoreKeyText = QString::fromLatin1(JobScheduler::kStoreKey);

double secondsBetween(const QDateTime& later, const QDateTime& earlier)
{
    return fmt::toReferenceSeconds(later) - fmt::toReferenceSeconds(earlier);
}

}  // namespace

JobScheduler::JobScheduler(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)),
      agentQueue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmir.scheduler.agent"), QoS::utility))
{
    load();
    backgroundWhenClosed_ = s_.defaults.boolValue(QString::fromLatin1(kBackgroundKey)).value_or(false);
    connect(&s_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == kStoreKeyText) load();
    });
    connect(&s_.jobs, &JobCenter::jobsChanged, this, &JobScheduler::watchPendingRuns);
    // Scans started from the screens ask the same lock as the scheduled runs: a kind that another instance (the
    // timer's run, or a second window) is scanning does not start here.
    if (!s_.lockFolder.isEmpty()) {
        s_.jobs.setStartGate(this, [this](JobKind job) -> std::optional<QString> {
            for (ScheduledTaskKind kind : kAllScheduledTaskKinds) {
                if (jobKindFor(kind) == job && !holdKindLock(kind)) {
                    s_.logger.info(LogCategory::scan, QStringLiteral("Scheduler: ") + rawValue(kind) +
                                                          QStringLiteral(" not started — scanned by another instance"));
                    return L10n::string(QStringLiteral("jobs.error.scannedElsewhere"));
                }
            }
            return std::nullopt;
        });
    }
}

JobScheduler::~JobScheduler()
{
    s_.jobs.clearStartGate(this);
    if (timerId_) s_.clock.cancelScheduled(timerId_);
    if (wakeTimerId_) s_.clock.cancelScheduled(wakeTimerId_);
    agentQueue_.reset();  // finishes queued agent work; its reports find the scheduler gone
}

namespace {
ScheduledTaskRunning*& providedTaskRunner()
{
    static ScheduledTaskRunning* runner = nullptr;
    return runner;
}
}  // namespace

void JobScheduler::provideSharedTaskRunner(ScheduledTaskRunning* runner) { providedTaskRunner() = runner; }

JobScheduler& JobScheduler::shared()
{
    static JobScheduler* instance = [] {
        const Paths& paths = Paths::system();
        TesmirLogger& logger = TesmirLogger::shared();
        ScheduledTaskRunning* tasks = providedTaskRunner();
        if (!tasks) tasks = new UnwiredTaskRunner(logger);
        auto* fda = new PermissionsFullDiskAccess();
        // The timer's headless run reads the settings, logs and reports of the folders this window uses.
        LaunchAgent::Environment environment{{QStringLiteral("XDG_CONFIG_HOME"), paths.configHome()},
                                             {QStringLiteral("XDG_DATA_HOME"), paths.dataHome()},
                                             {QStringLiteral("XDG_CACHE_HOME"), paths.cacheHome()},
                                             {QStringLiteral("XDG_STATE_HOME"), paths.stateHome()}};
        // It also finds the tools' data where this window does (PIP_CACHE_DIR, GRADLE_USER_HOME, ...); a value
        // the unit file cannot carry is left out rather than stopping the whole service.
        for (const auto& [name, value] : ToolEnvironment::system().toolVariables())
            if (LaunchAgent::environmentAssignment(name, value)) environment.emplace_back(name, value);
        auto* agent = new LaunchAgent(paths.systemdUserDir(), paths.runtimeDir(), systemCommandRunner(),
                                      QString::fromLatin1(kSchedulerAgentLabel), std::move(environment));
        // The lock files sit in the runtime folder, which both the window and the timer's service see.
        const QString lockFolder = paths.lockDir();
        Services services{UserDefaults::standard(),
                          Clock::system(),
                          logger,
                          JobCenter::shared(),
                          *tasks,
                          *fda,
                          *agent,
                          [] { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); },
                          lockFolder};
        return new JobScheduler(std::move(services));
    }();
    return *instance;
}

// --- schedules -------------------------------------------------------------------------------------

TaskScheduleConfig JobScheduler::config(ScheduledTaskKind kind) const
{
    auto it = configs_.find(kind);
    return it == configs_.end() ? defaultSchedule(kind) : it->second;
}

std::optional<QDateTime> JobScheduler::effectiveLastRun(ScheduledTaskKind kind) const
{
    const std::optional<QDateTime> own = config(kind).lastRun;
    const std::optional<QDateTime> store = s_.tasks.lastScanDate(kind);
    if (own && store) return std::max(*own, *store);
    return own ? own : store;
}

std::optional<QDateTime> JobScheduler::lastScanDate(ScheduledTaskKind kind) const
{
    return s_.tasks.lastScanDate(kind);
}

std::optional<QDateTime> JobScheduler::nextRun(ScheduledTaskKind kind) const
{
    const auto secs = seconds(config(kind).interval);
    if (!secs) return std::nullopt;
    const QDateTime base = effectiveLastRun(kind).value_or(s_.clock.now());
    return base.addMSecs(qint64(*secs * 1000.0));
}

void JobScheduler::load()
{
    const std::optional<QByteArray> stored = s_.defaults.dataValue(kStoreKeyText);
    // A value of another type reads as no bytes, but the next save would still replace it.
    const bool otherType = !stored && s_.defaults.contains(kStoreKeyText);
    if (stored == lastStoredBytes_ && !otherType) return;  // nothing new (also our own last write)
    lastStoredBytes_ = stored;
    ScheduleMap loaded;
    pendingBackup_.reset();
    if (otherType) {
        s_.logger.warning(LogCategory::scan, QStringLiteral("Scheduler: stored schedules could not be read"));
        pendingBackup_ = keepStoredValue(s_.defaults, kStoreKeyText);
    }
    if (stored) {
        DecodedSchedules decoded = decodeSchedules(*stored);
        if (decoded.unreadable) {
            s_.logger.warning(LogCategory::scan, QStringLiteral("Scheduler: stored schedules could not be read"));
        }
        for (const QString& kind : decoded.failedKinds) {
            s_.logger.warning(LogCategory::scan, QStringLiteral("Scheduler: stored schedule could not be read"),
                              LogMetadata{{QStringLiteral("kind"), kind}});
        }
        if (decoded.losesStoredData()) pendingBackup_ = KeptStoredValue{*stored, QJsonValue()};
        loaded = std::move(decoded.configs);
    }
    if (loaded != configs_) {
        configs_ = std::move(loaded);
        emit configsChanged();
    }
}

void JobScheduler::save()
{
    const std::optional<QByteArray> encoded = encodeSchedules(configs_);
    if (!encoded) return;
    if (pendingBackup_) {
        if (!writeKeptValue(s_.defaults, QString::fromLatin1(kBackupKey), *pendingBackup_)) {
            s_.logger.error(
                LogCategory::scan,
                QStringLiteral(
                    "Scheduler: schedules not saved: the unreadable stored schedules could not be backed up"),
                std::nullopt, LogMetadata{{QStringLiteral("key"), QString::fromLatin1(kBackupKey)}});
            return;
        }
        s_.logger.info(LogCategory::scan, QStringLiteral("Scheduler: unreadable stored schedules copied to ") +
                                              QString::fromLatin1(kBackupKey));
        pendingBackup_.reset();
    }
    lastStoredBytes_ = *encoded;
    s_.defaults.setData(kStoreKeyText, *encoded);
}

void JobScheduler::updateEntry(ScheduledTaskKind kind, const std::function<void(TaskScheduleConfig&)>& change)
{
    load();  // another process may have stamped a run since
    TaskScheduleConfig c = config(kind);
    change(c);
    configs_[kind] = c;
    save();
    emit configsChanged();
}

void JobScheduler::setRunOnLaunch(ScheduledTaskKind kind, bool enabled)
{
    updateEntry(kind, [enabled](TaskScheduleConfig& c) { c.runOnLaunch = enabled; });
}

void JobScheduler::setInterval(ScheduledTaskKind kind, ScheduleInterval interval)
{
    updateEntry(kind, [interval](TaskScheduleConfig& c) { c.interval = interval; });
}

// --- running tasks ---------------------------------------------------------------------------------

bool JobScheduler::mayRun(ScheduledTaskKind kind)
{
    return !needsFullDiskAccess(kind) || s_.fullDiskAccess.hasFullDiskAccess();
}

bool JobScheduler::stillRunning(ScheduledTaskKind kind) const
{
    if (!s_.jobs.hasActiveJob(jobKindFor(kind))) return false;
    s_.logger.info(LogCategory::scan,
                   QStringLiteral("Scheduler: skip ") + rawValue(kind) + QStringLiteral(" — still running"));
    return true;
}

bool JobScheduler::isDue(ScheduledTaskKind kind, const QDateTime& now)
{
    const auto secs = seconds(config(kind).interval);
    if (!secs) return false;
    if (!mayRun(kind)) return false;
    const auto last = effectiveLastRun(kind);
    if (last && *secs > secondsBetween(now, *last)) return false;
    return true;
}

void JobScheduler::start()
{
    if (started_) return;
    started_ = true;
    load();
    const QDateTime now = s_.clock.now();
    for (ScheduledTaskKind kind : kAllScheduledTaskKinds) {
        const TaskScheduleConfig c = config(kind);
        const bool allowed = mayRun(kind);  // asks (and caches) the Full Disk Access probe for leftovers
        const auto last = effectiveLastRun(kind);
        if (!c.runOnLaunch) continue;
        if (!allowed) {
            s_.logger.info(LogCategory::scan, QStringLiteral("Scheduler: skip run-on-launch ") + rawValue(kind) +
                                                  QStringLiteral(" — the files cannot be read"));
            continue;
        }
        if (last && secondsBetween(now, *last) < kLaunchCadenceSeconds) {
            s_.logger.info(LogCategory::scan, QStringLiteral("Scheduler: skip run-on-launch ") + rawValue(kind) +
                                                  QStringLiteral(" — ran within cadence"));
            continue;
        }
        if (stillRunning(kind)) continue;
        s_.logger.info(LogCategory::scan, QStringLiteral("Scheduler: run-on-launch ") + rawValue(kind));
        runNow(kind);
    }
    scheduleTimer();
    alignAgent();
}

void JobScheduler::scheduleTimer()
{
    QPointer<JobScheduler> self(this);
    timerId_ = s_.clock.schedule(kTimerInterval, [self] {
        if (!self) return;
        self->scheduleTimer();
        self->runDueTasks();
    });
}

void JobScheduler::runDueTasks()
{
    watchPendingRuns();  // lets runs whose job never appeared expire
    load();
    const QDateTime now = s_.clock.now();
    for (ScheduledTaskKind kind : kAllScheduledTaskKinds) {
        if (!isDue(kind, now)) continue;
        if (stillRunning(kind)) continue;
        s_.logger.info(LogCategory::scan, QStringLiteral("Scheduler: scheduled run ") + rawValue(kind));
        runNow(kind);
    }
}

bool JobScheduler::runNow(ScheduledTaskKind kind)
{
    const QDateTime now = s_.clock.now();
    load();
    PendingRun pending{kind, now, config(kind).lastRun, now, std::nullopt};
    if (!holdKindLock(kind)) {
        s_.logger.info(LogCategory::scan, QStringLiteral("Scheduler: skip ") + rawValue(kind) +
                                              QStringLiteral(" — scanned by another instance"));
        return false;  // the task stays due
    }
    if (!s_.tasks.startTaskWork(kind)) {
        alignKindLocks();
        return false;  // nothing ran: the task stays due
    }
    pendingRuns_.push_back(pending);
    updateEntry(kind, [now](TaskScheduleConfig& c) { c.lastRun = now; });
    watchPendingRuns();
    return true;
}

void JobScheduler::watchPendingRuns()
{
    std::vector<PendingRun> toRestore;
    const std::vector<Job>& jobs = s_.jobs.jobs();
    auto claimed = [this](const QUuid& id) {
        return std::any_of(pendingRuns_.begin(), pendingRuns_.end(),
                           [&](const PendingRun& p) { return p.jobId && *p.jobId == id; });
    };
    const QDateTime now = s_.clock.now();
    for (auto it = pendingRuns_.begin(); it != pendingRuns_.end();) {
        if (!it->jobId) {
            // The oldest unclaimed job of the kind registered at or after the run.
            for (auto j = jobs.rbegin(); j != jobs.rend(); ++j) {
                if (j->kind == jobKindFor(it->kind) && j->createdAt >= it->since && !claimed(j->id)) {
                    it->jobId = j->id;
                    break;
                }
            }
        }
        if (!it->jobId) {
            if (secondsBetween(now, it->since) > double(kPendingRunExpiry.count())) {
                it = pendingRuns_.erase(it);  // its job never appeared
            } else {
                ++it;
            }
            continue;
        }
        const std::optional<JobState> state = s_.jobs.state(*it->jobId);
        if (state && isActive(*state)) {
            ++it;
            continue;
        }
        if (state == JobState::cancelled || state == JobState::failed) toRestore.push_back(*it);
        it = pendingRuns_.erase(it);  // ended (or no longer listed)
    }
    for (const PendingRun& run : toRestore) restoreLastRun(run);
    alignKindLocks();
}

bool JobScheduler::holdKindLock(ScheduledTaskKind kind)
{
    if (s_.lockFolder.isEmpty() || kindLocks_.count(kind) != 0) return true;
    ProcessLock lock =
        ProcessLock::tryTake(s_.lockFolder, QStringLiteral("scan-") + rawValue(kind) + QStringLiteral(".lock"));
    if (!lock.isHeld()) return false;
    kindLocks_.emplace(kind, std::move(lock));
    return true;
}

// Holds the lock of every kind that has a pending run or an active job here (a scan started from its own screen
// included, when the lock is free), and gives up the others.
void JobScheduler::alignKindLocks()
{
    if (s_.lockFolder.isEmpty()) return;
    for (ScheduledTaskKind kind : kAllScheduledTaskKinds) {
        const bool pending = std::any_of(pendingRuns_.begin(), pendingRuns_.end(),
                                         [kind](const PendingRun& p) { return p.kind == kind; });
        if (pending || s_.jobs.hasActiveJob(jobKindFor(kind))) {
            holdKindLock(kind);
        } else {
            kindLocks_.erase(kind);
        }
    }
}

void JobScheduler::restoreLastRun(const PendingRun& run)
{
    load();
    if (config(run.kind).lastRun != run.stamp) return;  // stamped again since; keep the newer stamp
    updateEntry(run.kind, [&run](TaskScheduleConfig& c) { c.lastRun = run.previous; });
    s_.logger.info(LogCategory::scan, QStringLiteral("Scheduler: ") + rawValue(run.kind) +
                                          QStringLiteral(" did not finish — last run restored"));
}

// --- headless run ----------------------------------------------------------------------------------

void JobScheduler::runBackgroundWake(std::function<void()> terminate)
{
    load();
    const QDateTime now = s_.clock.now();
    int count = 0;
    for (ScheduledTaskKind kind : kAllScheduledTaskKinds) {
        if (!isDue(kind, now)) continue;
        if (stillRunning(kind)) continue;
        if (runNow(kind)) ++count;
    }
    s_.logger.info(LogCategory::scan,
                   QStringLiteral("Background wake fired ") + QString::number(count) + QStringLiteral(" task(s)"));
    auto shared = std::make_shared<std::function<void()>>(std::move(terminate));
    if (count == 0) {
        if (*shared) (*shared)();
        return;
    }
    scheduleWakeCheck(s_.clock.now().addSecs(kWakeDeadline.count()), shared);
}

void JobScheduler::scheduleWakeCheck(QDateTime deadline, std::shared_ptr<std::function<void()>> terminate)
{
    QPointer<JobScheduler> self(this);
    wakeTimerId_ = s_.clock.schedule(kWakeCheckInterval, [self, deadline, terminate] {
        if (!self) return;
        self->wakeTimerId_ = 0;
        if (self->s_.jobs.hasActiveJobs() && self->s_.clock.now() < deadline) {
            self->scheduleWakeCheck(deadline, terminate);
            return;
        }
        if (*terminate) (*terminate)();
    });
}

// --- background agent ------------------------------------------------------------------------------

AgentAvailability JobScheduler::backgroundAvailability() const { return s_.agent.availability(); }

void JobScheduler::setBackgroundWhenClosed(bool enabled)
{
    const bool changed = backgroundWhenClosed_ != enabled;
    backgroundWhenClosed_ = enabled;
    s_.defaults.setBool(QString::fromLatin1(kBackgroundKey), enabled);
    if (changed) emit backgroundWhenClosedChanged(enabled);
    requestAgent(enabled);
}

void JobScheduler::requestAgent(bool install)
{
    const quint64 generation = ++agentGeneration_;
    ++agentWorkPending_;
    const QString executable = install && s_.executablePath ? s_.executablePath() : QString();
    LaunchAgent* agent = &s_.agent;
    QPointer<JobScheduler> self(this);
    agentQueue_->async([agent, executable, install, generation, self] {
        const AgentOutcome outcome = install ? agent->install(executable) : agent->remove();
        MainExecutor::post([self, generation, install, outcome] {
            if (self) self->finishAgentWork(generation, install, outcome);
        });
    });
}

void JobScheduler::finishAgentWork(quint64 generation, bool install, const AgentOutcome& outcome)
{
    --agentWorkPending_;
    const std::optional<ErrorInfo> error =
        outcome.ok ? std::nullopt : std::optional<ErrorInfo>(ErrorInfo{outcome.errorType, outcome.errorDescription});
    if (install) {
        if (outcome.ok) {
            s_.logger.info(LogCategory::scan, QStringLiteral("Background scheduler agent installed"));
        } else {
            s_.logger.error(LogCategory::scan, QStringLiteral("Failed to install background agent"), error);
            if (generation == agentGeneration_) {  // no later request overrides this one
                const bool changed = backgroundWhenClosed_;
                backgroundWhenClosed_ = false;
                s_.defaults.setBool(QString::fromLatin1(kBackgroundKey), false);
                if (changed) emit backgroundWhenClosedChanged(false);
            }
        }
    } else if (outcome.ok) {
        s_.logger.info(LogCategory::scan, QStringLiteral("Background scheduler agent removed"));
    } else {
        s_.logger.error(LogCategory::scan, QStringLiteral("Failed to remove background agent"), error);
    }
    emit agentWorkFinished();
}

void JobScheduler::alignAgent()
{
    if (!s_.agent.availability().available) return;  // nothing can be changed; the switch says why
    if (backgroundWhenClosed_) {
        const QString executable = s_.executablePath ? s_.executablePath() : QString();
        if (!s_.agent.isInstalledFor(executable)) requestAgent(true);
    } else if (s_.agent.hasUnitFiles()) {
        requestAgent(false);
    }
}

}  // namespace tc
