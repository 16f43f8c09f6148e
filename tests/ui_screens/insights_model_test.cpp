#include "ui/screens/dashboard/insights_model.h"

#include "tests/ui_screens/screen_fixtures.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::report;

const QDateTime kNow(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC);

TEST(InsightsModelTest, DismissalHoldsOnlyWhileTheStatusIsUnchanged)
{
    InsightsState state;
    const auto yellowDisk = report(Domain::disk, DomainStatus::yellow);
    dismissInsight(state, yellowDisk, kNow);
    EXPECT_EQ(state.dismissed.at("disk"), "yellow");
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history[0].at("domain"), "disk");
    EXPECT_EQ(state.history[0].at("title"), localizedLabel(Domain::disk));

    EXPECT_TRUE(isInsightDismissed(state.dismissed, yellowDisk));
    EXPECT_FALSE(isInsightDismissed(state.dismissed, report(Domain::disk, DomainStatus::red)));
    const std::vector<DomainReport> reports = {yellowDisk, report(Domain::memory, DomainStatus::green),
                                               report(Domain::cpu, DomainStatus::unknown)};
    const auto cards = insightCardReports(reports, state.dismissed);
    ASSERT_EQ(cards.size(), 2u);  // green and unknown reports get cards too
    EXPECT_EQ(cards[0]->domain, Domain::memory);

    // A second dismissal after a change of status leaves one entry, first, with the new status.
    dismissInsight(state, report(Domain::memory, DomainStatus::green), kNow);
    dismissInsight(state, report(Domain::disk, DomainStatus::red), kNow.addSecs(10));
    EXPECT_EQ(state.dismissed.at("disk"), "red");
    ASSERT_EQ(state.history.size(), 2u);
    EXPECT_EQ(state.history[0].at("domain"), "disk");
    EXPECT_EQ(state.history[1].at("domain"), "memory");

    restoreInsight(state, "disk");
    EXPECT_FALSE(state.dismissed.count("disk"));
    ASSERT_EQ(state.history.size(), 1u);
    restoreInsight(state, "startup");  // nothing to undo
    EXPECT_EQ(state.history.size(), 1u);
}

TEST(InsightsModelTest, HistoryKeepsFifteenAndEntriesWithoutDomain)
{
    InsightsState state;
    for (int i = 0; i < 15; ++i) state.history.push_back({{"domain", QString("d%1").arg(i)}, {"title", "t"}});
    state.history[3].erase("domain");
    dismissInsight(state, report(Domain::battery, DomainStatus::red), kNow);
    ASSERT_EQ(state.history.size(), 15u);
    EXPECT_EQ(state.history.front().at("domain"), "battery");
    EXPECT_EQ(state.history.back().at("domain"), "d13");  // the oldest went
    EXPECT_FALSE(state.history[4].count("domain"));       // kept, unrestorable
    EXPECT_EQ(historyEntryTitle({{"domain", "disk"}}), QStringLiteral("—"));
}

TEST(InsightsModelTest, StoredValuesRoundTripAndBadEntriesAreDroppedNotLost)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file("d.json"));
    defaults.setObject(kInsightsDismissedKey, QJsonObject{{"disk", "yellow"}, {"cpu", 3}});
    InsightsState state = InsightsState::load(defaults);
    EXPECT_EQ(state.dismissed.size(), 1u);  // the good entry survives the bad one
    dismissInsight(state, report(Domain::memory, DomainStatus::red), kNow);
    state.store(defaults);
    const InsightsState again = InsightsState::load(defaults);
    EXPECT_EQ(again.dismissed, state.dismissed);
    EXPECT_EQ(again.history, state.history);
    EXPECT_EQ(defaults.objectValue(kInsightsDismissedKey)->value("disk").toString(), "yellow");
}

TEST(InsightsModelTest, SummaryCountsRedThenYellowIncludingDismissed)
{
    EXPECT_EQ(insightSummaryText({}), L10n::string("insights.allSystemsNormal"));
    EXPECT_EQ(
        insightSummaryText({report(Domain::disk, DomainStatus::green), report(Domain::cpu, DomainStatus::unknown)}),
        L10n::string("insights.allSystemsNormal"));
    EXPECT_EQ(
        insightSummaryText({report(Domain::disk, DomainStatus::yellow), report(Domain::cpu, DomainStatus::yellow)}),
        L10n::format("insights.itemsToReview", {L10n::arg(qint64(2))}));
    EXPECT_EQ(insightSummaryText({report(Domain::disk, DomainStatus::yellow), report(Domain::cpu, DomainStatus::red)}),
              L10n::format("insights.issuesRequireAttention", {L10n::arg(qint64(1))}));
}

TEST(InsightsModelTest, EpochTextIsShortestFixedNotation)
{
    const std::vector<std::pair<double, QString>> cases = {{1700000000.0, "1700000000.0"},
                                                           {1700000000.25, "1700000000.25"},
                                                           {0.1, "0.1"},
                                                           {0.0, "0.0"},
                                                           {1e21, "1000000000000000000000.0"},
                                                           {1741100400.123, "1741100400.123"},
                                                           {std::numeric_limits<double>::quiet_NaN(), "0.0"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(epochText(value), text);
        if (std::isfinite(value)) {
            EXPECT_EQ(parseEpoch(text), value);
        }
    }
}

TEST(InsightsModelTest, EpochReadsOnlyAWholeFiniteNumber)
{
    const std::vector<std::pair<QString, std::optional<double>>> cases = {
        {"12.5", 12.5},
        {"+3", 3.0},
        {"1e3", 1000.0},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5x", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"+-1", std::nullopt},
        {"1,5", std::nullopt},
        {QString::fromUtf8("1\xC2\xB2"), std::nullopt}};
    for (const auto& [text, value] : cases) EXPECT_EQ(parseEpoch(text), value) << text.toStdString();
    EXPECT_EQ(historyEntryDate({{"epoch", "1700000000.5"}}), QDateTime::fromMSecsSinceEpoch(1700000000500LL, Qt::UTC));
    EXPECT_FALSE(historyEntryDate({{"epoch", "soon"}}));
    EXPECT_FALSE(historyEntryDate({{"epoch", "1e300"}}));
}

TEST(InsightsModelTest, ThresholdsNoteTruncatesAndGuardsNonFiniteFigures)
{
    UserProfile profile = UserProfile::general();
    profile.expectedCacheSizeGB = 5.9;
    profile.expectedAppCount = 12;
    profile.normalMemoryUsagePercent = 0.759;
    EXPECT_EQ(thresholdsNoteText(profile),
              L10n::format("insights.thresholdsAdjusted", {L10n::arg(profile.displayName()), L10n::arg(qint64(5)),
                                                           L10n::arg(qint64(12)), L10n::arg(qint64(75))}));
    profile.expectedCacheSizeGB = std::numeric_limits<double>::infinity();
    profile.normalMemoryUsagePercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(thresholdsNoteText(profile),
              L10n::format("insights.thresholdsAdjusted", {L10n::arg(profile.displayName()), L10n::arg(qint64(0)),
                                                           L10n::arg(qint64(12)), L10n::arg(qint64(0))}));
}

TEST(InsightsModelTest, CardTables)
{
    EXPECT_EQ(insightDetailTarget(Domain::energy), SidebarItem::performance);
    EXPECT_EQ(insightDetailTarget(Domain::disk), SidebarItem::storage);
    EXPECT_EQ(insightDetailTarget(Domain::apps), SidebarItem::applications);
    EXPECT_EQ(certaintyInfo(DiagnosticCertainty::none).symbol, QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(certaintyInfo(DiagnosticCertainty::none).labelKey, QStringLiteral("insights.certaintyUnknown"));
    EXPECT_EQ(insightStatusTint(DomainStatus::unknown), StatusTint::textSecondary);
    EXPECT_EQ(freedSpaceText(12.34), L10n::format("insights.freedSpaceGB", {L10n::arg(QStringLiteral("12.3"))}));
}

}  // namespace
}  // namespace tc
