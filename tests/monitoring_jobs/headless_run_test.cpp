#include "scheduler_fixture.h"

#include "monitoring/scheduler/headless_run.h"
#include "platform/termination_signal.h"

#include <csignal>

using namespace tc;
using namespace std::chrono_literals;
using K = ScheduledTaskKind;

namespace {

class HeadlessRunTest : public test::SchedulerFixture {
protected:
    HeadlessRunTest()
    {
        // duplicates daily, last run 25 h ago; storageGrowth hourly, last run 30 min ago.
        storeSchedules(R"({"duplicates":{"runOnLaunch":true,"interval":"daily","lastRun":)" +
                       QByteArray::number(refSeconds(25h), 'f', 3) +
                       R"(},"storageGrowth":{"runOnLaunch":true,"interval":"hourly","lastRun":)" +
                       QByteArray::number(refSeconds(30min), 'f', 3) + "}}");
        tasks.onStart = [this](K) {
            job = center->beginExternalJob(JobKind::duplicates, "Finding duplicate files", {});
        };
    }
    std::function<void()> quit()
    {
        return headlessQuitHandler(*center, [this](int status) {
            exitStatus = status;
            quitAt = clock.now();
        });
    }
    std::optional<QUuid> job;
    std::optional<int> exitStatus;
    QDateTime quitAt;
};

TEST_F(HeadlessRunTest, RunsWhatIsDueAndQuitsAtTheFirstCheckWithoutJobs)
{
    JobScheduler& s = make();
    const QDateTime wake = clock.now();
    s.runBackgroundWake(quit());
    EXPECT_EQ(tasks.started, std::vector<K>{K::duplicates});
    EXPECT_EQ(messages(), QStringList({"Background wake fired 1 task(s)"}));
    EXPECT_FALSE(s.isStarted());
    clock.advance(4s);
    EXPECT_FALSE(exitStatus);
    center->finish(*job, JobState::completed);
    clock.advance(2s);
    EXPECT_EQ(exitStatus, std::optional<int>(0));
    EXPECT_EQ(quitAt, wake.addSecs(6));
    EXPECT_EQ(s.config(K::duplicates).lastRun, wake);  // the completed run keeps its stamp
}

TEST_F(HeadlessRunTest, NothingDueQuitsAtOnce)
{
    fda.granted = false;
    storeSchedules(R"({"leftovers":{"runOnLaunch":true,"interval":"hourly"}})");  // due, but no access
    JobScheduler& s = make();
    s.runBackgroundWake(quit());
    EXPECT_TRUE(tasks.started.empty());
    EXPECT_EQ(messages(), QStringList({"Background wake fired 0 task(s)"}));
    EXPECT_EQ(exitStatus, std::optional<int>(0));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(HeadlessRunTest, TaskThatStartsNothingIsNeitherCountedNorStamped)
{
    tasks.unwired = {K::duplicates};
    tasks.onStart = nullptr;
    JobScheduler& s = make();
    const auto before = s.config(K::duplicates).lastRun;
    s.runBackgroundWake(quit());
    EXPECT_EQ(tasks.started, std::vector<K>{K::duplicates});
    EXPECT_EQ(messages(), QStringList({"Background wake fired 0 task(s)"}));
    EXPECT_EQ(exitStatus, std::optional<int>(0));
    EXPECT_EQ(s.config(K::duplicates).lastRun, before);
}

// At the deadline the quit handling cancels the job, and the cancelled run does not count as a run.
TEST_F(HeadlessRunTest, DeadlineCancelsTheJobAndRestoresTheStamp)
{
    JobScheduler& s = make();
    const auto before = s.config(K::duplicates).lastRun;
    const QDateTime wake = clock.now();
    s.runBackgroundWake(quit());
    clock.advance(177s);
    EXPECT_FALSE(exitStatus);
    clock.advance(3s);
    EXPECT_EQ(exitStatus, std::optional<int>(0));
    EXPECT_EQ(quitAt, wake.addSecs(180));
    EXPECT_EQ(center->state(*job), JobState::cancelled);
    EXPECT_EQ(s.config(K::duplicates).lastRun, before);
    UserDefaults reread(defaults.filePath());
    JobScheduler after({reread, clock, logger, *center, tasks, fda, agent, {}});
    EXPECT_EQ(after.config(K::duplicates).lastRun, before);
}

// Stopping the unit sends SIGTERM: the run ends as at its deadline instead of dying with its stamp taken.
TEST_F(HeadlessRunTest, TerminationCancelsTheJobRestoresTheStampAndQuits)
{
    JobScheduler& s = make();
    const auto before = s.config(K::duplicates).lastRun;
    TerminationSignal terminate(quit());
    ASSERT_TRUE(terminate.isActive());
    s.runBackgroundWake(quit());
    ASSERT_TRUE(job);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return exitStatus.has_value(); }));
    EXPECT_EQ(exitStatus, std::optional<int>(0));
    EXPECT_EQ(center->state(*job), JobState::cancelled);
    EXPECT_EQ(s.config(K::duplicates).lastRun, before);
}

}  // namespace
