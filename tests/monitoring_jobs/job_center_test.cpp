#include "jobs_test_util.h"
#include "tests/support/manual_clock.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tc::test {
// A value that carries failures of its own, as a receipt does.
struct Tally {
    int done = 0;
    int failed = 0;
};
std::optional<QString> jobFailureReason(const Tally& t)
{
    if (t.failed == 0) return std::nullopt;
    return QString::number(t.failed) + QStringLiteral(" failed");
}
}  // namespace tc::test

using namespace tc;
using tc::test::Gate;
using tc::test::pumpUntil;

namespace {

class JobCenterTest : public ::testing::Test {
protected:
    ManualClock clock{test::utc("2025-03-01T10:00:00Z")};
    std::shared_ptr<JobCenter> center = JobCenter::create(clock);

    // Starts a run whose body blocks on `gate`, records that it started and returns `value`.
    TaskHandle<std::optional<int>> startBlocked(JobKind kind, const QString& title, Gate* gate,
                                                std::atomic<bool>* started, int value,
                                                std::atomic<bool>* sawCancel = nullptr)
    {
        return spawn(center->run<int>(kind, title, [=](const ProgressHandle&, const CancelProbe& cancelled) {
            started->store(true);
            while (!gate->wait(std::chrono::milliseconds(2))) {
                if (sawCancel && cancelled()) sawCancel->store(true);
            }
            if (sawCancel && cancelled()) sawCancel->store(true);
            return value;
        }));
    }

    const Job& jobTitled(const QString& title)
    {
        for (const Job& j : center->jobs())
            if (j.title == title) return j;
        ADD_FAILURE() << "no job " << title.toStdString();
        static Job none;
        return none;
    }
};

TEST_F(JobCenterTest, BodyThatReturnsAtOnceCompletesWithItsValue)
{
    std::atomic<bool> onMain{true};
    auto h = spawn(center->run<int>(JobKind::other, "quick", [&](const ProgressHandle&, const CancelProbe&) {
        onMain.store(MainExecutor::isMainThread());
        return 7;
    }));
    ASSERT_TRUE(pumpUntil([&] { return h.isDone(); }));
    ASSERT_TRUE(h.result().has_value());
    EXPECT_EQ(*h.result(), std::optional<int>(7));
    EXPECT_FALSE(onMain.load());
    ASSERT_EQ(center->jobs().size(), 1u);
    const Job& j = center->jobs().front();
    EXPECT_EQ(j.state, JobState::completed);
    EXPECT_EQ(j.progress, std::optional<double>(1.0));
    EXPECT_TRUE(j.startedAt && j.finishedAt);
    EXPECT_EQ(j.createdAt, clock.now());
    EXPECT_FALSE(center->isLaneBusy(JobKind::other));
    EXPECT_FALSE(center->hasActiveJobs());
}

// A body that returns a value holding failures ends its job failed with their reason, and the caller still gets
// the value (to show what was done); a value without failures completes.
TEST_F(JobCenterTest, AValueHoldingFailuresEndsTheJobFailed)
{
    auto partly =
        spawn(center->run<test::Tally>(JobKind::cleanup, "partly", [](const ProgressHandle&, const CancelProbe&) {
            return test::Tally{2, 1};
        }));
    auto clean = spawn(center->run<test::Tally>(JobKind::other, "clean", [](const ProgressHandle&, const CancelProbe&) {
        return test::Tally{3, 0};
    }));
    ASSERT_TRUE(pumpUntil([&] { return partly.isDone() && clean.isDone(); }));
    ASSERT_TRUE(partly.result() && *partly.result());
    EXPECT_EQ((*partly.result())->failed, 1);
    EXPECT_EQ(jobTitled("partly").state, JobState::failed);
    EXPECT_EQ(jobTitled("partly").error, QStringLiteral("1 failed"));
    EXPECT_TRUE(jobTitled("partly").finishedAt);
    EXPECT_EQ(jobTitled("clean").state, JobState::completed);
    EXPECT_FALSE(center->isLaneBusy(JobKind::cleanup));
}

TEST_F(JobCenterTest, FailuresAreRecordedOnTheJobAndNeverReachTheCaller)
{
    struct Case {
        const char* title;
        std::function<int()> body;
        JobState state;
        std::optional<QString> error;
    };
    const std::vector<Case> cases = {
        {"job error", []() -> int { throw JobError("Disk went away"); }, JobState::failed, QString("Disk went away")},
        {"std error", []() -> int { throw std::runtime_error("bad thing"); }, JobState::failed, QString("bad thing")},
        {"unknown", []() -> int { throw 42; }, JobState::failed, QString("The job failed with an unknown error.")},
        {"cancel error", []() -> int { throw JobCancelledError(); }, JobState::cancelled, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto h = spawn(center->run<int>(JobKind::diskScan, c.title,
                                        [fn = c.body](const ProgressHandle&, const CancelProbe&) { return fn(); }));
        ASSERT_TRUE(pumpUntil([&] { return h.isDone(); }));
        EXPECT_TRUE(h.finished());  // no exception reached the caller
        EXPECT_EQ(*h.result(), std::nullopt);
        const Job& j = jobTitled(c.title);
        EXPECT_EQ(j.state, c.state);
        EXPECT_EQ(j.error, c.error);
        EXPECT_TRUE(j.finishedAt.has_value());
        EXPECT_FALSE(center->isLaneBusy(JobKind::diskScan));
    }
}

TEST_F(JobCenterTest, OneLanePerKindInRequestOrderAndKindsSideBySide)
{
    Gate g1, g2, g3, gOther;
    std::atomic<bool> s1{false}, s2{false}, s3{false}, sOther{false};
    auto h1 = startBlocked(JobKind::duplicates, "d1", &g1, &s1, 1);
    auto h2 = startBlocked(JobKind::duplicates, "d2", &g2, &s2, 2);
    auto h3 = startBlocked(JobKind::duplicates, "d3", &g3, &s3, 3);
    auto hOther = startBlocked(JobKind::cleanup, "c", &gOther, &sOther, 9);
    ASSERT_TRUE(pumpUntil([&] { return s1.load() && sOther.load(); }));
    EXPECT_EQ(center->jobs().front().title, "c");  // newest first
    EXPECT_EQ(jobTitled("d2").state, JobState::queued);
    EXPECT_FALSE(jobTitled("d2").startedAt.has_value());
    EXPECT_EQ(center->laneWaiterCount(JobKind::duplicates), 2u);

    g1.open();
    ASSERT_TRUE(pumpUntil([&] { return s2.load(); }));
    EXPECT_EQ(jobTitled("d1").state, JobState::completed);  // recorded before the next body started
    EXPECT_FALSE(s3.load());
    EXPECT_EQ(jobTitled("d3").state, JobState::queued);
    g2.open();
    ASSERT_TRUE(pumpUntil([&] { return s3.load(); }));
    g3.open();
    gOther.open();
    ASSERT_TRUE(pumpUntil([&] { return h3.isDone() && hOther.isDone() && h1.isDone() && h2.isDone(); }));
    EXPECT_EQ(*h1.result(), std::optional<int>(1));
    EXPECT_EQ(*h2.result(), std::optional<int>(2));
    EXPECT_EQ(*h3.result(), std::optional<int>(3));
    EXPECT_FALSE(center->isLaneBusy(JobKind::duplicates));
}

TEST_F(JobCenterTest, CancelledQueuedJobNeverRunsAndPassesTheLaneOn)
{
    Gate g1, g2, g3;
    std::atomic<bool> s1{false}, s2{false}, s3{false};
    auto h1 = startBlocked(JobKind::other, "first", &g1, &s1, 1);
    auto h2 = startBlocked(JobKind::other, "second", &g2, &s2, 2);
    auto h3 = startBlocked(JobKind::other, "third", &g3, &s3, 3);
    ASSERT_TRUE(pumpUntil([&] { return s1.load() && center->laneWaiterCount(JobKind::other) == 2; }));
    const QUuid second = jobTitled("second").id;
    center->cancel(second);
    EXPECT_EQ(center->state(second), JobState::cancelled);
    EXPECT_FALSE(jobTitled("second").finishedAt.has_value());  // never started
    g2.open();
    g1.open();
    ASSERT_TRUE(pumpUntil([&] { return s3.load(); }));
    EXPECT_TRUE(h2.isDone());
    EXPECT_EQ(*h2.result(), std::nullopt);
    EXPECT_FALSE(s2.load());
    g3.open();
    ASSERT_TRUE(pumpUntil([&] { return h3.isDone(); }));
    EXPECT_EQ(*h3.result(), std::optional<int>(3));
}

// The cancel mark lives on the run: clearing the cancelled job does not bring its body back to life.
TEST_F(JobCenterTest, CancelledQueuedJobStaysCancelledAfterClearFinished)
{
    Gate g1, g2;
    std::atomic<bool> s1{false}, s2{false};
    auto h1 = startBlocked(JobKind::other, "first", &g1, &s1, 1);
    auto h2 = startBlocked(JobKind::other, "second", &g2, &s2, 2);
    ASSERT_TRUE(pumpUntil([&] { return s1.load() && center->laneWaiterCount(JobKind::other) == 1; }));
    center->cancel(jobTitled("second").id);
    center->clearFinished();
    ASSERT_EQ(center->jobs().size(), 1u);
    g2.open();
    g1.open();
    ASSERT_TRUE(pumpUntil([&] { return h1.isDone() && h2.isDone(); }));
    EXPECT_FALSE(s2.load());
    EXPECT_EQ(*h2.result(), std::nullopt);
    EXPECT_EQ(center->jobs().size(), 1u);  // not listed again
    EXPECT_FALSE(center->isLaneBusy(JobKind::other));
}

// After a running job is cancelled, the next job of its kind waits for the cancelled body to return.
TEST_F(JobCenterTest, CancelledRunningJobKeepsItsLaneUntilItsBodyReturns)
{
    Gate g1, g2, g3;
    std::atomic<bool> s1{false}, s2{false}, s3{false}, saw1{false};
    auto h1 = startBlocked(JobKind::storageGrowth, "first", &g1, &s1, 1, &saw1);
    auto h2 = startBlocked(JobKind::storageGrowth, "second", &g2, &s2, 2);
    ASSERT_TRUE(pumpUntil([&] { return s1.load() && center->laneWaiterCount(JobKind::storageGrowth) == 1; }));
    const QUuid first = jobTitled("first").id;
    clock.advance(std::chrono::seconds(5));
    center->cancel(first);
    EXPECT_EQ(center->state(first), JobState::cancelled);
    EXPECT_EQ(jobTitled("first").finishedAt, clock.now());
    ASSERT_TRUE(pumpUntil([&] { return saw1.load(); }));  // the probe turned true
    test::pumpFor(50);
    EXPECT_FALSE(s2.load());  // no second body beside the cancelled one
    // A further cancel (of an unrelated id) must not hand the lane over either.
    center->cancel(QUuid::createUuid());
    test::pumpFor(20);
    EXPECT_FALSE(s2.load());

    clock.advance(std::chrono::seconds(3));
    g1.open();  // the body ignores the request and returns a value
    ASSERT_TRUE(pumpUntil([&] { return s2.load(); }));
    EXPECT_EQ(*h1.result(), std::nullopt);
    EXPECT_EQ(jobTitled("first").state, JobState::cancelled);
    EXPECT_EQ(jobTitled("first").finishedAt, clock.now());  // the time the body ended
    auto h3 = startBlocked(JobKind::storageGrowth, "third", &g3, &s3, 3);
    ASSERT_TRUE(pumpUntil([&] { return center->laneWaiterCount(JobKind::storageGrowth) == 1; }));
    g2.open();
    ASSERT_TRUE(pumpUntil([&] { return s3.load(); }));
    g3.open();
    ASSERT_TRUE(pumpUntil([&] { return h2.isDone() && h3.isDone(); }));
    EXPECT_EQ(*h2.result(), std::optional<int>(2));
}

TEST_F(JobCenterTest, CancelAllEndsWaitersAndIgnoresTheStaleReleaseOfTheOldOwner)
{
    Gate g1, g2, gNew, gNext;
    std::atomic<bool> s1{false}, s2{false}, sNew{false}, sNext{false};
    int hookCalls = 0;
    auto h1 = startBlocked(JobKind::orphans, "running", &g1, &s1, 1);
    auto h2 = startBlocked(JobKind::orphans, "waiting", &g2, &s2, 2);
    const QUuid ext = center->beginExternalJob(JobKind::duplicates, "external", [&] { ++hookCalls; });
    ASSERT_TRUE(pumpUntil([&] { return s1.load() && center->laneWaiterCount(JobKind::orphans) == 1; }));

    clock.advance(std::chrono::seconds(1));
    center->cancelAll();
    EXPECT_EQ(hookCalls, 1);
    for (const Job& j : center->jobs()) {
        EXPECT_EQ(j.state, JobState::cancelled) << j.title.toStdString();
        EXPECT_EQ(j.finishedAt, clock.now()) << j.title.toStdString();  // also the never-started one
    }
    EXPECT_FALSE(center->isLaneBusy(JobKind::orphans));
    ASSERT_TRUE(pumpUntil([&] { return h2.isDone(); }));
    EXPECT_EQ(*h2.result(), std::nullopt);
    EXPECT_FALSE(s2.load());

    // A job started after the quit-time cancel takes the free lane; the old body's late release must
    // not take it away from it.
    auto hNew = startBlocked(JobKind::orphans, "new", &gNew, &sNew, 5);
    ASSERT_TRUE(pumpUntil([&] { return sNew.load(); }));
    g1.open();
    ASSERT_TRUE(pumpUntil([&] { return h1.isDone(); }));
    EXPECT_TRUE(center->isLaneBusy(JobKind::orphans));
    auto hNext = startBlocked(JobKind::orphans, "next", &gNext, &sNext, 6);
    ASSERT_TRUE(pumpUntil([&] { return center->laneWaiterCount(JobKind::orphans) == 1; }));
    EXPECT_FALSE(sNext.load());
    gNew.open();
    gNext.open();
    ASSERT_TRUE(pumpUntil([&] { return hNew.isDone() && hNext.isDone(); }));
    EXPECT_EQ(*hNext.result(), std::optional<int>(6));
    center->finish(ext, JobState::cancelled);
}

TEST_F(JobCenterTest, CancellingTheCallersTaskDoesNotCancelTheJob)
{
    Gate g;
    std::atomic<bool> started{false}, sawCancel{false};
    auto h = startBlocked(JobKind::network, "net", &g, &started, 11, &sawCancel);
    ASSERT_TRUE(pumpUntil([&] { return started.load(); }));
    h.cancel();
    test::pumpFor(20);
    EXPECT_EQ(center->jobs().front().state, JobState::running);
    g.open();
    ASSERT_TRUE(pumpUntil([&] { return h.isDone(); }));
    EXPECT_FALSE(sawCancel.load());
    EXPECT_EQ(*h.result(), std::optional<int>(11));
}

TEST_F(JobCenterTest, ProgressReportsFromTheBodyArriveOnTheMainThread)
{
    Gate finish;
    auto h = spawn(center->run<QString>(JobKind::other, "p", [&](const ProgressHandle& progress, const CancelProbe&) {
        progress.report(1.3, std::nullopt);
        progress.report(std::nullopt, QString("item.txt"));
        finish.wait();
        return QString("done");
    }));
    ASSERT_TRUE(pumpUntil([&] { return !center->jobs().empty() && center->jobs().front().detail.has_value(); }));
    EXPECT_EQ(center->jobs().front().progress, std::optional<double>(1.0));
    EXPECT_EQ(center->jobs().front().detail, std::optional<QString>("item.txt"));
    finish.open();
    ASSERT_TRUE(pumpUntil([&] { return h.isDone(); }));
    EXPECT_EQ(*h.result(), std::optional<QString>("done"));
}

TEST_F(JobCenterTest, UpdateClampsProgressAndKeepsAbsentValues)
{
    const QUuid id = center->beginExternalJob(JobKind::duplicates, "ext", {});
    struct Case {
        std::optional<double> progress;
        std::optional<QString> detail;
        std::optional<double> wantProgress;
        std::optional<QString> wantDetail;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {-0.5, std::nullopt, 0.0, std::nullopt},
        {1.7, std::nullopt, 1.0, std::nullopt},
        {0.25, QString("a"), 0.25, QString("a")},
        {nan, std::nullopt, 0.0, QString("a")},
        {std::nullopt, QString("b"), 0.0, QString("b")},
        {std::numeric_limits<double>::infinity(), std::nullopt, 1.0, QString("b")},
    };
    for (const Case& c : cases) {
        center->update(id, c.progress, c.detail);
        EXPECT_EQ(center->jobs().front().progress, c.wantProgress);
        EXPECT_EQ(center->jobs().front().detail, c.wantDetail);
    }
    center->update(QUuid::createUuid(), 0.5, QString("x"));  // unknown id: nothing
    EXPECT_EQ(center->jobs().front().detail, std::optional<QString>("b"));
}

TEST_F(JobCenterTest, FinishCancelAndExternalHooks)
{
    int hookCalls = 0;
    const QUuid a = center->beginExternalJob(JobKind::orphans, "a", [&] { ++hookCalls; });
    const QUuid b = center->beginExternalJob(JobKind::orphans, "b", [&] { ++hookCalls; });
    const QUuid c = center->beginExternalJob(JobKind::orphans, "c", {});
    center->update(b, 0.4, std::nullopt);
    clock.advance(std::chrono::seconds(2));
    center->finish(a, JobState::completed);
    center->finish(b, JobState::failed);
    EXPECT_EQ(center->job(a)->progress, std::optional<double>(1.0));
    EXPECT_EQ(center->job(b)->progress, std::optional<double>(0.4));
    EXPECT_EQ(center->job(b)->finishedAt, clock.now());
    EXPECT_DOUBLE_EQ(center->job(a)->duration(clock.now()), 2.0);

    // Finished (hook forgotten), finished again and unknown ids: nothing changes, no hook runs.
    const auto before = center->jobs();
    center->cancel(a);
    center->cancel(QUuid::createUuid());
    EXPECT_EQ(center->jobs(), before);
    EXPECT_EQ(hookCalls, 0);

    clock.advance(std::chrono::seconds(3));
    EXPECT_DOUBLE_EQ(center->job(c)->duration(clock.now()), 5.0);  // grows with the clock while running
    center->cancel(c);
    EXPECT_EQ(center->state(c), JobState::cancelled);
    EXPECT_EQ(center->job(c)->finishedAt, clock.now());
    EXPECT_FALSE(center->hasActiveJobs());
    Job never;
    EXPECT_DOUBLE_EQ(never.duration(clock.now()), 0.0);
}

TEST_F(JobCenterTest, PruningKeepsFifteenFinishedOnlyAtRegistration)
{
    std::vector<QUuid> ids;
    for (int i = 0; i < 16; ++i) ids.push_back(center->beginExternalJob(JobKind::other, QString::number(i), {}));
    const QUuid active = center->beginExternalJob(JobKind::other, "active", {});
    for (const QUuid& id : ids) center->finish(id, JobState::completed);
    EXPECT_EQ(center->jobs().size(), 17u);  // finishing does not prune
    center->beginExternalJob(JobKind::other, "new", {});
    ASSERT_EQ(center->jobs().size(), 17u);
    EXPECT_FALSE(center->job(ids.front()).has_value());  // the one furthest down went
    EXPECT_TRUE(center->job(active).has_value());

    center->clearFinished();
    ASSERT_EQ(center->jobs().size(), 2u);
    EXPECT_EQ(center->jobs()[0].title, "new");
    EXPECT_EQ(center->jobs()[1].title, "active");
}

TEST_F(JobCenterTest, ChangesAreSignalled)
{
    QSignalSpy spy(center.get(), &JobCenter::jobsChanged);
    const QUuid id = center->beginExternalJob(JobKind::other, "x", {});
    center->update(id, 0.5, std::nullopt);
    center->finish(id, JobState::completed);
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(JobCenterTest, RawValues)
{
    EXPECT_EQ(rawValue(JobKind::orphans), "orphans");
    EXPECT_EQ(jobKindFromRaw("storageGrowth"), JobKind::storageGrowth);
    EXPECT_EQ(jobKindFromRaw("StorageGrowth"), std::nullopt);
    EXPECT_EQ(rawValue(JobState::cancelled), "cancelled");
    EXPECT_EQ(jobStateFromRaw("running"), JobState::running);
}

}  // namespace

TEST_F(JobCenterTest, FinishRecordsAnErrorAndNeverReopensAnEndedJob)
{
    const QUuid failed = center->beginExternalJob(JobKind::duplicates, "busy", {});
    center->finish(failed, JobState::failed, QString("Another duplicate scan is running"));
    EXPECT_EQ(center->job(failed)->state, JobState::failed);
    EXPECT_EQ(center->job(failed)->error, std::optional<QString>("Another duplicate scan is running"));

    // Cancelled through the centre, then finished by the store when its work returns: stays cancelled once.
    const QUuid cancelled = center->beginExternalJob(JobKind::orphans, "scan", {});
    clock.advance(std::chrono::seconds(1));
    center->cancel(cancelled);
    const Job atCancel = *center->job(cancelled);
    clock.advance(std::chrono::seconds(4));
    center->finish(cancelled, JobState::completed);
    EXPECT_EQ(*center->job(cancelled), atCancel);
    EXPECT_EQ(atCancel.state, JobState::cancelled);
    EXPECT_FALSE(atCancel.error.has_value());
}
