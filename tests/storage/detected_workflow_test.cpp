#include "storage/detected_workflow.h"

#include <gtest/gtest.h>

#include <limits>

namespace tc {
namespace {

DetectedWorkflowSource source(qint64 size, std::optional<qint64> ago7 = {}, std::optional<qint64> ago30 = {},
                              std::optional<qint64> baseline = {})
{
    DetectedWorkflowSource s;
    s.id = "s";
    s.sizeBytes = size;
    s.size7DaysAgo = ago7;
    s.size30DaysAgo = ago30;
    s.averageBaseline7Days = baseline;
    return s;
}

DetectedWorkflow workflowOf(std::vector<DetectedWorkflowSource> sources, QString id = "xcode")
{
    DetectedWorkflow w;
    w.id = id;
    w.workflow.id = id;
    w.sources = std::move(sources);
    return w;
}

TEST(DetectedWorkflow, DeltasCountOnlySourcesWithThePastSize)
{
    const auto w = workflowOf({source(100'000'000, 88'000'000), source(50'000'000, std::nullopt, 10'000'000)});
    EXPECT_EQ(w.delta7Days(), 12'000'000);
    EXPECT_EQ(w.delta30Days(), 40'000'000);
    EXPECT_EQ(w.delta6Months(), std::nullopt);
    EXPECT_TRUE(w.hasHistory(TimePeriod::sevenDays));
    EXPECT_FALSE(w.hasHistory(TimePeriod::oneYear));
    EXPECT_EQ(w.growthStatus(TimePeriod::sevenDays), WorkflowGrowthStatus::expected);
    EXPECT_EQ(w.growthStatus(TimePeriod::oneYear), WorkflowGrowthStatus::collectingBaseline);

    // Without any 7-day size the 7-day status collects a baseline even though 30 days are known.
    const auto only30 = workflowOf({source(100, std::nullopt, 50)});
    EXPECT_EQ(only30.delta7Days(), std::nullopt);
    EXPECT_EQ(only30.growthStatus(TimePeriod::sevenDays), WorkflowGrowthStatus::collectingBaseline);
    EXPECT_EQ(workflowOf({source(100, 100)}).delta7Days(), 0);  // zero growth is not absence
}

// Past sizes and baselines come back from stored data of any size: the sums stop at the ends of the range.
TEST(DetectedWorkflow, SumsOfStoredFiguresSaturate)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const auto up = workflowOf({source(kMax, kMin, std::nullopt, kMax), source(kMax, -1, std::nullopt, kMax)});
    EXPECT_EQ(up.delta7Days(), kMax);
    EXPECT_EQ(up.baseline7Days(), kMax);
    EXPECT_EQ(up.totalSizeBytes(), kMax);
    EXPECT_EQ(workflowOf({source(0, kMax), source(-5, kMax)}).delta7Days(), kMin);
    EXPECT_TRUE(workflowOf({source(600'000'000, kMin, std::nullopt, 1)}).isGrowingFasterThanSourceBaselines());
}

TEST(DetectedWorkflow, StatusThresholdsPerPeriod)
{
    struct Case {
        TimePeriod period;
        qint64 delta;
        WorkflowGrowthStatus expected;
    };
    const Case cases[] = {
        {TimePeriod::sevenDays, 10'000'000, WorkflowGrowthStatus::stable},
        {TimePeriod::sevenDays, 10'000'001, WorkflowGrowthStatus::expected},
        {TimePeriod::sevenDays, -10'000'000, WorkflowGrowthStatus::stable},
        {TimePeriod::sevenDays, -10'000'001, WorkflowGrowthStatus::shrinking},
        {TimePeriod::thirtyDays, 50'000'000, WorkflowGrowthStatus::stable},
        {TimePeriod::thirtyDays, 50'000'001, WorkflowGrowthStatus::expected},
        {TimePeriod::sixMonths, 200'000'000, WorkflowGrowthStatus::stable},
        {TimePeriod::sixMonths, -200'000'001, WorkflowGrowthStatus::shrinking},
        {TimePeriod::oneYear, 500'000'000, WorkflowGrowthStatus::stable},
        {TimePeriod::oneYear, 500'000'001, WorkflowGrowthStatus::expected},
    };
    for (const auto& c : cases) {
        DetectedWorkflowSource s = source(1'000'000'000);
        const qint64 past = s.sizeBytes - c.delta;
        switch (c.period) {
        case TimePeriod::sevenDays: s.size7DaysAgo = past; break;
        case TimePeriod::thirtyDays: s.size30DaysAgo = past; break;
        case TimePeriod::sixMonths: s.size6MonthsAgo = past; break;
        case TimePeriod::oneYear: s.size1YearAgo = past; break;
        }
        EXPECT_EQ(workflowOf({s}).growthStatus(c.period), c.expected)
            << rawValue(c.period).toStdString() << " " << c.delta;
    }
}

TEST(DetectedWorkflow, FasterWithoutBaselineComparesDailyRates)
{
    // daily7 against 1.5 x daily30 (30,000,000 / 30 = 1,000,000 a day) and above 1,000,000 a day.
    const auto notFaster = workflowOf({source(1'000'000'000, 1'000'000'000 - 7'700'000, 1'000'000'000 - 30'000'000)});
    EXPECT_FALSE(notFaster.isGrowingFasterThanBaseline());
    const auto faster = workflowOf({source(1'000'000'000, 1'000'000'000 - 14'000'000, 1'000'000'000 - 30'000'000)});
    EXPECT_TRUE(faster.isGrowingFasterThanBaseline());
    EXPECT_EQ(faster.growthStatus(TimePeriod::sevenDays), WorkflowGrowthStatus::fasterThanBaseline);
    EXPECT_EQ(faster.growthStatus(TimePeriod::thirtyDays), WorkflowGrowthStatus::stable);  // 30-day test only on 7
    const auto flat30 = workflowOf({source(1'000'000'000, 1'000'000'000 - 14'000'000, 1'000'000'000)});
    EXPECT_FALSE(flat30.isGrowingFasterThanBaseline());
    EXPECT_FALSE(workflowOf({source(1'000'000'000, 1'000'000'000 - 14'000'000)}).isGrowingFasterThanBaseline());
}

TEST(DetectedWorkflow, FasterThanSourceBaselines)
{
    // Per source: above 500,000,000 bytes and 7-day growth beyond 1.5 x baseline (15,000,000 is the limit).
    EXPECT_TRUE(source(600'000'000, 600'000'000 - 15'000'001, {}, 10'000'000).isGrowingFasterThanBaseline());
    EXPECT_FALSE(source(600'000'000, 600'000'000 - 15'000'000, {}, 10'000'000).isGrowingFasterThanBaseline());
    EXPECT_FALSE(source(500'000'000, 500'000'000 - 15'000'001, {}, 10'000'000).isGrowingFasterThanBaseline());
    EXPECT_FALSE(source(600'000'000, 600'000'000 - 15'000'001, {}, 0).isGrowingFasterThanBaseline());
    EXPECT_FALSE(source(600'000'000, {}, {}, 10'000'000).isGrowingFasterThanBaseline());

    // Three sources below the per-source size but 600,000,000 together: the summed rule applies.
    auto three = [](qint64 each) {
        std::vector<DetectedWorkflowSource> s;
        for (int i = 0; i < 3; ++i) s.push_back(source(each, each - 6'000'000, {}, 3'000'000));
        return workflowOf(s);
    };
    // delta 18,000,000 against 1.5 x 9,000,000 = 13,500,000.
    EXPECT_TRUE(three(200'000'000).isGrowingFasterThanBaseline());
    EXPECT_FALSE(three(166'000'000).isGrowingFasterThanBaseline());
    EXPECT_EQ(three(200'000'000).baseline7Days(), 9'000'000);

    // A baseline whose 1.5 x product does not fit in 64 bits makes the test false instead of overflowing.
    const auto hugeBaseline = source(600'000'000, 0, {}, std::numeric_limits<qint64>::max());
    EXPECT_FALSE(hugeBaseline.isGrowingFasterThanBaseline());
    EXPECT_FALSE(workflowOf({hugeBaseline}).isGrowingFasterThanSourceBaselines());
}

TEST(DetectedWorkflow, GrowthStatusNeverFasterAndLabelsShareKeys)
{
    EXPECT_EQ(shortLabelKey(WorkflowGrowthStatus::faster), shortLabelKey(WorkflowGrowthStatus::fasterThanBaseline));
    EXPECT_EQ(rawValue(WorkflowGrowthStatus::collectingBaseline), QString::fromUtf8("Collecting baseline\u2026"));
    EXPECT_EQ(workflowGrowthStatusFromRaw("Stable"), WorkflowGrowthStatus::stable);
    EXPECT_EQ(timePeriodFromRaw("6 months"), TimePeriod::sixMonths);
    EXPECT_EQ(timePeriodFromRaw("6 Months"), std::nullopt);
}

}  // namespace
}  // namespace tc
