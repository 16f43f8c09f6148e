#include "platform/paths.h"
#include "core/reports.h"
#include "tests/support/fake_command_runner.h"
#include "storage/growth/folder_size.h"
#include "storage/growth/growth_figures.h"
#include "storage/growth/growth_report.h"
#include "storage/growth/growth_sources.h"
#include "tests/storage_usage/usage_test_util.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace tc {
namespace {

const TextLookup kKeys = [](const QString& k) { return k; };

TEST(GrowthModelTest, CategoryTotalsAddTheUnreachedRestToSystem)
{
    DiskUsageReport r;
    r.totalBytes = 500;
    r.freeBytes = 100;
    r.scannedBytes = 300;
    EXPECT_EQ(categoryTotals(r), (std::map<QString, quint64>{{"system", 100}}));
    r.scannedBytes = 450;
    EXPECT_EQ(categoryTotals(r), (std::map<QString, quint64>{{"system", 0}}));
    r.categories = {{DiskCategory::photos, 5}, {DiskCategory::media, 6}, {DiskCategory::mail, 7},
                    {DiskCategory::trash, 1},  {DiskCategory::other, 2}, {DiskCategory::downloads, -40},
                    {DiskCategory::apps, 3}};
    EXPECT_EQ(categoryTotals(r),
              (std::map<QString, quint64>{{"apps", 3}, {"documents", 0}, {"media", 11}, {"other", 3}, {"system", 7}}));
}

TEST(GrowthModelTest, CategoryFilesKeepFoldersFirstOnTiesAndAtMostHundred)
{
    DiskUsageReport r;
    for (int i = 0; i < 150; ++i)
        r.topFiles.push_back({QStringLiteral("/f%1").arg(i), {}, 1000 + i, false, DiskCategory::developer});
    r.topFolders.push_back({QStringLiteral("/dir"), {}, 1100, true, DiskCategory::developer});
    r.topFiles.push_back({QStringLiteral("/m"), {}, 9, false, DiskCategory::photos});
    const CategoryTopFiles files = categoryFiles(r);
    ASSERT_EQ(files.at("developer").size(), 100u);
    EXPECT_EQ(files.at("developer")[0].sizeBytes, 1149);
    const auto& dev = files.at("developer");
    const auto folder = std::find_if(dev.begin(), dev.end(), [](const auto& f) { return f.path == "/dir"; });
    ASSERT_NE(folder, dev.end());
    EXPECT_EQ((folder + 1)->path, QStringLiteral("/f100"));  // same size: the folder first
    EXPECT_EQ(files.at("media").size(), 1u);
}

TEST(GrowthModelTest, DuOutputAndFolderSize)
{
    EXPECT_EQ(parseDuOutput("12\t/x\n"), 12 * 1024u);
    EXPECT_EQ(parseDuOutput("0\t/x"), 0u);
    EXPECT_EQ(parseDuOutput(""), std::nullopt);
    EXPECT_EQ(parseDuOutput("du: cannot read"), std::nullopt);
    EXPECT_EQ(parseDuOutput("-5\t/x"), std::nullopt);

    test::TempDir dir;
    const QString odd = dir.path() + "/it's a folder";
    test::writeBytes(odd + "/f", 4096);
    QDir().mkpath(dir.path() + "/empty");
    FakeCommandRunner runner;
    runner.scriptProcess("/usr/bin/du", {"-s", "-k", "--", odd}, FakeCommandRunner::result("8\t" + odd + "\n"));
    EXPECT_EQ(folderSize(runner, odd), 8 * 1024u);
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_TRUE(runner.calls()[0].isProcess);  // no shell ever sees the path
    EXPECT_EQ(runner.calls()[0].timeout, 30.0);

    FakeCommandRunner silent;
    silent.scriptProcess("/usr/bin/du", {"-s", "-k", "--", odd}, FakeCommandRunner::result(""));
    EXPECT_EQ(folderSize(silent, odd), static_cast<quint64>(test::allocated(odd + "/f")));  // walk fallback
    EXPECT_EQ(folderSize(runner, dir.path() + "/empty"), std::nullopt);                     // fallback sum 0
    runner.scriptProcess("/usr/bin/du", {"-s", "-k", "--", dir.path() + "/empty"}, FakeCommandRunner::result("0\t."));
    EXPECT_EQ(folderSize(runner, dir.path() + "/empty"), 0u);  // du's 0 counts
    EXPECT_EQ(folderSize(runner, dir.path() + "/missing"), std::nullopt);
}

// A du that runs until it is cancelled (or 5 s when nobody can cancel it), counting the folders asked for.
class SlowDu final : public CommandRunning {
public:
    std::atomic<bool> cancelAfterDu{false};  // the probe turns true once du has answered
    std::atomic<bool>* flag = nullptr;
    std::mutex mutex;
    std::map<QString, int> asked;
    std::optional<QByteArray> answer;  // answered at once when set

    std::optional<ShellResult> runDetailed(const QString&, std::optional<double>) override { return std::nullopt; }
    std::optional<ShellResult> runProcess(const ProcessSpec& proc, std::optional<double>) override
    {
        count(proc);
        if (answer) return reply();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        return std::nullopt;
    }
    std::optional<ShellResult> runProcessCancellable(const ProcessSpec& proc, std::optional<double>,
                                                     const std::function<bool()>& isCancelled,
                                                     ProcessStop* stop) override
    {
        count(proc);
        if (answer) return reply();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!isCancelled() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (stop) *stop = isCancelled() ? ProcessStop::cancelled : ProcessStop::timedOut;
        return ShellResult{"", "", -1};
    }

private:
    void count(const ProcessSpec& proc)
    {
        std::lock_guard lock(mutex);
        ++asked[proc.arguments.last()];
    }
    std::optional<ShellResult> reply()
    {
        if (cancelAfterDu && flag) *flag = true;
        return ShellResult{QString::fromUtf8(*answer), "", 0};
    }
};

TEST(GrowthModelTest, ACancelStopsDuAndTheFallbackWalk)
{
    test::TempDir dir;
    const QString home = dir.path();
    test::writeBytes(home + "/Downloads/f", 4096);

    // du itself: cancelled a moment after it started, the measurement ends without waiting for du.
    SlowDu slow;
    std::atomic<bool> cancelled{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancelled = true;
    });
    const auto started = std::chrono::steady_clock::now();
    FolderSizes sizes(slow, [&] { return cancelled.load(); });
    EXPECT_TRUE(measureGrowthSources(sizes, home).isEmpty());
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

    // The walk after a du that printed no number: a cancel by then stops it, and nothing is measured.
    SlowDu silent;
    silent.answer = QByteArray("du: no number");
    std::atomic<bool> late{false};
    silent.flag = &late;
    silent.cancelAfterDu = true;
    EXPECT_EQ(folderSize(silent, home + "/Downloads", [&] { return late.load(); }), std::nullopt);
    late = false;
    silent.cancelAfterDu = false;
    EXPECT_EQ(folderSize(silent, home + "/Downloads", [&] { return late.load(); }),
              static_cast<quint64>(test::allocated(home + "/Downloads/f")));
}

TEST(GrowthModelTest, SourcesAndSuggestionsMeasureEachFolderOnce)
{
    test::TempDir dir;
    const QString home = dir.path();
    // Xcode's folder has no Linux place: it is never measured, even where it exists.
    for (const char* sub : {"/.cache", "/Library/Developer/Xcode/DerivedData", "/Downloads"}) QDir().mkpath(home + sub);
    SlowDu du;
    du.answer = QByteArray("8\t.");
    FolderSizes sizes(du);
    auto sources = std::async(std::launch::async, [&] { return measureGrowthSources(sizes, home); });
    auto suggestions =
        std::async(std::launch::async, [&] { return buildCleanupSuggestions(sizes, home, growthTexts(kKeys)); });
    EXPECT_EQ(sources.get().keys(), (QStringList{"~/.cache", "~/Downloads"}));
    EXPECT_TRUE(suggestions.get().empty());
    EXPECT_EQ(du.asked.size(), 2u);
    for (const auto& [path, times] : du.asked) EXPECT_EQ(times, 1) << path.toStdString();
}

TEST(GrowthModelTest, GrowthSourcesUseMeasuredHistory)
{
    const std::map<QString, QString> names = growthTexts(kKeys);
    QMap<QString, qint64> now{{"~/.cache", 500}, {"~/Downloads", 900}, {"~/.npm", 100}};
    // No history yet: growth absent, table order.
    auto sources = makeGrowthSources(now, std::nullopt, names, QStringLiteral("/h"));
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].id, QStringLiteral("~/.cache"));
    EXPECT_FALSE(sources[0].growth);
    EXPECT_EQ(sources[0].name, QStringLiteral("storageGrowth.systemCaches"));
    // With a week-old record: present values largest first, absent after.
    QMap<QString, qint64> weekAgo{{"~/.cache", 600}, {"~/.npm", 40}};
    sources = makeGrowthSources(now, weekAgo, names, QStringLiteral("/h"));
    EXPECT_EQ(sources[0].id, QStringLiteral("~/.npm"));
    EXPECT_EQ(sources[0].growth, 60);
    EXPECT_EQ(sources[1].growth, -100);
    EXPECT_EQ(sources[2].id, QStringLiteral("~/Downloads"));
    EXPECT_FALSE(sources[2].growth);
}

TEST(GrowthModelTest, SuggestionsNeedStrictlyMoreThanTheirThreshold)
{
    FakeCommandRunner runner;
    test::TempDir dir;
    const QString home = dir.path();
    const QString caches = home + "/.cache";
    const QString derived = home + "/Library/Developer/Xcode/DerivedData";
    const QString backups = home + "/Library/Application Support/MobileSync/Backup";
    for (const QString& p : {caches, derived, backups}) QDir().mkpath(p);
    const auto du = [&](const QString& path, quint64 kib) {
        runner.scriptProcess("/usr/bin/du", {"-s", "-k", "--", path},
                             FakeCommandRunner::result(QString::number(kib) + "\t" + path));
    };
    du(caches, 48829);   // 50,000,896 bytes: above 50,000,000
    du(derived, 97656);  // Xcode's and the iOS backups' folders have no Linux place: never suggested
    du(backups, 4882813);
    const auto suggestions = buildCleanupSuggestions(runner, home, growthTexts(kKeys));
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].id, QStringLiteral("caches"));
    EXPECT_EQ(suggestions[0].path, caches);
    EXPECT_EQ(suggestions[0].savings, 50'000'896u);
    EXPECT_TRUE(suggestions[0].isSafe);
    EXPECT_EQ(suggestions[0].title, QStringLiteral("storageGrowth.cleanCaches"));
    CleanupSuggestion other = suggestions[0];
    other.savings = 1;
    EXPECT_EQ(other, suggestions[0]);

    FakeCommandRunner exact;
    exact.scriptProcess("/usr/bin/du", {"-s", "-k", "--", caches}, FakeCommandRunner::result("48828\t."));
    const auto none = buildCleanupSuggestions(exact, home, growthTexts(kKeys));  // 49,999,872 bytes; others empty
    EXPECT_TRUE(none.empty());

    // XDG_CACHE_HOME moves the caches folder; outside the home folder it is never emptied into the Trash.
    PathEnvironment moved;
    moved.home = home;
    moved.xdgCacheHome = home + "/xdg-cache";
    EXPECT_EQ(suggestionFolder("caches", ToolEnvironment(Paths(moved))), home + "/xdg-cache");
    moved.xdgCacheHome = dir.path() + "-elsewhere/cache";
    EXPECT_EQ(suggestionFolder("caches", ToolEnvironment(Paths(moved))), std::nullopt);
    EXPECT_EQ(suggestionFolder("ios-backups", home), std::nullopt);
}

TEST(GrowthModelTest, GrowthReportRoundTripAndLoadRules)
{
    test::TempDir dir;
    ReportsFolder reports(dir.path());
    auto categories = withTotals(defaultCategories(kKeys), {{"apps", 10}, {"media", 20}});
    CategoryTopFiles files{{"apps", {StorageCategoryFile{QUuid::createUuid(), "/a", 5, true}}}};
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    ASSERT_TRUE(writeRecord(reports, reports.fileURL("growth"), makeGrowthReport(categories, files, now)));
    const auto doc = reports.read(reports.fileURL("growth"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->object().value("scannedAt").toString(), QStringLiteral("2026-03-01T09:30:00Z"));
    EXPECT_EQ(doc->object().value("buckets").toArray().size(), 6);

    QJsonObject o = doc->object();
    QJsonArray buckets;
    buckets.append(QJsonObject{{"id", "apps"}, {"name", "x"}, {"sizeBytes", 7}});
    buckets.append(QJsonObject{{"id", "apps"}, {"name", "x"}, {"sizeBytes", 9}});
    buckets.append(QJsonObject{{"id", "system"}, {"name", "x"}, {"sizeBytes", -3}});
    buckets.append(QJsonObject{{"id", "unknown"}, {"name", "x"}, {"sizeBytes", 3}});
    o.insert("buckets", buckets);
    o.insert("schemaVersion", 2);
    o.insert(
        "topFiles",
        QJsonObject{{"custom", QJsonArray{QJsonObject{{"path", "/p"}, {"sizeBytes", 1}, {"isDirectory", false}}}}});
    const auto report = GrowthReport::fromJson(o);
    ASSERT_TRUE(report);
    GrowthCache cache;
    applyLoadedGrowthReport(cache, *report, kKeys);
    ASSERT_EQ(cache.categories.size(), 6u);
    EXPECT_EQ(cache.categories[0].size, 7u);  // the first bucket of an id counts
    EXPECT_EQ(cache.categories[4].size, 0u);  // negative counts 0
    EXPECT_EQ(cache.categories[1].size, 0u);  // no bucket
    EXPECT_EQ(cache.topFiles.count("custom"), 1u);
    EXPECT_EQ(cache.lastCategoryScanAt, now);

    o.remove("schemaVersion");
    EXPECT_TRUE(GrowthReport::fromJson(o));
    o.insert("scannedAt", "2026-03-01 09:30");
    EXPECT_FALSE(GrowthReport::fromJson(o));
}

// Used is the file system's own figure (size less free blocks): blocks reserved for root are neither used nor
// available, so the share in use is df's.
TEST(GrowthModelTest, VolumeFiguresAsDfGivesThem)
{
    const VolumeFigures reserved = figuresFromCapacity(1000, 650, 300);
    EXPECT_EQ(reserved.totalBytes, 1000u);
    EXPECT_EQ(reserved.usedBytes, 300u);
    EXPECT_EQ(reserved.availableBytes, 650u);
    EXPECT_NEAR(usedFraction(reserved.usedBytes, reserved.availableBytes), 300.0 / 950.0, 1e-12);
    EXPECT_EQ(figuresFromCapacity(1000, 650).usedBytes, 350u);  // no used figure: size less available
    EXPECT_EQ(figuresFromCapacity(10, 30).usedBytes, 0u);
    EXPECT_EQ(usedFraction(0, 0), 0.0);
}

TEST(GrowthModelTest, HistorySeriesFromRecordedEntries)
{
    const QDateTime now = QDateTime(QDate(2025, 6, 10), QTime(12, 0)).toUTC();  // local noon
    const quint64 GiB = 1ULL << 30;
    const auto at = [](int day, int hour, qint64 free) {
        return StorageHistory{QDateTime(QDate(2025, 6, day), QTime(hour, 0)).toUTC(), free, {}};
    };
    const std::vector<StorageHistory> history{at(1, 9, 0), at(8, 9, 6 * GiB), at(8, 20, 5 * GiB), at(9, 9, 20 * GiB),
                                              at(10, 8, 1)};
    const auto series = buildHistorySeries(history, now, StorageTimeRange::week, 10 * GiB, 7 * GiB);
    ASSERT_EQ(series.size(), 3u);  // June 8 (newest entry), June 9, today
    EXPECT_DOUBLE_EQ(series[0].usedGB, 5.0);
    EXPECT_DOUBLE_EQ(series[1].usedGB, 0.0);  // more free than total: floored
    EXPECT_DOUBLE_EQ(series[2].usedGB, 7.0);
    EXPECT_EQ(growthTrend(series), GrowthTrend::rising);
    EXPECT_EQ(buildHistorySeries({}, now, StorageTimeRange::year, 10, 0).size(), 1u);
    EXPECT_EQ(buildHistorySeries(history, now, StorageTimeRange::month, 10 * GiB, 7 * GiB).size(), 4u);
}

TEST(GrowthModelTest, InsightsAndColours)
{
    const auto format = [](const QString& k, const QString& a) { return k + ":" + a; };
    InsightInputs in;
    in.trend = GrowthTrend::rising;
    in.topGrowthSources = {{"~/a", "npm cache", "~/a", "", 9'000'000'000, 1},
                           {"~/b", "Library Caches", "~/b", "", 5'000'000'000, 1},
                           {"~/c", "Other Cache", "~/c", "", 9'000'000'000, 1}};
    in.totalBytes = 100;
    in.usedBytes = 85;
    in.availableBytes = 15;
    auto insights = generateInsights(in, kKeys, format);
    ASSERT_EQ(insights.size(), 1u);  // the first "Cache" source is exactly at the threshold; 0.85 is not above
    EXPECT_EQ(insights[0].id, QStringLiteral("rapid-growth"));
    EXPECT_EQ(insights[0].cause, QStringLiteral("npm cache"));

    in.topGrowthSources[1].currentSize = 5'000'000'001;
    in.usedBytes = 86;
    in.availableBytes = 14;
    in.trend = GrowthTrend::flat;
    insights = generateInsights(in, kKeys, format);
    ASSERT_EQ(insights.size(), 2u);
    EXPECT_EQ(insights[0].id, QStringLiteral("large-cache"));
    EXPECT_EQ(insights[0].description, QStringLiteral("storageGrowth.insightCacheDesc:5 GB"));
    EXPECT_EQ(insights[1].id, QStringLiteral("low-space"));

    EXPECT_EQ(gaugeColor(0.69), QStringLiteral("success"));
    EXPECT_EQ(gaugeColor(0.7), QStringLiteral("warning"));
    EXPECT_EQ(gaugeColor(0.9), QStringLiteral("error"));
    EXPECT_EQ(gaugeColor(std::nan("")), QStringLiteral("error"));
    EXPECT_EQ(growthTrendColor(GrowthTrend::flat), QStringLiteral("textSecondary"));
    EXPECT_EQ(growthTrendColor(GrowthTrend::rising), QStringLiteral("warning"));
    EXPECT_EQ(usedFraction(0, 0), 0.0);
    EXPECT_EQ(usedFraction(1, 0), 1.0);  // nothing left to the user
}

TEST(GrowthModelTest, RemovingAListedFileShrinksOnlyItsCategory)
{
    auto categories = withTotals(defaultCategories(kKeys), {{"apps", 100}, {"media", 50}});
    auto after = afterRemovingFile(categories, "apps", 40);
    EXPECT_EQ(after[0].size, 60u);
    after = afterRemovingFile(categories, "apps", 100);  // not smaller: unchanged
    EXPECT_EQ(after[0].size, 100u);
    EXPECT_EQ(after[3].size, 50u);
}

}  // namespace
}  // namespace tc
