#include "core/json_coding.h"
#include "core/reports.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tc {
namespace {

DiskUsageReport sampleReport()
{
    DiskUsageReport r;
    r.totalBytes = 500'000'000'000;
    r.freeBytes = 100'000'000'000;
    r.scannedBytes = 9'007'199'254'740'993;  // 2^53 + 1 survives the round trip
    r.categories = {{DiskCategory::developer, 5000}, {DiskCategory::media, 9'007'199'254'740'993}};
    r.topFolders = {{QStringLiteral("/home/ann/Movies"), QStringLiteral("Movies"), 300, true, DiskCategory::media}};
    r.topFiles = {{QStringLiteral("/home/ann/a.iso"), QStringLiteral("a.iso"), 200, false, DiskCategory::other}};
    r.hadFullDiskAccess = true;
    r.finishedAt = QDateTime(QDate(2025, 1, 31), QTime(17, 5, 9), Qt::UTC);
    return r;
}

TEST(DiskUsageReportTest, EncodesCategoriesAsAlternatingArrayAndRoundTrips)
{
    DiskUsageReport r;
    r.categories = {{DiskCategory::developer, 5000}};
    r.finishedAt = QDateTime(QDate(2025, 1, 31), QTime(17, 5, 9), Qt::UTC);
    const QJsonObject o = r.toJson();
    EXPECT_EQ(o.keys(), (QStringList{"categories", "finishedAt", "freeBytes", "hadFullDiskAccess", "scannedBytes",
                                     "topFiles", "topFolders", "totalBytes"}));
    EXPECT_EQ(o.value("categories").toArray(), (QJsonArray{"developer", 5000}));
    EXPECT_EQ(o.value("topFiles").toArray(), QJsonArray());
    EXPECT_EQ(o.value("finishedAt").toString(), QStringLiteral("2025-01-31T17:05:09Z"));

    test::TempDir dir;
    ReportsFolder folder(dir.path());
    const DiskUsageReport sample = sampleReport();
    ASSERT_TRUE(writeRecord(folder, folder.fileURL("storage"), sample));
    EXPECT_EQ(readRecord<DiskUsageReport>(folder, folder.fileURL("storage")), sample);
}

TEST(DiskUsageReportTest, ReadingIsStrict)
{
    const QJsonObject good = sampleReport().toJson();
    const auto with = [&good](const char* key, const QJsonValue& v) {
        QJsonObject o = good;
        o.insert(QString::fromLatin1(key), v);
        return o;
    };
    QJsonObject missing = good;
    missing.remove("hadFullDiskAccess");
    QJsonObject entryMissing = good;
    QJsonArray folders = good.value("topFolders").toArray();
    QJsonObject entry = folders.at(0).toObject();
    entry.remove("name");
    folders[0] = entry;
    entryMissing.insert("topFolders", folders);

    EXPECT_FALSE(DiskUsageReport::fromJson(with("categories", QJsonArray{"developer", 1, "media"})));
    EXPECT_FALSE(DiskUsageReport::fromJson(with("categories", QJsonArray{"Apps", 1})));
    EXPECT_FALSE(DiskUsageReport::fromJson(with("categories", QJsonArray{1, 1})));
    EXPECT_FALSE(DiskUsageReport::fromJson(with("categories", QJsonArray{"apps", 1.5})));
    EXPECT_FALSE(DiskUsageReport::fromJson(with("categories", QJsonObject{{"apps", 1}})));
    EXPECT_FALSE(DiskUsageReport::fromJson(missing));
    EXPECT_FALSE(DiskUsageReport::fromJson(entryMissing));

    const auto later = DiskUsageReport::fromJson(with("categories", QJsonArray{"apps", 1, "apps", 7}));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->categories, (std::map<DiskCategory, qint64>{{DiskCategory::apps, 7}}));
    EXPECT_TRUE(DiskUsageReport::fromJson(with("extra", 1)));
}

TEST(DiskUsageReportTest, RemovingEntryClampsAndDropsThePath)
{
    constexpr qint64 GB = 1'000'000'000;
    DiskUsageReport r;
    r.totalBytes = 100 * GB;
    r.freeBytes = 10 * GB;
    r.scannedBytes = 4 * GB;
    r.categories = {{DiskCategory::media, 3 * GB}, {DiskCategory::apps, 1 * GB}};
    const DiskUsageEntry movie{QStringLiteral("/h/Movies/m.mov"), QStringLiteral("m.mov"), 5 * GB, false,
                               DiskCategory::media};
    r.topFiles = {movie, {QStringLiteral("/h/b"), QStringLiteral("b"), GB, false, DiskCategory::apps}};
    r.topFolders = {{movie.path, movie.name, 5 * GB, true, DiskCategory::media}};

    const DiskUsageReport after = removingEntry(r, movie);
    EXPECT_EQ(after.categories.at(DiskCategory::media), 0);
    EXPECT_EQ(after.categories.at(DiskCategory::apps), GB);
    EXPECT_EQ(after.freeBytes, 15 * GB);
    EXPECT_EQ(after.scannedBytes, 0);
    EXPECT_EQ(after.topFiles.size(), 1u);
    EXPECT_TRUE(after.topFolders.empty());
    EXPECT_EQ(after.totalBytes, r.totalBytes);

    const DiskUsageEntry mail{QStringLiteral("/h/m"), QStringLiteral("m"), 10, false, DiskCategory::mail};
    EXPECT_EQ(removingEntry(r, mail).categories.at(DiskCategory::mail), 0);  // enters the map with 0
}

// The lists show what is left on disk: a folder that held the removed item shrinks by its size, and what was
// inside a removed folder is no longer offered.
TEST(DiskUsageReportTest, RemovingEntryShrinksTheFoldersThatHeldItAndDropsWhatItHeld)
{
    constexpr qint64 GB = 1'000'000'000;
    const auto folder = [](const char* path, qint64 size) {
        const QString p = QString::fromLatin1(path);
        return DiskUsageEntry{p, p.section('/', -1), size, true, DiskCategory::downloads};
    };
    const auto file = [](const char* path, qint64 size) {
        const QString p = QString::fromLatin1(path);
        return DiskUsageEntry{p, p.section('/', -1), size, false, DiskCategory::downloads};
    };
    DiskUsageReport r;
    r.totalBytes = 100 * GB;
    r.freeBytes = 10 * GB;
    r.scannedBytes = 20 * GB;
    r.categories = {{DiskCategory::downloads, 12 * GB}};
    r.topFolders = {folder("/h", 12 * GB), folder("/h/Downloads", 8 * GB), folder("/h/Downloads/old", 3 * GB),
                    folder("/h/Documents", 4 * GB), folder("/h/Down", 1 * GB)};
    r.topFiles = {file("/h/Downloads/installer.iso", 5 * GB), file("/h/Downloads/old/a.zip", 2 * GB),
                  file("/h/Down/b.bin", GB / 2)};

    // A file: every folder above it is smaller, a folder whose name only starts the same is not.
    const DiskUsageReport afterFile = removingEntry(r, r.topFiles[0]);
    ASSERT_EQ(afterFile.topFolders.size(), 5u);
    EXPECT_EQ(afterFile.topFolders[0], folder("/h", 7 * GB));
    EXPECT_EQ(afterFile.topFolders[1], folder("/h/Documents", 4 * GB));  // now larger than Downloads
    EXPECT_EQ(afterFile.topFolders[2], folder("/h/Downloads", 3 * GB));
    EXPECT_EQ(afterFile.topFolders[3], folder("/h/Downloads/old", 3 * GB));
    EXPECT_EQ(afterFile.topFolders[4], folder("/h/Down", GB));
    EXPECT_EQ(afterFile.topFiles.size(), 2u);
    EXPECT_EQ(afterFile.categories.at(DiskCategory::downloads), 7 * GB);

    // A folder: what it held goes with it, its parents shrink, and a sibling of a similar name stays.
    const DiskUsageReport afterFolder = removingEntry(r, r.topFolders[1]);
    EXPECT_EQ(afterFolder.topFolders, (std::vector<DiskUsageEntry>{folder("/h", 4 * GB), folder("/h/Documents", 4 * GB),
                                                                   folder("/h/Down", GB)}));
    EXPECT_EQ(afterFolder.topFiles, (std::vector<DiskUsageEntry>{file("/h/Down/b.bin", GB / 2)}));
}

}  // namespace
}  // namespace tc
