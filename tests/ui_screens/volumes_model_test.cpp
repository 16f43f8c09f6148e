#include "core/l10n.h"
#include "ui/screens/storage/volumes_model.h"

#include <gtest/gtest.h>

namespace tc::volumes {
namespace {

VolumeInfo vol(qint64 total, qint64 free, bool removable = false, bool ejectable = false, bool readOnly = false)
{
    return {"id", "Disk", "/mnt/disk", false, removable, ejectable, readOnly, total, free, std::nullopt};
}

TEST(VolumeCards, BadgesCapacityAndBar)
{
    EXPECT_EQ(badges(vol(1, 0, true, false, true)), (QStringList{"Removable", "Read-only"}));
    EXPECT_EQ(badges(vol(1, 0, false, true)), QStringList{"Removable"});
    EXPECT_EQ(badges(vol(1, 0)), QStringList{"Fixed"});

    struct Case {
        qint64 total;
        qint64 free;
        double fraction;
        bool warns;
    };
    for (const Case& c : std::vector<Case>{{1000, 100, 0.9, false},
                                           {1000, 99, 0.901, true},
                                           {1000, 2000, 0.0, false},  // free above total: nothing used
                                           {0, 0, 0.0, false},
                                           {1000, 1000, 0.0, false}}) {
        SCOPED_TRACE(testing::Message() << c.total << "/" << c.free);
        EXPECT_DOUBLE_EQ(usedFraction(vol(c.total, c.free)), c.fraction);
        EXPECT_EQ(barWarns(usedFraction(vol(c.total, c.free))), c.warns);
    }
    EXPECT_EQ(capacityText(vol(2'000'000'000, 3'000'000'000)), "0 bytes / 2 GB");
    EXPECT_EQ(capacityText(vol(2'000'000'000, 500'000'000)), "1.5 GB / 2 GB");

    // Blocks reserved for root are neither used nor free: the volume's own used figure and df's share.
    VolumeInfo reserved = vol(2'000'000'000, 500'000'000);
    reserved.usedBytes = 1'400'000'000;
    EXPECT_EQ(capacityText(reserved), "1.4 GB / 2 GB");
    EXPECT_DOUBLE_EQ(usedFraction(reserved), 1.4 / 1.9);
    const auto back = VolumeInfo::fromJson(reserved.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->usedBytes, 1'400'000'000);
    QJsonObject old = reserved.toJson();
    old.remove("usedBytes");  // a file written before the used figure was kept
    ASSERT_TRUE(VolumeInfo::fromJson(old));
    EXPECT_EQ(VolumeInfo::fromJson(old)->used(), 1'500'000'000);
}

TEST(VolumeCards, LargestItemsAndStatus)
{
    DiskUsageReport r;
    for (int i = 0; i < 10; ++i)
        r.topFolders.push_back({QStringLiteral("/f%1").arg(i), "f", 10 - i, true, DiskCategory::other});
    for (int i = 0; i < 3; ++i)
        r.topFiles.push_back({QStringLiteral("/x%1").arg(i), "x", 3 - i, false, DiskCategory::other});
    const auto items = largestItems(r);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[5].path, "/f5");
    EXPECT_EQ(items[6].path, "/x0");
    EXPECT_TRUE(largestItems(DiskUsageReport{}).empty());

    const QDateTime now = QDateTime::currentDateTimeUtc();
    r.finishedAt = now.addSecs(-7200);
    const StatusRow none = statusRow(false, std::nullopt, nullptr, false, now);
    EXPECT_EQ(none.scanButtonKey, "volumes.scan");
    EXPECT_FALSE(none.scannedAt);
    const StatusRow done = statusRow(false, std::nullopt, &r, true, now);
    EXPECT_EQ(done.scanButtonKey, "volumes.rescan");
    ASSERT_TRUE(done.scannedAt);
    EXPECT_TRUE(done.scannedAt->contains("2")) << done.scannedAt->toStdString();
    EXPECT_FALSE(done.duplicatesEnabled);
    EXPECT_TRUE(done.duplicateSpinner);
    EXPECT_EQ(statusRow(true, std::nullopt, nullptr, false, now).progressText, L10n::string("volumes.scanning"));
    EXPECT_EQ(statusRow(true, QString("Movies"), nullptr, false, now).progressText, "Movies");

    DuplicateScanResult d;
    d.groups.resize(3);
    d.potentialSavings = 5'000'000;
    EXPECT_TRUE(duplicateSummary(d).contains("3"));
    EXPECT_TRUE(duplicateSummary(d).contains("5 MB")) << duplicateSummary(d).toStdString();
}

}  // namespace
}  // namespace tc::volumes
