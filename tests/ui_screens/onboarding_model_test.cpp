#include "tests/support/manual_clock.h"
#include "ui/screens/onboarding/how_it_works_model.h"
#include "ui/screens/onboarding/onboarding_model.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tc {
namespace {

using namespace onboarding;
using std::chrono::milliseconds;

TEST(OnboardingModelTest, TimetableDelaysAndAnimations)
{
    EXPECT_EQ(blockDelay(1), milliseconds(450));
    EXPECT_EQ(blockDelay(2), milliseconds(510));
    EXPECT_EQ(blockDelay(3), milliseconds(570));
    const struct {
        int delayMs;
        Change change;
        Animation animation;
    } expected[] = {
        {0, Change::showHeader, {Curve::easeOut, 400}},
        {250, Change::revealBlock0, {Curve::easeOut, 500}},
        {450, Change::revealBlock1, {Curve::easeOut, 400}},
        {510, Change::revealBlock2, {Curve::easeOut, 400}},
        {570, Change::revealBlock3, {Curve::easeOut, 400}},
        {700, Change::showCTA, {Curve::easeOut, 350}},
        {1700, Change::ctaBreathing, {}},
    };
    const auto& table = revealTimetable();
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].delay, milliseconds(expected[i].delayMs));
        EXPECT_EQ(table[i].change, expected[i].change);
        EXPECT_EQ(table[i].animation, expected[i].animation);
    }
    EXPECT_EQ(animationFor(Change::showAccessStep), (Animation{Curve::easeInOut, 400}));
    EXPECT_EQ(animationFor(Change::showStep2), (Animation{Curve::easeOut, 400}));
}

// The state at moments of the timetable, driven by a manual clock.
TEST(OnboardingModelTest, FlowRevealsOnTheClock)
{
    ManualClock clock;
    std::vector<Change> heard;
    OnboardingFlow flow(clock, [&](Change c, Animation) { heard.push_back(c); });
    flow.appear();
    EXPECT_TRUE(flow.state().showHeader);  // at once
    const struct {
        int atMs;
        std::set<int> blocks;
        bool cta;
        bool breathing;
    } moments[] = {
        {100, {}, false, false},           {250, {0}, false, false},          {460, {0, 1}, false, false},
        {520, {0, 1, 2}, false, false},    {600, {0, 1, 2, 3}, false, false}, {700, {0, 1, 2, 3}, true, false},
        {1699, {0, 1, 2, 3}, true, false}, {1700, {0, 1, 2, 3}, true, true},
    };
    int now = 0;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.atMs);
        clock.advance(milliseconds(m.atMs - now));
        now = m.atMs;
        EXPECT_EQ(flow.state().animatedBlocks, m.blocks);
        EXPECT_EQ(flow.state().showCTA, m.cta);
        EXPECT_EQ(flow.state().ctaBreathing, m.breathing);
    }
    EXPECT_EQ(heard.size(), 7u);
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Appearing again schedules again; flags already set stay set and are not announced twice.
    flow.appear();
    clock.advance(milliseconds(2000));
    EXPECT_EQ(heard.size(), 7u);
}

TEST(OnboardingModelTest, ContinueEarlyStillLetsTheLastStepRun)
{
    ManualClock clock;
    std::vector<Change> heard;
    OnboardingFlow flow(clock, [&](Change c, Animation) { heard.push_back(c); });
    flow.appear();
    clock.advance(milliseconds(800));
    flow.showAccessStep();
    EXPECT_EQ(flow.state().currentStep, 1);
    EXPECT_FALSE(flow.state().showStep2);
    clock.advance(milliseconds(199));
    EXPECT_FALSE(flow.state().showStep2);
    clock.advance(milliseconds(1));
    EXPECT_TRUE(flow.state().showStep2);
    clock.advance(milliseconds(700));  // 1.7 s after appearing
    EXPECT_TRUE(flow.state().ctaBreathing);
    EXPECT_EQ(heard.back(), Change::ctaBreathing);
}

TEST(OnboardingModelTest, StepsDueAfterTheFlowIsGoneDoNothing)
{
    ManualClock clock;
    int heard = 0;
    {
        OnboardingFlow flow(clock, [&](Change, Animation) { ++heard; });
        flow.appear();
        flow.showAccessStep();
    }
    EXPECT_EQ(heard, 2);  // header, step switch
    clock.advance(milliseconds(2000));
    EXPECT_EQ(heard, 2);
}

TEST(OnboardingModelTest, HoverStopsTheBreathingForGood)
{
    OnboardingState s;
    const struct {
        bool hovering;
        bool breathing;
        double scale;
    } scales[] = {{false, false, 1.0}, {false, true, 1.015}, {true, false, 1.03}, {true, true, 1.03}};
    for (const auto& c : scales) {
        s.isHoveringCTA = c.hovering;
        s.ctaBreathing = c.breathing;
        EXPECT_DOUBLE_EQ(ctaScale(s), c.scale);
    }
    s = {};
    s.ctaBreathing = true;
    setHoveringCTA(s, true);
    EXPECT_FALSE(s.ctaBreathing);
    EXPECT_DOUBLE_EQ(ctaScale(s), 1.03);
    setHoveringCTA(s, false);
    EXPECT_FALSE(s.ctaBreathing);
    EXPECT_DOUBLE_EQ(ctaScale(s), 1.0);
}

TEST(OnboardingModelTest, SnapshotArithmeticAndLine)
{
    const struct {
        qint64 bytes;
        qint64 gb;
    } table[] = {
        {0, 0}, {999'999'999, 0}, {1'000'000'000, 1}, {1'500'000'000, 1}, {2'999'999'999, 2}, {512'110'190'592, 512},
        {-5, 0}};
    for (const auto& row : table) EXPECT_EQ(snapshotFreeGB(row.bytes), row.gb) << row.bytes;

    OnboardingState s;
    EXPECT_FALSE(showsSnapshotLine(s));
    applySnapshot(s, {3, std::nullopt, std::nullopt});  // the free-space query failed: the count still shows, with 0
    EXPECT_TRUE(showsSnapshotLine(s));
    EXPECT_EQ(s.snapshotFreeGB, 0);
    applySnapshot(s, {4, 250'000'000'000, std::nullopt});
    EXPECT_EQ(s.snapshotFreeGB, 250);
    EXPECT_EQ(snapshotText(s), QStringLiteral("4 apps running · 250 GB free"));
    applySnapshot(s, {0, std::nullopt, std::nullopt});  // a failed query keeps the figure; no app: no line
    EXPECT_EQ(s.snapshotFreeGB, 250);
    EXPECT_FALSE(showsSnapshotLine(s));
}

// Mend: the first launch keeps its date; ending the guide records its own time under another key.
TEST(OnboardingModelTest, CompletionKeepsTheFirstLaunchDate)
{
    const QDateTime now(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC);
    EXPECT_EQ(completionWrites(false, now), (std::vector<DateWrite>{{QStringLiteral("firstLaunchDate"), now},
                                                                    {QStringLiteral("onboardingCompletedDate"), now}}));
    EXPECT_EQ(completionWrites(true, now), (std::vector<DateWrite>{{QStringLiteral("onboardingCompletedDate"), now}}));
}

TEST(HowItWorksModelTest, SectionsAndTheOpenCloseRule)
{
    const auto& s = howitworks::sections();
    ASSERT_EQ(s.size(), 6u);
    const char* ids[] = {"privacy", "metrics", "storage", "network", "thresholds", "profiles"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s[i].id, QLatin1String(ids[i]));
        EXPECT_EQ(s[i].titleKey, QStringLiteral("howItWorks.%1.title").arg(QLatin1String(ids[i])));
        EXPECT_EQ(s[i].tint, i == 0 ? howitworks::Tint::success : howitworks::Tint::primary);
    }
    EXPECT_EQ(howitworks::initialSection(), QStringLiteral("privacy"));

    const std::optional<QString> none;
    const QString privacy = QStringLiteral("privacy");
    const QString metrics = QStringLiteral("metrics");
    const struct {
        std::optional<QString> before;
        QString tapped;
        std::optional<QString> after;
    } table[] = {
        {privacy, privacy, none},     // the open one closes
        {none, privacy, privacy},     // reopens
        {privacy, metrics, metrics},  // another opens, the open one closes
        {metrics, metrics, none},
    };
    for (const auto& row : table)
        EXPECT_EQ(howitworks::toggled(row.before, row.tapped), row.after) << row.tapped.toStdString();
}

TEST(HowItWorksModelTest, ProfilePercentageTruncates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double fraction;
        const char* text;
    } table[] = {
        {0.85, "85%"},
        {0.65, "65%"},
        {1.0, "100%"},
        {0.0, "0%"},
        {0.655, "65%"},
        {0.57, "56%"},  // 56.99999999999999
        {-0.004, "0%"},
        {-0.5, "-50%"},
        // Mend: values without a percentage show a dash rather than a wrapped or undefined integer.
        {nan, "—"},
        {inf, "—"},
        {-inf, "—"},
        {1e17, "—"},
        {-1e17, "—"},
        {9.2e16, "9200000000000000000%"},
    };
    for (const auto& row : table)
        EXPECT_EQ(howitworks::profilePercentage(row.fraction), QString::fromUtf8(row.text)) << row.fraction;
}

TEST(HowItWorksModelTest, FixedTablesAndThePillText)
{
    EXPECT_EQ(howitworks::profilePillText(QStringLiteral("Developer")), QStringLiteral("Your profile: Developer"));
    const auto& columns = howitworks::thresholdColumnKeys();
    EXPECT_EQ(columns[0], QStringLiteral("profiles.casual"));
    EXPECT_EQ(columns[3], QStringLiteral("profiles.developer"));
    const auto& rows = howitworks::thresholdRows();
    ASSERT_EQ(rows.size(), 3u);
    const char* expected[3][5] = {{"performance.cpu", "60%", "70%", "80%", "85%"},
                                  {"performance.memory", "65%", "75%", "80%", "85%"},
                                  {"storage.title", "75%", "80%", "85%", "90%"}};
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(rows[r].metricKey, QLatin1String(expected[r][0]));
        for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(rows[r].values[c], QLatin1String(expected[r][c + 1]));
    }
    // One positive LAN item, then two negatives; the scanned list is never protected, the other always.
    const auto& lan = howitworks::lanFeatures();
    ASSERT_EQ(lan.size(), 3u);
    EXPECT_TRUE(lan[0].isPositive);
    EXPECT_FALSE(lan[1].isPositive);
    EXPECT_FALSE(lan[2].isPositive);
    EXPECT_EQ(howitworks::scannedItems().size(), 4u);
    EXPECT_EQ(howitworks::protectedItems().size(), 4u);
}

}  // namespace
}  // namespace tc
