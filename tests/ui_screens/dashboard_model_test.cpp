#include "ui/screens/dashboard/dashboard_model.h"

#include "tests/ui_screens/screen_fixtures.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::metric;
using test::report;

TEST(DashboardModelTest, GreetingFollowsTheHour)
{
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "dashboard.goodMorning"},    {11, "dashboard.goodMorning"}, {12, "dashboard.goodAfternoon"},
        {17, "dashboard.goodAfternoon"}, {18, "dashboard.goodEvening"}, {23, "dashboard.goodEvening"}};
    for (const auto& [hour, key] : cases) EXPECT_EQ(greetingKey(hour), QString::fromLatin1(key)) << hour;
    // The hour is taken in local time.
    const QDateTime local(QDate(2025, 1, 1), QTime(11, 59), Qt::LocalTime);
    EXPECT_EQ(greetingKeyAt(local.toUTC()), QStringLiteral("dashboard.goodMorning"));
    EXPECT_EQ(greetingKeyAt(local.addSecs(60).toUTC()), QStringLiteral("dashboard.goodAfternoon"));
}

TEST(DashboardModelTest, FocusIsTheFirstRedElseTheFirstYellow)
{
    auto focus =
        primaryFocus({report(Domain::disk, DomainStatus::yellow), report(Domain::network, DomainStatus::red, "Net")});
    EXPECT_EQ(focus.domain, Domain::network);
    EXPECT_EQ(focus.tint, StatusTint::error);
    EXPECT_EQ(focus.destination, SidebarItem::network);
    EXPECT_EQ(focus.title, QStringLiteral("Net"));

    focus = primaryFocus({report(Domain::memory, DomainStatus::red), report(Domain::cpu, DomainStatus::red)});
    EXPECT_EQ(focus.domain, Domain::memory);
    EXPECT_EQ(focus.icon, QStringLiteral("memorychip"));

    focus = primaryFocus({report(Domain::disk, DomainStatus::green), report(Domain::cpu, DomainStatus::unknown)});
    EXPECT_FALSE(focus.domain);
    EXPECT_FALSE(focus.destination);
    EXPECT_EQ(focus.icon, QStringLiteral("checkmark.seal.fill"));
    EXPECT_EQ(focus.tint, StatusTint::success);
}

TEST(DashboardModelTest, FocusSubtitlePrefersTheInterpretationElseThreeMetrics)
{
    auto r = report(Domain::cpu, DomainStatus::yellow, "Busy",
                    {metric("a", "1"), metric("b", "2"), metric("c", "3"), metric("d", "4"), metric("e", "5")});
    EXPECT_EQ(primaryFocus({r}).subtitle, QStringLiteral("a: 1 · b: 2 · c: 3"));
    r.diagnostic.interpretation = QStringLiteral("Meaning");
    EXPECT_EQ(primaryFocus({r}).subtitle, QStringLiteral("Meaning"));
    EXPECT_EQ(primaryFocus({report(Domain::cpu, DomainStatus::yellow)}).subtitle, QString());
}

TEST(DashboardModelTest, AllClearSummaryNamesDiskCpuAndMemoryWhenPresent)
{
    // The CPU figure is the busy share of processor time, as on the other screens; a load average is never shown
    // as a percentage, and where it stands in for the share it is labelled as load.
    const auto focus = primaryFocus({report(Domain::disk, DomainStatus::green, "", {metric("x", "120 GB")}),
                                     report(Domain::cpu, DomainStatus::green, "",
                                            {metric("diag.cpu.usage", "64%"), metric("diag.cpu.loadAvg1m", "9.54"),
                                             metric("diag.cpu.loadPerCore", "1.19")})});
    EXPECT_EQ(focus.subtitle, L10n::string("nav.storage") + " 120 GB · " +
                                  L10n::format("dashboard.cpuLoadAvg", {L10n::arg(QStringLiteral("64%"))}));
    EXPECT_EQ(L10n::format("dashboard.cpuLoadAvg", {L10n::arg(QStringLiteral("64%"))}), QStringLiteral("CPU 64%"));
    const auto loadOnly =
        primaryFocus({report(Domain::cpu, DomainStatus::green, "",
                             {metric("diag.cpu.loadAvg1m", "9.54"), metric("diag.cpu.loadPerCore", "1.19")})});
    EXPECT_EQ(loadOnly.subtitle, QStringLiteral("Load 9.54"));
    const auto empty = primaryFocus({});
    EXPECT_EQ(empty.title, L10n::string("dashboard.allGood"));
    EXPECT_EQ(empty.subtitle, L10n::string("dashboard.allGood"));
}

TEST(DashboardModelTest, DigitsOnlyCount)
{
    const std::vector<std::pair<QString, qint64>> cases = {{"12 apps", 12},
                                                           {"1,234", 1234},
                                                           {"none", 0},
                                                           {"", 0},
                                                           {"12345678901234567890", 0},
                                                           {"9223372036854775807", 9223372036854775807LL}};
    for (const auto& [text, value] : cases) EXPECT_EQ(digitsOnlyCount(text), value) << text.toStdString();
}

TEST(DashboardModelTest, CombinedStatusIsTheWorseOfCpuAndMemory)
{
    using S = DomainStatus;
    struct Case {
        std::optional<S> cpu, memory, expected;
    };
    const std::vector<Case> cases = {{S::green, S::yellow, S::yellow},
                                     {S::unknown, S::green, S::green},
                                     {std::nullopt, S::unknown, std::nullopt},
                                     {S::red, std::nullopt, S::red},
                                     {S::yellow, S::green, S::yellow},
                                     {std::nullopt, S::green, S::green},
                                     {S::unknown, S::unknown, S::unknown},
                                     {S::green, S::red, S::red},
                                     {S::red, S::yellow, S::red}};
    for (const Case& c : cases) EXPECT_EQ(combinedCpuMemoryStatus(c.cpu, c.memory), c.expected);
}

TEST(DashboardModelTest, QuickActionsFindMetricsByLocalisedTitle)
{
    const std::vector<DomainReport> reports = {
        report(Domain::disk, DomainStatus::green, "", {metric("diag.disk.freeSpace", "80 GB")}),
        report(Domain::cpu, DomainStatus::green, "",
               {metric("other", "9"), metric("diag.cpu.usage", "93%"), metric("diag.cpu.loadAvg1m", "12.00"),
                metric("diag.cpu.loadPerCore", "1.50")}),
        report(Domain::memory, DomainStatus::yellow),
        report(Domain::apps, DomainStatus::red, "", {metric("diag.apps.running", "14")})};
    const auto actions = quickActions(reports);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].subtitle, QStringLiteral("80 GB"));
    EXPECT_EQ(actions[1].subtitle, QStringLiteral("CPU 93%"));
    EXPECT_EQ(actions[1].tint, StatusTint::warning);
    EXPECT_EQ(actions[2].subtitle, L10n::format("dashboard.appsRunning", {L10n::arg(qint64(14))}));
    EXPECT_EQ(actions[2].tint, StatusTint::error);

    const auto none = quickActions({});
    EXPECT_EQ(none[0].subtitle, QStringLiteral("—"));
    EXPECT_EQ(none[1].subtitle, QStringLiteral("—"));
    EXPECT_EQ(none[1].tint, StatusTint::textSecondary);
    EXPECT_EQ(none[2].subtitle, L10n::format("dashboard.appsRunning", {L10n::arg(qint64(0))}));
}

TEST(DashboardModelTest, ModuleRowsFollowTheirReportsOrFallBack)
{
    auto items = moduleItems({});
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].observation, L10n::string("dashboard.checkDiskSpace"));
    EXPECT_EQ(items[2].observation, L10n::string("dashboard.monitorPerformance"));
    for (const ModuleItem& item : items) EXPECT_EQ(item.status, DomainStatus::unknown);
    EXPECT_EQ(items[1].destination, SidebarItem::storageGrowth);
    EXPECT_EQ(items[8].destination, SidebarItem::insights);

    // Row 3 follows the memory report, not the CPU report.
    items = moduleItems(
        {report(Domain::cpu, DomainStatus::red, "CPU"), report(Domain::memory, DomainStatus::yellow, "Mem")});
    EXPECT_EQ(items[2].observation, QStringLiteral("Mem"));
    EXPECT_EQ(items[2].status, DomainStatus::yellow);
    EXPECT_EQ(verdictPill(DomainStatus::yellow).verdictKey, QStringLiteral("verdict.review"));
    EXPECT_EQ(verdictPill(DomainStatus::unknown).symbol, QStringLiteral("info.circle"));
}

TEST(DashboardModelTest, UpdateTimeNeedsAReport)
{
    EXPECT_FALSE(updateTimeText({}));
    const auto text = updateTimeText({report(Domain::disk, DomainStatus::green)}, QLocale::c());
    ASSERT_TRUE(text);
    const QString time = QLocale::c().toString(QDateTime(QDate(2025, 3, 4), QTime(14, 5), Qt::UTC).toLocalTime().time(),
                                               QLocale::ShortFormat);
    EXPECT_TRUE(text->contains(time)) << text->toStdString();
}

}  // namespace
}  // namespace tc
