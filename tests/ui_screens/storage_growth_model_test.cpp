#include "core/format.h"
#include "ui/screens/storage/storage_growth_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tc::growth {
namespace {

constexpr quint64 GiB = quint64(1) << 30;

std::vector<StorageDataPoint> series(std::vector<double> values)
{
    std::vector<StorageDataPoint> out;
    QDateTime day(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    for (double v : values) {
        StorageDataPoint p;
        p.date = day;
        p.usedGB = v;
        out.push_back(p);
        day = day.addDays(1);
    }
    return out;
}

QString keyed(const QString& key, qint64 value) { return key + ":" + QString::number(value); }

TEST(GrowthSummary, GrowthTextAndFullInEstimate)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        quint64 available;
        StorageTimeRange range;
        QString text;
        std::optional<QString> fullIn;
    };
    const std::vector<Case> cases{
        {"no points", {}, 8 * GiB, StorageTimeRange::week, "0 GB", std::nullopt},
        {"one point", {100}, 8 * GiB, StorageTimeRange::week, "0 GB", std::nullopt},
        {"stable at +1.0", {100, 101}, 8 * GiB, StorageTimeRange::week, "+1.0 GB", std::nullopt},
        {"weeks", {100, 102.5}, 8 * GiB, StorageTimeRange::week, "+2.5 GB", "storageGrowth.weeks:3"},
        {"months", {100, 102.5}, 20 * GiB, StorageTimeRange::week, "+2.5 GB", "storageGrowth.months:2"},
        {"a year away", {100, 102.5}, 200 * GiB, StorageTimeRange::week, "+2.5 GB", std::nullopt},
        {"under a week", {100, 102.5}, 1 * GiB, StorageTimeRange::week, "+2.5 GB", "storageGrowth.weeks:0"},
        {"falling", {100, 98}, 8 * GiB, StorageTimeRange::week, "-2.0 GB", std::nullopt},
        {"small fall keeps its sign", {100, 99.96}, 8 * GiB, StorageTimeRange::week, "-0.0 GB", std::nullopt},
        {"nothing available", {100, 102.5}, 0, StorageTimeRange::week, "+2.5 GB", std::nullopt},
        // The growth of a longer range is spread over its weeks: 2.5 GB over 30 days is 0.583 GB a week,
        // so 8 GB last 13.7 weeks (3 months), not 3 weeks.
        {"month range", {100, 102.5}, 8 * GiB, StorageTimeRange::month, "+2.5 GB", "storageGrowth.months:3"},
        // 2.5 GB over a year: 8 GB last 166 weeks, beyond a year.
        {"year range", {100, 102.5}, 8 * GiB, StorageTimeRange::year, "+2.5 GB", std::nullopt},
        {"non-finite",
         {100, std::numeric_limits<double>::infinity()},
         8 * GiB,
         StorageTimeRange::week,
         "0 GB",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = series(c.values);
        EXPECT_EQ(growthText(s), c.text);
        EXPECT_EQ(fullInText(s, c.available, c.range, keyed), c.fullIn);
    }
}

TEST(GrowthSummary, GaugeNumberTruncatesAndGuards)
{
    struct Case {
        double fraction;
        QString number;
        double fill;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{{0, "0", 0},          {0.695, "69", 0.695}, {0.7, "70", 0.7},
                                  {0.899, "89", 0.899}, {0.29, "28", 0.29},   {1.0, "100", 1.0},
                                  {nan, "—", 0},        {inf, "—", 0},        {1.5, "150", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(gaugeNumber(c.fraction), c.number);
        EXPECT_DOUBLE_EQ(gaugeFill(c.fraction), c.fill);
    }
    EXPECT_EQ(gaugeColor(0.7), "warning");
    EXPECT_EQ(gaugeColor(0.9), "error");
    EXPECT_EQ(trendSymbol(GrowthTrend::rising), "arrow.up.right");
    EXPECT_EQ(trendSymbol(GrowthTrend::falling), "arrow.down.right");
    EXPECT_EQ(trendSymbol(GrowthTrend::flat), "arrow.right");
}

TEST(GrowthChart, TicksCoverTheMaximumAndLabelsTruncate)
{
    struct Case {
        double max;
        std::vector<double> ticks;
    };
    const std::vector<Case> cases{
        {0, {0, 1}},
        {-3, {0, 1}},
        {std::numeric_limits<double>::quiet_NaN(), {0, 1}},
        {600.4, {0, 200, 400, 600, 800}},
        {12.7, {0, 5, 10, 15}},
        {1, {0, 0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(yAxisTicks(c.max), c.ticks);
    }
    EXPECT_EQ(yAxisLabel(12.7, keyed), "%lld GB:12");
    EXPECT_EQ(yAxisLabel(0.0, keyed), "%lld GB:0");
    EXPECT_EQ(yAxisLabel(-0.5, keyed), "%lld GB:0");
    EXPECT_EQ(yAxisLabel(std::numeric_limits<double>::infinity(), keyed), "—");
    EXPECT_EQ(yAxisLabel(1e300, keyed), "—");
}

TEST(GrowthSources, ChangeTextAndSectionState)
{
    EXPECT_EQ(sourceGrowth(std::nullopt).text, "—");
    EXPECT_TRUE(sourceGrowth(std::nullopt).symbol.isEmpty());
    EXPECT_EQ(sourceGrowth(0).text, "+" + fmt::byteCount(0));
    EXPECT_EQ(sourceGrowth(0).symbol, "arrow.up");
    EXPECT_EQ(sourceGrowth(1500000000).text, "+1.5 GB");
    EXPECT_EQ(sourceGrowth(-300000000).text, "-300 MB");
    EXPECT_EQ(sourceGrowth(-300000000).symbol, "arrow.down");
    EXPECT_EQ(sourceGrowth(std::numeric_limits<qint64>::min()).text.left(1), "-");

    EXPECT_EQ(sourcesState(false, true), SourcesState::collecting);
    EXPECT_EQ(sourcesState(false, false), SourcesState::collecting);
    EXPECT_EQ(sourcesState(true, true), SourcesState::empty);
    EXPECT_EQ(sourcesState(true, false), SourcesState::list);
}

TEST(GrowthCategories, SharesSizesAndRows)
{
    struct Case {
        quint64 size, used;
        QString share;
        double fraction;
    };
    const std::vector<Case> cases{{29, 100, "(28%)", 0.29},
                                  {500, 100, "(100%)", 1.0},
                                  {10, 0, "(0%)", 0},
                                  {0, 100, "", 0},
                                  {37, 100, "(37%)", 0.37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(shareText(c.size, c.used), c.share);
        EXPECT_DOUBLE_EQ(shareFraction(c.size, c.used), c.fraction);
    }
    EXPECT_EQ(categorySizeText(0), "—");
    EXPECT_EQ(categorySizeText(2000000000), "2 GB");

    std::vector<StorageCategory> categories(3);
    categories[0].id = "apps";
    categories[0].size = 0;
    categories[1].id = "media";
    categories[1].size = 40;
    categories[2].id = "other";
    categories[2].size = 60;
    CategoryTopFiles files;
    files["media"].resize(25);
    files["other"];  // an empty list cannot open
    const auto rows = categoryRows(categories, files, 10, QString("other"), true, 100);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].isExpandable);
    EXPECT_TRUE(rows[0].isLoadingFiles);
    EXPECT_EQ(rows[0].sizeText, "—");
    EXPECT_TRUE(rows[1].isExpandable);
    EXPECT_FALSE(rows[1].isLoadingFiles);
    EXPECT_EQ(rows[1].topFiles.size(), 10u);
    EXPECT_FALSE(rows[1].isExpanded);
    EXPECT_TRUE(rows[2].isExpanded);
    EXPECT_FALSE(rows[2].isExpandable);
    EXPECT_EQ(categoryRows(categories, files, 50, std::nullopt, false, 100)[1].topFiles.size(), 25u);

    // Tapping toggles, also for a row that cannot open.
    EXPECT_EQ(toggledCategory(std::nullopt, "apps"), QString("apps"));
    EXPECT_EQ(toggledCategory(QString("apps"), "apps"), std::nullopt);
    EXPECT_EQ(toggledCategory(QString("apps"), "media"), QString("media"));
    EXPECT_EQ(topFilesLimitIndex(50), 2);
    EXPECT_EQ(topFilesLimitIndex(7), 0);
}

TEST(GrowthSuggestions, TotalAndTrashTexts)
{
    CleanupSuggestion a;
    a.savings = 1500000000;
    CleanupSuggestion b;
    b.savings = 500000000;
    EXPECT_EQ(totalSavingsText({a, b}), fmt::byteCount(2000000000));
    CleanupSuggestion zero;
    EXPECT_EQ(totalSavingsText({zero}), fmt::byteCount(0));
    CleanupSuggestion huge;
    huge.savings = std::numeric_limits<quint64>::max();
    EXPECT_EQ(totalSavingsText({huge, a}), fmt::byteCount(std::numeric_limits<qint64>::max()));

    StorageCategoryFile file;
    file.path = "/home/u/Movies/big.mov";
    file.sizeBytes = 2000000000;
    EXPECT_EQ(trashTitle(file), "Move \"big.mov\" to Trash?");
    EXPECT_EQ(trashMessage(file, "/home/u"),
              "~/Movies/big.mov — 2 GB will be moved to the Trash. You can restore it from there.");
    file.path = "/home/user2/x";
    EXPECT_TRUE(trashMessage(file, "/home/u").startsWith("/home/user2/x"));
}

TEST(GrowthSuggestions, PreflightListsTheFolderWithHiddenEntries)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("cache/sub");
    for (const char* name : {"cache/a.bin", "cache/.hidden"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    CleanupSuggestion s;
    s.title = "Caches";
    s.description = "desc";
    s.savings = 1234;
    s.isSafe = false;
    s.path = dir.path() + "/cache";
    const ActionPreflight p = cleanupPreflight(s, "careful");
    EXPECT_EQ(p.actionTitle, "Caches");
    EXPECT_EQ(p.safetyTier, SafetyTier::review);
    EXPECT_EQ(p.estimatedImpact.freedBytes, 1234);
    EXPECT_EQ(p.itemsToProcess.size(), 3u);
    EXPECT_EQ(p.warnings, QStringList{"careful"});
    for (const AffectedItem& item : p.itemsToProcess) EXPECT_EQ(item.itemType, AffectedItemType::cache);

    s.isSafe = true;
    s.path = dir.path() + "/missing";
    const ActionPreflight safe = cleanupPreflight(s, "careful");
    EXPECT_EQ(safe.safetyTier, SafetyTier::safe);
    EXPECT_TRUE(safe.itemsToProcess.empty());
    EXPECT_TRUE(safe.warnings.isEmpty());
}

}  // namespace
}  // namespace tc::growth
