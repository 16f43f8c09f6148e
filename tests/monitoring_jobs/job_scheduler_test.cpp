#include "scheduler_fixture.h"

#include "core/format.h"
#include "core/l10n.h"

#include <atomic>

using namespace tc;
using namespace std::chrono_literals;
using K = ScheduledTaskKind;

namespace {

class JobSchedulerTest : public test::SchedulerFixture {};

TEST_F(JobSchedulerTest, StoredFormRoundTripsAndLeavesOutAbsentLastRun)
{
    JobScheduler& s = make();
    s.setInterval(K::duplicates, ScheduleInterval::daily);
    s.setRunOnLaunch(K::storageGrowth, true);
    const QJsonObject stored = storedSchedules();
    EXPECT_EQ(stored.keys(), QStringList({"duplicates", "storageGrowth"}));
    EXPECT_EQ(stored["duplicates"].toObject(), QJsonObject({{"runOnLaunch", false}, {"interval", "daily"}}));
    EXPECT_EQ(stored["storageGrowth"].toObject(), QJsonObject({{"runOnLaunch", true}, {"interval", "off"}}));

    s.runNow(K::duplicates);
    EXPECT_DOUBLE_EQ(storedSchedules()["duplicates"].toObject()["lastRun"].toDouble(),
                     fmt::toReferenceSeconds(clock.now()));
    JobScheduler again({defaults, clock, logger, *center, tasks, fda, agent, {}});
    EXPECT_EQ(again.configs(), s.configs());
    EXPECT_EQ(again.config(K::leftovers), defaultSchedule(K::leftovers));
    EXPECT_TRUE(again.config(K::leftovers).runOnLaunch);
}

TEST_F(JobSchedulerTest, DecodingIsStrictPerSchedule)
{
    struct Case {
        const char* name;
        const char* json;
        std::vector<K> loaded;
        QStringList failed;
        bool unreadable;
    };
    const std::vector<Case> cases = {
        {"valid with unknown key",
         R"({"diskScan":{"runOnLaunch":true,"interval":"daily"},"duplicates":{"runOnLaunch":true,"interval":"weekly","lastRun":0}})",
         {K::duplicates},
         {},
         false},
        {"missing interval",
         R"({"duplicates":{"runOnLaunch":true},"leftovers":{"runOnLaunch":false,"interval":"hourly"}})",
         {K::leftovers},
         {"duplicates"},
         false},
        {"unknown interval",
         R"({"storageGrowth":{"runOnLaunch":true,"interval":"monthly"}})",
         {},
         {"storageGrowth"},
         false},
        {"string lastRun",
         R"({"leftovers":{"runOnLaunch":true,"interval":"daily","lastRun":"x"}})",
         {},
         {"leftovers"},
         false},
        {"number runOnLaunch", R"({"leftovers":{"runOnLaunch":1,"interval":"daily"}})", {}, {"leftovers"}, false},
        {"not json", "nope", {}, {}, true},
        {"array", "[1]", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedSchedules d = decodeSchedules(c.json);
        std::vector<K> kinds;
        for (const auto& [k, cfg] : d.configs) kinds.push_back(k);
        EXPECT_EQ(kinds, c.loaded);
        EXPECT_EQ(d.failedKinds, c.failed);
        EXPECT_EQ(d.unreadable, c.unreadable);
    }
    const DecodedSchedules zero = decodeSchedules(cases[0].json);
    EXPECT_EQ(zero.configs.at(K::duplicates).lastRun, test::utc("2001-01-01T00:00:00Z"));
}

// One bad schedule no longer wipes the others, and the stored bytes are kept before they are replaced.
TEST_F(JobSchedulerTest, BadEntryIsSkippedLoggedAndBackedUpBeforeTheFirstSave)
{
    const QByteArray original =
        R"({"duplicates":{"runOnLaunch":true},"leftovers":{"runOnLaunch":false,"interval":"hourly"},"diskScan":{}})";
    storeSchedules(original);
    JobScheduler& s = make();
    EXPECT_EQ(s.config(K::leftovers).interval, ScheduleInterval::hourly);
    EXPECT_EQ(s.config(K::duplicates), defaultSchedule(K::duplicates));
    const auto warning = lastEntry("Scheduler: stored schedule could not be read");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->level, LogLevel::warning);
    EXPECT_EQ(warning->category, LogCategory::scan);
    EXPECT_EQ(warning->metadata, std::optional<LogMetadata>(LogMetadata{{"kind", "duplicates"}}));
    EXPECT_FALSE(defaults.contains(JobScheduler::kBackupKey));  // loading rewrites nothing

    s.setInterval(K::storageGrowth, ScheduleInterval::daily);
    EXPECT_EQ(defaults.dataValue(JobScheduler::kBackupKey), std::optional<QByteArray>(original));
    EXPECT_TRUE(
        messages(LogLevel::info).contains("Scheduler: unreadable stored schedules copied to jobs.schedules.v1.backup"));
    EXPECT_EQ(storedSchedules().keys(), QStringList({"leftovers", "storageGrowth"}));

    // The next save has nothing left to lose: the backup stays the original.
    s.setInterval(K::storageGrowth, ScheduleInterval::weekly);
    EXPECT_EQ(defaults.dataValue(JobScheduler::kBackupKey), std::optional<QByteArray>(original));
}

// A stored value of another type reads as no schedules but is kept before the first save replaces it; when
// it cannot be kept (too large to store again) the save is not made.
TEST_F(JobSchedulerTest, StoredValueOfAnotherTypeIsBackedUpOrLeftAlone)
{
    const QJsonValue text(QStringLiteral("not schedules"));
    defaults.setRaw(JobScheduler::kStoreKey, text);
    JobScheduler& s = make();
    EXPECT_EQ(s.config(K::leftovers), defaultSchedule(K::leftovers));
    EXPECT_TRUE(messages(LogLevel::warning).contains("Scheduler: stored schedules could not be read"));
    s.setInterval(K::storageGrowth, ScheduleInterval::daily);
    EXPECT_EQ(defaults.rawValue(JobScheduler::kBackupKey), text);
    EXPECT_EQ(storedSchedules().keys(), QStringList({"storageGrowth"}));

    const QString huge(int(UserDefaults::kMaxValueBytes) + 1024, QLatin1Char('h'));
    {
        QFile file(defaults.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{QString::fromLatin1(JobScheduler::kStoreKey), huge}}).toJson());
    }
    defaults.reload();
    s.setInterval(K::storageGrowth, ScheduleInterval::weekly);
    EXPECT_EQ(defaults.rawValue(JobScheduler::kStoreKey), QJsonValue(huge));
    EXPECT_FALSE(defaults.contains(JobScheduler::kBackupKey));
    EXPECT_TRUE(
        messages(LogLevel::error)
            .contains("Scheduler: schedules not saved: the unreadable stored schedules could not be backed up"));
}

TEST_F(JobSchedulerTest, DueRuleAtItsEdges)
{
    struct Case {
        const char* name;
        ScheduleInterval interval;
        std::optional<std::chrono::milliseconds> lastRunAgo;  // negative: in the future
        std::optional<std::chrono::milliseconds> storeDateAgo;
        bool fullDiskAccess;
        K kind;
        bool due;
    };
    const std::vector<Case> cases = {
        {"hourly exactly one interval", ScheduleInterval::hourly, 3600000ms, {}, true, K::storageGrowth, true},
        {"hourly half a second short", ScheduleInterval::hourly, 3599500ms, {}, true, K::storageGrowth, false},
        {"never run", ScheduleInterval::weekly, {}, {}, true, K::duplicates, true},
        {"off", ScheduleInterval::off, {}, {}, true, K::duplicates, false},
        {"last run in the future", ScheduleInterval::hourly, -600000ms, {}, true, K::storageGrowth, false},
        {"store scanned 10 minutes ago", ScheduleInterval::daily, {}, 600000ms, true, K::duplicates, false},
        {"store date older than own stamp", ScheduleInterval::daily, 90000000ms, 100000000ms, true, K::duplicates,
         true},
        {"leftovers without full disk access", ScheduleInterval::hourly, {}, {}, false, K::leftovers, false},
        {"leftovers with full disk access", ScheduleInterval::hourly, {}, {}, true, K::leftovers, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(JobScheduler::kStoreKey);
        tasks.started.clear();
        tasks.storeDates.clear();
        fda.granted = c.fullDiskAccess;
        std::optional<double> last;
        if (c.lastRunAgo) last = fmt::toReferenceSeconds(clock.now()) - double(c.lastRunAgo->count()) / 1000.0;
        storeSchedules(
            scheduleJson(rawValue(c.kind).toLatin1().constData(), rawValue(c.interval).toLatin1().constData(), last));
        if (c.storeDateAgo) tasks.storeDates[c.kind] = clock.now().addMSecs(-c.storeDateAgo->count());
        JobScheduler& s = make();
        s.runDueTasks();
        EXPECT_EQ(tasks.started, c.due ? std::vector<K>{c.kind} : std::vector<K>{});
    }
}

TEST_F(JobSchedulerTest, NextRunAndEffectiveLastRun)
{
    JobScheduler& s = make();
    EXPECT_EQ(s.nextRun(K::duplicates), std::nullopt);  // off
    s.setInterval(K::duplicates, ScheduleInterval::daily);
    EXPECT_EQ(s.nextRun(K::duplicates), clock.now().addSecs(86400));  // never run: now + interval
    const QDateTime scanned = clock.now().addSecs(-600);
    tasks.storeDates[K::duplicates] = scanned;
    EXPECT_EQ(s.effectiveLastRun(K::duplicates), scanned);
    EXPECT_EQ(s.nextRun(K::duplicates), scanned.addSecs(86400));

    s.setInterval(K::storageGrowth, ScheduleInterval::hourly);
    storeSchedules(scheduleJson("storageGrowth", "hourly", fmt::toReferenceSeconds(clock.now()) + 7200));
    s.load();
    EXPECT_GT(*s.nextRun(K::storageGrowth), clock.now().addSecs(3600));  // a future stamp waits longer
}

TEST_F(JobSchedulerTest, FirstLaunchRunsOnlyLeftoversAndTheTimerNothing)
{
    JobScheduler& s = make();
    s.start();
    EXPECT_EQ(tasks.started, std::vector<K>{K::leftovers});
    EXPECT_EQ(messages(), QStringList({"Scheduler: run-on-launch leftovers"}));
    EXPECT_TRUE(s.config(K::leftovers).lastRun.has_value());
    EXPECT_EQ(s.configs().count(K::duplicates), 0u);  // defaults are not written back

    const auto timers = clock.pendingTimers();
    s.start();  // second call: nothing
    EXPECT_EQ(clock.pendingTimers(), timers);
    EXPECT_EQ(messages().size(), 1);

    clock.advance(60s);
    clock.advance(60s);
    EXPECT_EQ(tasks.started.size(), 1u);
}

TEST_F(JobSchedulerTest, RunOnLaunchKeepsItsCadenceAndTheTimerCatchesUp)
{
    storeSchedules(R"({"storageGrowth":{"runOnLaunch":true,"interval":"hourly","lastRun":)" +
                   QByteArray::number(refSeconds(48h), 'f', 3) + "}}");
    fda.granted = false;
    JobScheduler& s = make();
    s.start();
    EXPECT_TRUE(tasks.started.empty());
    EXPECT_EQ(messages(), QStringList({"Scheduler: skip run-on-launch storageGrowth — ran within cadence",
                                       "Scheduler: skip run-on-launch leftovers — the files cannot be read"}));
    EXPECT_EQ(fda.probes, 1);
    clock.advance(59s);
    EXPECT_TRUE(tasks.started.empty());
    clock.advance(1s);
    EXPECT_EQ(tasks.started, std::vector<K>{K::storageGrowth});
    EXPECT_TRUE(messages().contains("Scheduler: scheduled run storageGrowth"));
}

TEST_F(JobSchedulerTest, RunNowTwiceStartsTwiceAndKeepsTheSecondStamp)
{
    JobScheduler& s = make();
    s.runNow(K::duplicates);
    clock.advance(5s);
    s.runNow(K::duplicates);
    EXPECT_EQ(tasks.started, std::vector<K>({K::duplicates, K::duplicates}));
    EXPECT_EQ(s.config(K::duplicates).lastRun, clock.now());
}

// A kind without a store here starts nothing: it is not stamped, so it is not skipped for a week.
TEST_F(JobSchedulerTest, TaskThatStartsNothingIsNotStamped)
{
    tasks.unwired = {K::leftovers, K::duplicates};
    JobScheduler& s = make();
    s.start();
    EXPECT_EQ(tasks.started, std::vector<K>{K::leftovers});
    EXPECT_FALSE(s.config(K::leftovers).lastRun);
    EXPECT_TRUE(storedSchedules().isEmpty());
    EXPECT_FALSE(s.runNow(K::duplicates));
    EXPECT_FALSE(s.config(K::duplicates).lastRun);

    // The stand-in runner of this build starts nothing.
    UnwiredTaskRunner unwired(logger);
    EXPECT_FALSE(unwired.startTaskWork(K::leftovers));
}

// A run whose job never appears is not watched for ever: a later job of the kind is not taken for it.
TEST_F(JobSchedulerTest, PendingRunWithoutAJobExpires)
{
    storeSchedules(scheduleJson("duplicates", "off", refSeconds(72h)));
    JobScheduler& s = make();
    EXPECT_TRUE(s.runNow(K::duplicates));
    const QDateTime stamp = clock.now();
    clock.advance(JobScheduler::kPendingRunExpiry + 60s);  // the 60 s timer is not running: nothing expires by itself
    s.runDueTasks();
    const QUuid later = center->beginExternalJob(JobKind::duplicates, "Finding duplicate files", {});
    center->finish(later, JobState::cancelled);
    EXPECT_EQ(s.config(K::duplicates).lastRun, stamp);
}

// The window and the timer's run never scan one kind at once. A kind whose lock another process holds is neither
// started nor stamped; this scheduler holds a kind's lock while its run is pending or a job of the kind is active.
TEST_F(JobSchedulerTest, AKindScannedByAnotherInstanceIsNotStarted)
{
    auto lockIsFree = [this] { return ProcessLock::tryTake(lockFolder(), "scan-duplicates.lock").isHeld(); };
    storeSchedules(scheduleJson("duplicates", "hourly", refSeconds(72h)));
    JobScheduler& s = make();
    {
        ProcessLock other = ProcessLock::tryTake(lockFolder(), "scan-duplicates.lock");
        ASSERT_TRUE(other.isHeld());
        EXPECT_FALSE(s.runNow(K::duplicates));
        s.runDueTasks();
        EXPECT_TRUE(tasks.started.empty());
        EXPECT_EQ(s.config(K::duplicates).lastRun, fmt::fromReferenceSeconds(refSeconds(72h)));
        EXPECT_EQ(messages().count("Scheduler: skip duplicates — scanned by another instance"), 2);
        EXPECT_TRUE(s.runNow(K::leftovers));  // other kinds are not held up
    }

    std::optional<QUuid> job;
    tasks.onStart = [&](K kind) {
        if (kind == K::duplicates) job = center->beginExternalJob(JobKind::duplicates, "Finding duplicate files", {});
    };
    s.runDueTasks();  // still due: runs now that the lock is free
    EXPECT_EQ(tasks.started, (std::vector<K>{K::leftovers, K::duplicates}));
    ASSERT_TRUE(job);
    EXPECT_FALSE(lockIsFree());
    center->finish(*job, JobState::completed);
    EXPECT_TRUE(lockIsFree());

    // A scan started from its own screen holds the lock as well.
    const QUuid screen = center->beginExternalJob(JobKind::duplicates, "Finding duplicate files", {});
    EXPECT_FALSE(lockIsFree());
    center->finish(screen, JobState::completed);
    EXPECT_TRUE(lockIsFree());
}

// Scans started from the screens ask the same lock: while another instance scans a kind, a store's scan of it is
// refused (listed failed with the reason) and a lane job of it never runs its body; once free, both start again.
TEST_F(JobSchedulerTest, ScreenScansOfAKindScannedByAnotherInstanceDoNotStart)
{
    const QString reason = L10n::string("jobs.error.scannedElsewhere");
    ASSERT_FALSE(reason.isEmpty());
    make();
    std::atomic<bool> bodyRan{false};
    auto growthJob = [&] {
        return spawn(
            center->run<bool>(JobKind::storageGrowth, "Scanning storage growth",
                              [&](const ProgressHandle&, const CancelProbe&) { return bodyRan.exchange(true), true; }));
    };
    {
        ProcessLock other = ProcessLock::tryTake(lockFolder(), "scan-duplicates.lock");
        ProcessLock otherGrowth = ProcessLock::tryTake(lockFolder(), "scan-storageGrowth.lock");
        ASSERT_TRUE(other.isHeld() && otherGrowth.isHeld());
        EXPECT_TRUE(center->refuseStart(JobKind::duplicates, "Finding duplicate files"));
        ASSERT_FALSE(center->jobs().empty());
        EXPECT_EQ(center->jobs().front().state, JobState::failed);
        EXPECT_EQ(center->jobs().front().error, std::optional<QString>(reason));
        EXPECT_FALSE(center->refuseStart(JobKind::orphans, "Finding leftovers"));  // other kinds are free

        auto h = growthJob();
        ASSERT_TRUE(test::pumpUntil([&] { return h.isDone(); }));
        EXPECT_EQ(*h.result(), std::optional<bool>());
        EXPECT_FALSE(bodyRan.load());
        EXPECT_EQ(center->jobs().front().state, JobState::failed);
        EXPECT_EQ(center->jobs().front().error, std::optional<QString>(reason));
        EXPECT_FALSE(center->isLaneBusy(JobKind::storageGrowth));
    }
    EXPECT_FALSE(center->refuseStart(JobKind::duplicates, "Finding duplicate files"));
    auto h = growthJob();
    ASSERT_TRUE(test::pumpUntil([&] { return h.isDone(); }));
    EXPECT_EQ(*h.result(), std::optional<bool>(true));
    EXPECT_TRUE(bodyRan.load());

    scheduler.reset();  // the gate goes with its scheduler
    ProcessLock other = ProcessLock::tryTake(lockFolder(), "scan-duplicates.lock");
    EXPECT_FALSE(center->refuseStart(JobKind::duplicates, "Finding duplicate files"));
}

// A scan that is still running is not started again by the due rule or at launch.
TEST_F(JobSchedulerTest, StillRunningKindIsSkipped)
{
    storeSchedules(R"({"duplicates":{"runOnLaunch":true,"interval":"hourly"}})");
    const QUuid running = center->beginExternalJob(JobKind::duplicates, "Finding duplicate files", {});
    JobScheduler& s = make();
    fda.granted = false;
    s.start();
    s.runDueTasks();
    EXPECT_TRUE(tasks.started.empty());
    EXPECT_EQ(messages().count("Scheduler: skip duplicates — still running"), 2);
    center->finish(running, JobState::completed);
    s.runDueTasks();
    EXPECT_EQ(tasks.started, std::vector<K>{K::duplicates});
}

// A started task whose job ends cancelled or failed gets its previous lastRun back.
TEST_F(JobSchedulerTest, FailedOrCancelledRunGivesTheStampBack)
{
    const double earlier = refSeconds(72h);
    storeSchedules(scheduleJson("duplicates", "daily", earlier));
    std::optional<QUuid> job;
    tasks.onStart = [&](K) { job = center->beginExternalJob(JobKind::duplicates, "Finding duplicate files", {}); };
    // An older finished job of the kind must not be mistaken for the new one.
    const QUuid old = center->beginExternalJob(JobKind::duplicates, "old", {});
    center->finish(old, JobState::failed);
    clock.advance(1s);
    JobScheduler& s = make();

    for (JobState end : {JobState::cancelled, JobState::failed}) {
        SCOPED_TRACE(rawValue(end).toStdString());
        s.runNow(K::duplicates);
        EXPECT_EQ(s.config(K::duplicates).lastRun, clock.now());
        clock.advance(10s);
        center->finish(*job, end);
        EXPECT_EQ(s.config(K::duplicates).lastRun, fmt::fromReferenceSeconds(earlier));
        EXPECT_DOUBLE_EQ(storedSchedules()["duplicates"].toObject()["lastRun"].toDouble(), earlier);
    }
    EXPECT_EQ(messages(LogLevel::info).count("Scheduler: duplicates did not finish — last run restored"), 2);

    s.runNow(K::duplicates);
    const QDateTime stamp = clock.now();
    center->finish(*job, JobState::completed);
    EXPECT_EQ(s.config(K::duplicates).lastRun, stamp);
}

// The headless run is a second process writing the same store: neither loses the other's stamp.
TEST_F(JobSchedulerTest, ChangesOfAnotherProcessAreReadBeforePassesAndSaves)
{
    JobScheduler& s = make();
    s.setInterval(K::duplicates, ScheduleInterval::hourly);
    s.setInterval(K::storageGrowth, ScheduleInterval::hourly);

    UserDefaults other(defaults.filePath());  // the headless process
    other.setProblemReporter([](const QString&) {});
    JobScheduler headless({other, clock, logger, *center, tasks, fda, agent, {}});
    headless.runNow(K::duplicates);
    const QDateTime headlessStamp = clock.now();
    tasks.started.clear();

    clock.advance(10s);
    s.runDueTasks();  // duplicates was just run by the other process
    EXPECT_EQ(tasks.started, std::vector<K>{K::storageGrowth});
    const QJsonObject stored = storedSchedules();
    EXPECT_DOUBLE_EQ(stored["duplicates"].toObject()["lastRun"].toDouble(), fmt::toReferenceSeconds(headlessStamp));
    EXPECT_DOUBLE_EQ(stored["storageGrowth"].toObject()["lastRun"].toDouble(), fmt::toReferenceSeconds(clock.now()));
}

TEST_F(JobSchedulerTest, TextsComeFromTheStringTable)
{
    EXPECT_EQ(titleKey(ScheduleInterval::every6h), "jobs.schedule.every6h");
    EXPECT_EQ(summaryKey(K::leftovers), "jobs.task.leftovers.summary");
    EXPECT_EQ(triggerKey(K::duplicates), "jobs.task.duplicates.trigger");
    EXPECT_EQ(title(ScheduleInterval::daily), "Daily");
    for (K kind : kAllScheduledTaskKinds) {
        EXPECT_NE(summary(kind), summaryKey(kind));
        ASSERT_EQ(triggerText(kind).size(), 1);
        EXPECT_NE(triggerText(kind).front(), triggerKey(kind));
    }
    for (ScheduleInterval i : kAllScheduleIntervals) EXPECT_NE(title(i), titleKey(i));
    EXPECT_EQ(seconds(ScheduleInterval::weekly), std::optional<double>(604800));
    EXPECT_EQ(jobKindFor(K::leftovers), JobKind::orphans);
}

}  // namespace
