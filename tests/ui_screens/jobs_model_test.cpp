#include "ui/screens/jobs/jobs_model.h"

#include "core/l10n.h"
#include "core/relative_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tc;
using namespace tc::jobs;

namespace {

const QDateTime kNow(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC);

Job job(JobState state, std::optional<double> progress = std::nullopt, std::optional<QString> detail = std::nullopt)
{
    Job j;
    j.id = QUuid::createUuid();
    j.state = state;
    j.progress = progress;
    j.detail = std::move(detail);
    j.createdAt = kNow;
    return j;
}

}  // namespace

TEST(JobsModel, SplitKeepsTheCentresOrder)
{
    const std::vector<Job> all{job(JobState::running), job(JobState::completed), job(JobState::queued),
                               job(JobState::failed), job(JobState::cancelled)};
    const auto active = activeJobs(all);
    const auto finished = finishedJobs(all);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].id, all[0].id);
    EXPECT_EQ(active[1].id, all[2].id);
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0].id, all[1].id);
    EXPECT_EQ(finished[2].id, all[4].id);
}

TEST(JobsModel, FormatDuration)
{
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0.4, "<1s"},          {-3, "<1s"},
        {std::nan(""), "<1s"}, {1, "1s"},
        {59.9, "59s"},         {60, "1m 0s"},
        {3725, "62m 5s"},      {std::numeric_limits<double>::infinity(), "153722867280912930m 7s"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDuration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(JobsModel, StatusTextToneAndSymbol)
{
    Job done = job(JobState::completed);
    done.startedAt = kNow.addSecs(-65);
    done.finishedAt = kNow;
    Job failedWithError = job(JobState::failed);
    failedWithError.error = QStringLiteral("Disk unreadable");
    Job failedEmpty = job(JobState::failed);
    failedEmpty.error = QString();
    Job noStart = job(JobState::completed);
    struct Case {
        Job job;
        QString text;
        Tone tone;
        std::optional<QString> symbol;
    } cases[] = {
        {job(JobState::queued), QStringLiteral("Queued…"), Tone::secondary, QStringLiteral("clock")},
        {job(JobState::running), QStringLiteral("Running…"), Tone::secondary, std::nullopt},
        {done, QStringLiteral("Completed in 1m 5s"), Tone::success, QStringLiteral("checkmark.circle.fill")},
        {noStart, QStringLiteral("Completed in <1s"), Tone::success, QStringLiteral("checkmark.circle.fill")},
        {failedWithError, QStringLiteral("Disk unreadable"), Tone::error,
         QStringLiteral("exclamationmark.triangle.fill")},
        {failedEmpty, QString(), Tone::error, QStringLiteral("exclamationmark.triangle.fill")},
        {job(JobState::failed), QStringLiteral("Failed"), Tone::error, QStringLiteral("exclamationmark.triangle.fill")},
        {job(JobState::cancelled), QStringLiteral("Cancelled"), Tone::secondary, QStringLiteral("xmark.circle")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusText(c.job, kNow), c.text);
        EXPECT_EQ(statusTone(c.job.state), c.tone);
        EXPECT_EQ(stateSymbol(c.job.state), c.symbol);
    }
    EXPECT_EQ(statusText(failedEmpty, kNow), QString());  // empty error shown as is, not "Failed"
}

TEST(JobsModel, DetailOnlyWhileActive)
{
    const StatusLine running = statusLine(job(JobState::running, 0.5, QStringLiteral("/home/a/b")), kNow);
    EXPECT_TRUE(running.isDetail);
    EXPECT_EQ(running.text, QStringLiteral("/home/a/b"));
    Job done = job(JobState::completed, 1.0, QStringLiteral("/home/a/b"));
    const StatusLine finished = statusLine(done, kNow);
    EXPECT_FALSE(finished.isDetail);
    EXPECT_EQ(finished.tone, Tone::success);
    EXPECT_TRUE(statusLine(job(JobState::queued, std::nullopt, QStringLiteral("Waiting")), kNow).isDetail);
}

TEST(JobsModel, PercentAndProgressFill)
{
    struct Case {
        JobState state;
        std::optional<double> progress;
        std::optional<QString> percent;
        std::optional<double> fill;
    } cases[] = {
        {JobState::running, 0.999, QStringLiteral("99%"), 0.999},
        {JobState::running, 0.0, QStringLiteral("0%"), 0.0},
        {JobState::running, std::nullopt, std::nullopt, std::nullopt},  // indeterminate
        {JobState::running, std::nan(""), std::nullopt, 0.0},           // no percent, empty fill
        {JobState::running, std::numeric_limits<double>::infinity(), std::nullopt, 0.0},
        {JobState::completed, 1.0, std::nullopt, 1.0},  // no percent once finished
        {JobState::queued, 0.3, std::nullopt, 0.3},
    };
    for (const Case& c : cases) {
        const Job j = job(c.state, c.progress);
        EXPECT_EQ(percentText(j), c.percent);
        EXPECT_EQ(progressFill(j), c.fill);
    }
    EXPECT_TRUE(showsProgressBar(job(JobState::running)));
    EXPECT_FALSE(showsProgressBar(job(JobState::queued)));
}

TEST(JobsModel, KindLabels)
{
    EXPECT_EQ(kindLabel(JobKind::diskScan), QStringLiteral("Disk Scan"));
    EXPECT_EQ(kindLabel(JobKind::orphans), QStringLiteral("Leftover Apps"));
    EXPECT_EQ(kindLabel(JobKind::network), QStringLiteral("Network Scan"));
    EXPECT_EQ(kindLabel(JobKind::other), QStringLiteral("Background Task"));
}

TEST(ScheduledTasksModel, CardConfigAndRunTexts)
{
    EXPECT_TRUE(cardConfig({}, ScheduledTaskKind::leftovers).runOnLaunch);
    EXPECT_FALSE(cardConfig({}, ScheduledTaskKind::duplicates).runOnLaunch);
    EXPECT_EQ(cardConfig({}, ScheduledTaskKind::duplicates).interval, ScheduleInterval::off);
    TaskScheduleConfig stored;
    stored.interval = ScheduleInterval::daily;
    EXPECT_EQ(cardConfig({{ScheduledTaskKind::duplicates, stored}}, ScheduledTaskKind::duplicates).interval,
              ScheduleInterval::daily);

    EXPECT_EQ(nextRunText(std::nullopt, kNow), std::nullopt);
    EXPECT_EQ(lastRunText(std::nullopt, kNow), std::nullopt);
    const QString next = *nextRunText(kNow.addSecs(3 * 3600), kNow);
    const QString last = *lastRunText(kNow.addSecs(-2 * 86400), kNow);
    EXPECT_TRUE(next.contains(fmt::relativeDateTime(kNow.addSecs(3 * 3600), kNow, fmt::RelativeStyle::abbreviated)))
        << next.toStdString();
    EXPECT_TRUE(last.contains(fmt::relativeDateTime(kNow.addSecs(-2 * 86400), kNow, fmt::RelativeStyle::abbreviated)))
        << last.toStdString();
    EXPECT_FALSE(next.contains(QLatin1Char('%')));
}

TEST(ScheduledTasksModel, BackgroundFailureShownOnlyAfterTheWorkReportedOff)
{
    EXPECT_TRUE(backgroundFailed(true, false, false));
    EXPECT_FALSE(backgroundFailed(true, true, false));    // still installing
    EXPECT_FALSE(backgroundFailed(true, false, true));    // installed
    EXPECT_FALSE(backgroundFailed(false, false, false));  // switched off by the user
}
