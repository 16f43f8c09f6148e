#include "tests/support/manual_clock.h"
#include "ui/screens/dashboard/applications_model.h"
#include "ui/screens/common/receipt_presenter.h"

#include "tests/ui_screens/screen_fixtures.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::app;
using test::process;

const QDateTime kNow(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC);

OptimizationPolicy policyWith(qint64 threshold)
{
    OptimizationPolicy p;
    p.resourceHeavyThresholdMB = threshold;
    return p;
}

TEST(ApplicationsModelTest, PidMatchBeatsNameAndTheFirstOfANameWins)
{
    const auto tables = ProcessTables::build(
        {process(10, "Editor", 300, "MB"), process(11, "Editor", 900, "MB"), process(12, "Other", 50, "MB")},
        {process(99, "Editor", 12.6, "%")});
    // By pid: the small process, although a larger one has the same name.
    AppUsageRow row = makeAppRow(app("Editor", "org.editor", 10), tables, policyWith(500), kNow);
    EXPECT_EQ(row.memoryText, QStringLiteral("300 MB"));
    EXPECT_EQ(row.cpuText, QStringLiteral("13 %"));  // CPU matched by name independently
    // No pid match: the first process of that name.
    row = makeAppRow(app("Editor", "org.editor", 77), tables, policyWith(500), kNow);
    EXPECT_EQ(row.sortValue, 300);
    // No process at all.
    row = makeAppRow(app("Ghost", std::nullopt, std::nullopt), tables, policyWith(500), kNow);
    EXPECT_EQ(row.memoryText, QStringLiteral("—"));
    EXPECT_EQ(row.sortValue, 0);
    EXPECT_EQ(row.resourceLevel, ResourceLevel::normal);
    EXPECT_FALSE(row.uptime);

    // A process row takes CPU by pid only.
    const auto p = makeProcessRow(process(50, "Editor", 20, "MB"), tables.cpuByPid);
    EXPECT_EQ(p.cpuText, QStringLiteral("—"));
}

TEST(ApplicationsModelTest, UsageTextAndLevels)
{
    const auto cpuSmall = process(1, "a", 0.4, "%");
    EXPECT_EQ(usageText(&cpuSmall), QStringLiteral("0 %"));
    const auto absent = process(1, "a", std::nullopt, "MB");
    EXPECT_EQ(usageText(&absent), QStringLiteral("—"));
    const auto nan = process(1, "a", std::numeric_limits<double>::quiet_NaN(), "MB");
    EXPECT_EQ(usageText(&nan), QStringLiteral("—"));

    struct Case {
        double mb;
        qint64 threshold;
        ResourceLevel level;
    };
    using L = ResourceLevel;
    const std::vector<Case> cases = {{249, 500, L::normal},
                                     {250, 500, L::elevated},
                                     {499.9, 500, L::elevated},
                                     {500, 500, L::heavy},
                                     {999, 500, L::heavy},
                                     {1000, 500, L::critical},
                                     {399, 800, L::normal},
                                     {400, 800, L::elevated},
                                     {1600, 800, L::critical},
                                     {499, 1000, L::normal},
                                     {500, 1000, L::elevated},
                                     {2000, 1000, L::critical},
                                     {std::numeric_limits<double>::quiet_NaN(), 500, L::normal},
                                     {1e300, 500, L::critical}};
    for (const Case& c : cases) EXPECT_EQ(levelForMegabytes(c.mb, c.threshold), c.level) << c.mb << " " << c.threshold;

    AppUsageRow heavy;
    heavy.sortValue = 500.0;
    heavy.resourceLevel = L::heavy;
    EXPECT_EQ(heavyHintKey(heavy), QStringLiteral("apps.hintElevated"));
    heavy.sortValue = 500.1;
    EXPECT_EQ(heavyHintKey(heavy), QStringLiteral("apps.hintHighMemory"));
    heavy.sortValue = 400;
    heavy.resourceLevel = L::critical;
    EXPECT_EQ(heavyHintKey(heavy), QStringLiteral("apps.hintHighCPU"));
}

ApplicationsInput inputWith(std::vector<RunningApp> apps, std::vector<ProcessUsage> memory,
                            std::vector<ProcessUsage> cpu = {})
{
    ApplicationsInput in;
    in.runningApps = std::move(apps);
    MemoryTelemetry m;
    m.totalBytes = 17179869184;
    m.usedBytes = 8589934592;
    m.topProcesses = std::move(memory);
    in.memory = m;
    CPUTelemetry c;
    c.load1 = 3.0;
    c.busyPercent = 37.6;
    c.coreCount = 8;
    c.topProcesses = std::move(cpu);
    in.cpu = c;
    in.profile = UserProfile::general();
    in.policy = policyWith(500);
    in.now = kNow;
    in.own = {QStringLiteral("com.tesmir.control"), 4242};
    return in;
}

TEST(ApplicationsModelTest, RowsAreSortedStablyAndSplitIntoLists)
{
    const auto in = inputWith({app("A", "a", 1), app("B", "b", 2), app("C", "c", 3)},
                              {process(1, "A", 900, "MB"), process(2, "B", 120, "MB"), process(3, "C", 900, "MB"),
                               process(7, "daemon", 80, "MB")});
    const auto m = ApplicationsModel::build(in);
    ASSERT_EQ(m.appRows.size(), 3u);
    EXPECT_EQ(m.appRows[0].name, "A");
    EXPECT_EQ(m.appRows[1].name, "C");
    EXPECT_EQ(m.appRows[2].name, "B");
    EXPECT_EQ(m.heavyAppRows.size(), 2u);
    ASSERT_EQ(m.normalApps.size(), 1u);
    EXPECT_EQ(m.heavyAppsUsageText, L10n::format("apps.usingGB", {L10n::arg(1800.0 / 1024.0)}));
    EXPECT_EQ(m.energyLevelText, L10n::string("apps.moderate"));
    ASSERT_EQ(m.backgroundProcessRows.size(), 1u);
    EXPECT_EQ(m.backgroundProcessRows[0].name, "daemon");
    EXPECT_EQ(m.memoryValueText, QStringLiteral("8.0 GB"));
    EXPECT_EQ(m.memoryDetailText, L10n::format("apps.ofTotalGB", {L10n::arg(16.0)}));
    EXPECT_DOUBLE_EQ(m.memoryFraction, 0.5);
    EXPECT_EQ(m.cpuValueText, QStringLiteral("38%"));
    EXPECT_EQ(m.cpuLoadTint, StatusTint::success);
}

TEST(ApplicationsModelTest, HeavyTotalStaysInMegabytesUpTo1024)
{
    auto m = ApplicationsModel::build(inputWith({app("A", "a", 1)}, {process(1, "A", 1024, "MB")}));
    EXPECT_EQ(m.heavyAppsUsageText, L10n::format("apps.usingMB", {L10n::arg(1024.0)}));
    m = ApplicationsModel::build(inputWith({app("A", "a", 1)}, {process(1, "A", 1024.5, "MB")}));
    EXPECT_EQ(m.heavyAppsUsageText, L10n::format("apps.usingGB", {L10n::arg(1024.5 / 1024.0)}));
}

TEST(ApplicationsModelTest, BackgroundListDropsApplicationNamesAndKeepsFive)
{
    std::vector<ProcessUsage> memory = {process(1, "App", 900, "MB")};
    for (int i = 0; i < 8; ++i) memory.push_back(process(100 + i, QString("svc%1").arg(i), 500 - i, "MB"));
    memory.push_back(process(200, "app", 10, "MB"));  // case differs: stays a background process
    const auto m = ApplicationsModel::build(inputWith({app("App", "x", 9)}, memory, {process(100, "svc0", 2.2, "%")}));
    ASSERT_EQ(m.backgroundProcessRows.size(), 5u);
    EXPECT_EQ(m.backgroundProcessRows[0].name, "svc0");
    EXPECT_EQ(m.backgroundProcessRows[0].cpuText, QStringLiteral("2 %"));
    EXPECT_EQ(m.backgroundProcessRows[0].memoryText, QStringLiteral("500 MB"));
}

TEST(ApplicationsModelTest, CountLevelSummaryAndCpuCard)
{
    std::vector<RunningApp> apps;
    for (int i = 0; i < 13; ++i) apps.push_back(app(QString("A%1").arg(i), QString("id%1").arg(i), 100 + i));
    auto in = inputWith(apps, {});
    in.memory->pressureLevel = MemoryPressureLevel::warn;
    auto m = ApplicationsModel::build(in);
    EXPECT_EQ(m.appCountLevel, 1);
    EXPECT_EQ(m.appCountTint, StatusTint::warning);
    EXPECT_EQ(m.runningSummaryText,
              L10n::format("apps.appsRunningWithPressure",
                           {L10n::arg(qint64(13)), L10n::arg(L10n::string("apps.memoryPressureElevated"))}));
    in.runningApps->resize(12);
    EXPECT_EQ(ApplicationsModel::build(in).appCountLevel, 0);
    in.runningApps->resize(0);
    for (int i = 0; i < 19; ++i) in.runningApps->push_back(app("x", std::nullopt, std::nullopt));
    EXPECT_EQ(ApplicationsModel::build(in).appCountLevel, 2);

    // The busy share of processor time, never the load average (a load of 16 on 8 cores is not "200%").
    struct Cpu {
        std::optional<double> busy;
        QString text;
        StatusTint tint;
    };
    const std::vector<Cpu> cpus = {{50.0, "50%", StatusTint::warning},
                                   {80.0, "80%", StatusTint::error},
                                   {std::nullopt, "—", StatusTint::textSecondary},
                                   {std::numeric_limits<double>::infinity(), "—", StatusTint::textSecondary}};
    for (const Cpu& c : cpus) {
        in.cpu->load1 = 16.0;
        in.cpu->coreCount = 8;
        in.cpu->busyPercent = c.busy;
        m = ApplicationsModel::build(in);
        EXPECT_EQ(m.cpuValueText, c.text);
        EXPECT_EQ(m.cpuLoadTint, c.tint);
    }
    in.memory.reset();
    in.cpu.reset();
    m = ApplicationsModel::build(in);
    EXPECT_EQ(m.runningSummaryText, L10n::format("apps.appsRunningCount", {L10n::arg(qint64(19))}));
    EXPECT_EQ(m.memoryValueText, QStringLiteral("—"));
    EXPECT_EQ(m.memoryFraction, 0);
}

TEST(ApplicationsModelTest, MemoryFractionIsGuarded)
{
    auto in = inputWith({}, {});
    in.memory->totalBytes = 0;
    EXPECT_EQ(ApplicationsModel::build(in).memoryFraction, 0);
    in.memory->totalBytes = 10;
    in.memory->usedBytes = 20;
    EXPECT_EQ(ApplicationsModel::build(in).memoryFraction, 1);
}

TEST(ApplicationsModelTest, IdleRowsAndQuitOffers)
{
    const OwnApplication own{QStringLiteral("com.tesmir.control"), 4242};
    AppUsageRow row;
    row.bundleIdentifier.emplace(QStringLiteral("org.x"));
    row.pid = 5;
    row.uptime = QStringLiteral("2h 5m");
    row.cpuText = QStringLiteral("0 %");
    EXPECT_TRUE(isIdleRow(row, own));
    row.cpuText = QStringLiteral("—");
    EXPECT_TRUE(isIdleRow(row, own));
    row.cpuText = QStringLiteral("1 %");
    EXPECT_FALSE(isIdleRow(row, own));
    row.cpuText = QStringLiteral("busy");
    EXPECT_FALSE(isIdleRow(row, own));
    row.cpuText = QStringLiteral("0 %");
    row.uptime = QStringLiteral("59m");
    EXPECT_FALSE(isIdleRow(row, own));
    row.uptime = QStringLiteral("2h 0m");
    row.resourceLevel = ResourceLevel::elevated;
    EXPECT_FALSE(isIdleRow(row, own));
    row.resourceLevel = ResourceLevel::normal;
    EXPECT_TRUE(canOfferQuit(row, own));
    // This application itself, by identifier or by process id, is never idle and never quit.
    row.bundleIdentifier = own.bundleIdentifier;
    EXPECT_FALSE(isIdleRow(row, own));
    EXPECT_FALSE(canOfferQuit(row, own));
    row.bundleIdentifier = QStringLiteral("org.other");
    row.pid = 4242;
    EXPECT_FALSE(isIdleRow(row, own));
    EXPECT_FALSE(canOfferQuit(row, own));
    row.bundleIdentifier.reset();
    row.pid = 5;
    EXPECT_FALSE(canOfferQuit(row, own));
    EXPECT_FALSE(isIdleRow(row, OwnApplication{}));  // two absent identifiers count as equal
}

TEST(ApplicationsModelTest, QuickWinsAreMemoryFirstAndAtMostThree)
{
    const auto wins = [](int n, const QString& title) {
        std::vector<QuickWin> list(static_cast<std::size_t>(n));
        for (auto& w : list) w.title = title;
        return list;
    };
    auto list = limitQuickWins(wins(2, "m"), wins(2, "c"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].title, "c");
    list = limitQuickWins(wins(4, "m"), wins(1, "c"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].title, "m");
    EXPECT_EQ(limitQuickWins({}, wins(1, "c")).size(), 1u);
}

TEST(ReceiptPresenterTest, TimerNeverHidesANewerReceiptAndTapsStay)
{
    ManualClock clock;
    ReceiptPresenter presenter(clock);
    ActionReceipt first;
    ActionReceipt second;
    presenter.show(first);
    clock.advance(std::chrono::seconds(3));
    presenter.show(second);
    clock.advance(std::chrono::seconds(2));  // the first receipt's timer fires
    ASSERT_TRUE(presenter.current());
    EXPECT_EQ(presenter.current()->id, second.id);
    clock.advance(std::chrono::seconds(3));
    EXPECT_FALSE(presenter.current());

    presenter.show(first);
    presenter.tap();
    EXPECT_FALSE(presenter.current());
    clock.advance(std::chrono::seconds(6));
    EXPECT_FALSE(presenter.current());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace tc
